#include "town/TabStrip.h"

#include "platform/Config.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace town {

std::vector<platform::Color> ReadTabColors(const platform::Config& config) {
    auto colors = platform::ui::ReadColors(config, "TabColor");
    if (colors.size() < 2) colors = {platform::Color::FromHex("#6B5A45"), platform::Color::FromHex("#C9A94E")};
    return colors;
}

void SetTabChosen(const TabParts& tab, bool chosen, const std::vector<platform::Color>& colors) {
    namespace ui = platform::ui;
    if (tab.button) tab.button->size.y = chosen ? kTabHigh : kTabLow;
    ui::Show(tab.label, chosen);
    ui::Show(tab.icon, chosen);
    ui::Show(tab.window, chosen);
    if (tab.back) tab.back->color = ui::ColorAt(colors, chosen ? 1 : 0);
}

}  // namespace town

#include "town/TabStrip.h"

#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace town {

void SetTabChosen(const TabParts& tab, bool chosen, const std::vector<platform::Color>& colors) {
    namespace ui = platform::ui;
    if (tab.button) tab.button->size.y = chosen ? kTabHigh : kTabLow;
    ui::Show(tab.label, chosen);
    ui::Show(tab.icon, chosen);
    ui::Show(tab.window, chosen);
    if (tab.back) tab.back->color = ui::ColorAt(colors, chosen ? 1 : 0);
}

}  // namespace town

/*
 * Reads how a window's tabs look and switches one tab between rest and chosen. Index 0 of the
 * colours and heights stands for rest and 1 for chosen, which is why short lists are replaced by
 * full defaults. Choosing a tab does not put the others to rest.
 */
#include "town/TabStrip.h"

#include "platform/Config.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"

namespace town {

TabConfig ReadTabConfig(const platform::Config& config) {
    TabConfig looks;
    looks.color = platform::ui::ReadColors(config, "TabColor");
    if (looks.color.size() < 2) looks.color = {platform::Color::FromHex("#6B5A45"), platform::Color::FromHex("#C9A94E")};
    config.Read("TabHeight", looks.height);
    if (looks.height.size() < 2) looks.height = {130, 170};
    // Written as a negation so that a value that is not a number fails too.
    for (float h : looks.height)
        if (!(h > 0)) config.Fail("TabHeight", "a tab's height must be above 0");
    config.Read("TabOpens", looks.opens);
    return looks;
}

void SetTabChosen(const TabParts& tab, bool chosen, const TabConfig& looks) {
    namespace ui = platform::ui;
    const size_t k = chosen ? 1 : 0;
    if (tab.button && k < looks.height.size()) tab.button->size.y = looks.height[k];
    ui::Show(tab.label, chosen);
    ui::Show(tab.icon, chosen);
    ui::Show(tab.window, chosen);
    if (tab.back) tab.back->color = ui::ColorAt(looks.color, k);
}

void ChooseTabParts(platform::Scene& scene, const TabParts& tab, size_t k, const TabConfig& config) {
    // The operation is looked up first because a scene may lack it.
    if (k < config.opens.size() && !config.opens[k].empty() && scene.FindOperation(config.opens[k]))
        scene.CallOperation(config.opens[k]);
    SetTabChosen(tab, true, config);
}

}  // namespace town

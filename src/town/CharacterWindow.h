#pragma once
#include <array>
#include <vector>

#include "platform/Color.h"
#include "platform/Object.h"

namespace platform::ui {
class Widget;
}

namespace town {

/// The hero window's three tabs (0 the hero, 1 the forge, 2 the records): the chosen tab's
/// button stands taller, shows its label and icon, takes the bright colour and shows its page.
///
/// Scene file: {"type": "CharacterWindow", "TabColor": ["#6B5A45", "#C9A94E"], "widgets": {
/// "TabButton": [...3], "TabLabel": [...], "TabIcon": [...], "TabBack": [...], "TabWindow": [...]}}.
class CharacterWindow : public platform::Component {
public:
    using Widget = platform::ui::Widget;
    static constexpr int kTabs = 3;

    std::vector<platform::Color> TabColor;  ///< [0] a resting tab, [1] the chosen one
    std::array<Widget*, kTabs> TabButton{}, TabLabel{}, TabIcon{}, TabBack{}, TabWindow{};
    int MenuActive = 1;  ///< the training reads which tab is up

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    void ButtonsHide();
    /// The tab's own part of a switch (run after ButtonsHide); tab 1 refreshes the forge first.
    void changeMenu(int tab);
    /// ButtonsHide, then the tab.
    void SelectTab(int tab);
};

}  // namespace town

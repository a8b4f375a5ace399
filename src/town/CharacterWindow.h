#pragma once
#include "platform/Object.h"
#include "town/TabStrip.h"

namespace platform::ui {
class Widget;
}

namespace town {

/// The hero window's three tabs (0 the hero, 1 the forge, 2 the records): the chosen tab's
/// button stands taller, shows its label and icon, takes the bright colour and shows its page;
/// the forge's tab first looks again at which recipes can be made (its entry of "TabOpens").
///
/// Scene file: {"type": "CharacterWindow", the tab strip's keys and widgets (town/TabStrip.h)}.
class CharacterWindow : public platform::Component, public TabStrip<3> {
public:
    int MenuActive = 1;  ///< the training reads which tab is up

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    void ButtonsHide();
    /// The tab's own part of a switch (run after ButtonsHide).
    void changeMenu(int tab);
    /// ButtonsHide, then the tab.
    void SelectTab(int tab);
};

}  // namespace town

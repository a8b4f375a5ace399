#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "town/TabStrip.h"

namespace platform::ui {
class Widget;
}

namespace town {

/// The town menu: six tabs, one page each (the barracks, the forge, the market, the rare goods,
/// the quests and the item atlas). The chosen tab stands taller, shows its label and its icon,
/// takes the bright colour and shows its page; the forge's tab first looks again at which
/// recipes can be made (its entry of "TabOpens"). A page's buttons take the player to the place's
/// own window. The menu keeps no record of the tab that was up: it opens on the tab it is asked for.
///
/// Scene file: {"type": "TownSc", the tab strip's keys and widgets (town/TabStrip.h), "Places":
/// ["Op", ...], "Timers": {"TextWidget": "StoreKey", ...}}. `Places` are the openers the pages'
/// Go buttons call (Go0, Go1, ...), live only in the town's zone (`TownZone`, key `Zone`): away from
/// town the pages still tell what each place offers. Each of `Timers` shows, while the menu is open, the time left
/// until the game-clock second its store key holds (a shop's or the board's next refresh).
class TownSc : public platform::Component, public TabStrip<6> {
public:
    using Widget = platform::ui::Widget;

    std::vector<std::string> Places;
    std::map<std::string, std::string> Timers;
    int TownZone = 1;
    Widget* MenuWindow = nullptr;
    std::array<Widget*, kTabs> GoButton{};  ///< the pages' buttons, by place of `Places`
    Widget* AwayNote = nullptr;  ///< says, away from town, why the buttons lead nowhere (optional)
    Widget* MenuButton = nullptr;  ///< the map's button that opens the menu: there once the course is over
    int CourseOver = 10;           ///< the course's stage (key `Training`) from which the button is there

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;
    void Update() override;

    void ButtonsHide();
    void changeMenu(int tab);
    /// Opens the menu on a tab.
    void Open(int tab);
    void Close();
    /// Closes the menu and opens the place of `Places`[k].
    void Go(int k);

private:
    bool InTown() const;
};

}  // namespace town

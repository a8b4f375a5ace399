/*
 * Runs the town menu: it opens on a requested tab, keeps countdown texts current and hands over to
 * a place's own window. Open and the tab buttons both go through ButtonsHide and then changeMenu,
 * so the strip is at rest before a tab is chosen. Whether the hero is in the town's zone decides
 * if the Go buttons work and if the note about being away is shown.
 */
#include "town/TownSc.h"

#include <algorithm>

#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Config.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace town {

RPG_REGISTER_COMPONENT(TownSc)

namespace ui = platform::ui;

void TownSc::ReadConfig(const platform::Config& c) {
    ReadTabs(c);
    c.Read("Places", Places);
    c.Read("Timers", Timers);
    c.Read("TownZone", TownZone);
    c.Read("CourseOver", CourseOver);
}

const ui::WidgetTable* TownSc::widgetTable() const {
    using M = TownSc;
    using F = ui::WidgetField<M>;
    static const auto table = TabbedWidgetTable<M>(F{"MenuWindow", &M::MenuWindow}, F{"GoButton", &M::GoButton, ui::kOptional},
                                                   F{"AwayNote", &M::AwayNote, ui::kOptional},
                                                   F{"MenuButton", &M::MenuButton, ui::kOptional});
    return &table;
}

void TownSc::Awake() {
    RegisterOperation("ButtonsHide", [this] { ButtonsHide(); });
    RegisterOperation("Open", [this](float tab) { Open(static_cast<int>(tab)); });
    RegisterOperation("Close", [this] { Close(); });
    for (int t = 0; t < kTabs; ++t)
        RegisterOperation("changeMenu_" + std::to_string(t), [this, t] {
            ButtonsHide();
            changeMenu(t);
        });
    // Registers one operation per entry, so Places must be filled before Awake runs.
    for (size_t k = 0; k < Places.size(); ++k)
        RegisterOperation("Go" + std::to_string(k), [this, k] { Go(static_cast<int>(k)); });
}

void TownSc::Start() {
    // The course shows the hero's buttons one by one; the town menu waits until it is over.
    ui::Show(MenuButton, core::SaveStore::Instance().GetInt("Training") >= CourseOver);
}

void TownSc::Update() {
    if (!MenuWindow || !MenuWindow->shown) return;
    const int now = core::GameTimer::NowSeconds();
    auto& store = core::SaveStore::Instance();
    for (const auto& [widget, key] : Timers) {
        // A moment already past shows as zero: a stored 1000 leaves 60 at second 940 and 0 at
        // second 1010.
        const int left = std::max(0, store.GetInt(key) - now);
        ui::SetText(scene().Widget(widget), "Refreshes in " + core::GlobalMethods::FormatTime(static_cast<float>(left)));
    }
}

void TownSc::ButtonsHide() { RestTabs(); }

void TownSc::changeMenu(int tab) {
    if (!ChooseTab(scene(), tab)) return;
    // Away from town, a page with a way to its place says why the way is shut.
    bool leads = false;
    // Climbs from each Go button through its parents; meeting the chosen tab's window means the
    // page holds that button. Null entries end the climb at once.
    for (const Widget* go : GoButton)
        for (const Widget* w = go; w && !leads; w = w->parent) leads = w == TabWindow[static_cast<size_t>(tab)];
    ui::Show(AwayNote, leads && !InTown());
}

bool TownSc::InTown() const { return core::SaveStore::Instance().GetInt("Zone") == TownZone; }

void TownSc::Open(int tab) {
    // Set only on opening, so Go checks the zone again for itself.
    for (Widget* go : GoButton)
        if (go) go->interactable = InTown();
    ui::Show(MenuWindow, true);
    if (MenuWindow) MenuWindow->Play("ShowWindow");
    ButtonsHide();
    changeMenu(tab);
    // Stops the hero while the menu is up; Close makes the matching call that releases the stop.
    scene().CallOperation("PlayerControllerMap.FullStop");
}

void TownSc::Close() {
    ButtonsHide();
    ui::Show(MenuWindow, false);
    scene().CallOperation("PlayerControllerMap.Unstoped");
}

void TownSc::Go(int k) {
    if (k < 0 || static_cast<size_t>(k) >= Places.size() || !InTown()) return;
    ButtonsHide();
    // Hides the window directly instead of calling Close, which would release the hero just before
    // the place opens.
    ui::Show(MenuWindow, false);
    // The place's opener stops the hero and gives its window the town's close button.
    scene().CallOperation(Places[static_cast<size_t>(k)]);
}

}  // namespace town

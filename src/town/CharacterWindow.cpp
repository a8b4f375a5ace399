/*
 * Passes tab switching to the TabStrip base and registers each step as an operation, with the tab
 * number built into its name. SelectTab must rest the strip before it chooses, since changeMenu on
 * its own never calls RestTabs.
 */
#include "town/CharacterWindow.h"

#include "platform/Config.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace town {

RPG_REGISTER_COMPONENT(CharacterWindow)

namespace ui = platform::ui;

void CharacterWindow::ReadConfig(const platform::Config& c) {
    ReadTabs(c);
}

const ui::WidgetTable* CharacterWindow::widgetTable() const {
    using M = CharacterWindow;
    static const auto table = TabbedWidgetTable<M>();
    return &table;
}

void CharacterWindow::Awake() {
    RegisterOperation("ButtonsHide", [this] { ButtonsHide(); });
    for (int t = 0; t < kTabs; ++t) {
        RegisterOperation("changeMenu_" + std::to_string(t), [this, t] { changeMenu(t); });
        RegisterOperation("SelectTab" + std::to_string(t), [this, t] { SelectTab(t); });
    }
}

void CharacterWindow::ButtonsHide() { RestTabs(); }

void CharacterWindow::changeMenu(int tab) {
    // MenuActive moves only when ChooseTab reports success; otherwise it still names the previous
    // tab.
    if (ChooseTab(scene(), tab)) MenuActive = tab;
}

void CharacterWindow::SelectTab(int tab) {
    ButtonsHide();
    changeMenu(tab);
}

}  // namespace town

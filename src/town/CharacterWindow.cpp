#include "town/CharacterWindow.h"

#include "platform/Config.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"
#include "town/TabStrip.h"

namespace town {

RPG_REGISTER_COMPONENT(CharacterWindow)

namespace ui = platform::ui;

void CharacterWindow::ReadConfig(const platform::Config& c) {
    TabColor = ReadTabColors(c);
}

const ui::WidgetTable* CharacterWindow::widgetTable() const {
    using M = CharacterWindow;
    static const auto table = ui::WidgetTable::Of<M>({
        {"TabButton", &M::TabButton},
        {"TabLabel", &M::TabLabel},
        {"TabIcon", &M::TabIcon},
        {"TabBack", &M::TabBack},
        {"TabWindow", &M::TabWindow},
    });
    return &table;
}

void CharacterWindow::Awake() {
    RegisterOperation("ButtonsHide", [this] { ButtonsHide(); });
    for (int t = 0; t < kTabs; ++t) {
        RegisterOperation("changeMenu_" + std::to_string(t), [this, t] { changeMenu(t); });
        RegisterOperation("SelectTab" + std::to_string(t), [this, t] { SelectTab(t); });
    }
}

void CharacterWindow::ButtonsHide() {
    for (size_t k = 0; k < static_cast<size_t>(kTabs); ++k) SetTabChosen({TabButton[k], TabLabel[k], TabIcon[k], TabBack[k], TabWindow[k]}, false, TabColor);
}

void CharacterWindow::changeMenu(int tab) {
    if (tab < 0 || tab >= kTabs) return;
    if (tab == 1) {
        static const std::string kForge = "TownForge.WhatIsAvailable";
        if (scene().FindOperation(kForge)) scene().CallOperation(kForge);
    }
    MenuActive = tab;
    const auto k = static_cast<size_t>(tab);
    SetTabChosen({TabButton[k], TabLabel[k], TabIcon[k], TabBack[k], TabWindow[k]}, true, TabColor);
}

void CharacterWindow::SelectTab(int tab) {
    ButtonsHide();
    changeMenu(tab);
}

}  // namespace town

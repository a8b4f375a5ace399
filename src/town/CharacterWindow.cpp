#include "town/CharacterWindow.h"

#include "platform/Config.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace town {

RPG_REGISTER_COMPONENT(CharacterWindow)

namespace ui = platform::ui;

namespace {

void SetShown(ui::Widget* w, bool on) {
    if (w) w->shown = on;
}

}  // namespace

void CharacterWindow::ReadConfig(const platform::Config& c) {
    TabColor = ui::ReadColors(c, "TabColor");
    if (TabColor.size() < 2) TabColor = {platform::Color::FromHex("#6B5A45"), platform::Color::FromHex("#C9A94E")};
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
    for (int t = 0; t < kTabs; ++t) {
        const auto k = static_cast<size_t>(t);
        if (TabButton[k]) TabButton[k]->size.y = kLow;
        SetShown(TabLabel[k], false);
        SetShown(TabIcon[k], false);
        SetShown(TabWindow[k], false);
        if (TabBack[k]) TabBack[k]->color = ui::ColorAt(TabColor, 0);
    }
}

void CharacterWindow::changeMenu(int tab) {
    if (tab < 0 || tab >= kTabs) return;
    if (tab == 1) {
        static const std::string kForge = "TownForge.WhatIsAvailable";
        if (scene().FindOperation(kForge)) scene().CallOperation(kForge);
    }
    MenuActive = tab;
    const auto k = static_cast<size_t>(tab);
    if (TabButton[k]) TabButton[k]->size.y = kHigh;
    SetShown(TabLabel[k], true);
    SetShown(TabIcon[k], true);
    SetShown(TabWindow[k], true);
    if (TabBack[k]) TabBack[k]->color = ui::ColorAt(TabColor, 1);
}

void CharacterWindow::SelectTab(int tab) {
    ButtonsHide();
    changeMenu(tab);
}

}  // namespace town

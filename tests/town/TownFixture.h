#pragma once
// The town's windows on the headless engine, as the map scene configures them: the inventory
// and the barracks objects, the card templates and the town's windows are taken from the map's
// own scene file, without the world around them.
#include <set>
#include <string>

#include "SceneFixture.h"
#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "town/InventoryManager.h"
#include "town/TownArmy.h"
#include "town/itemInventory.h"

namespace rpgtest {

class TownFixture : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        store.ResetToDefaults();
    }
    void TearDown() override { store.ResetToDefaults(); }

    /// Opens the town's part of the map and runs its first frame. `window` is shown, as its
    /// opener on the map would show it.
    void OpenTown(const std::string& window = "InventoryWindow") {
        const nlohmann::json map = engine.ReadSceneFile("Map");
        nlohmann::json town = {{"templates", map.at("templates")}, {"objects", nlohmann::json::array()}};
        for (const auto& o : map.at("objects"))
            if (o.value("name", "") == "Inventory" || o.value("name", "") == "Barracks") town["objects"].push_back(o);
        static const std::set<std::string> kWindows{"TownShortcuts", "InventoryWindow", "ArmyWindow", "PawnStatsWindow",
                                                    "ItemInfoWindow"};
        nlohmann::json canvas = {{"name", "Canvas"}, {"type", "panel"}, {"anchor", "stretch"}, {"children", nlohmann::json::array()}};
        for (const auto& w : map.at("ui").at("children"))
            if (kWindows.count(w.value("name", ""))) canvas["children"].push_back(w);
        town["ui"] = canvas;
        Open("Map", town);
        Frame();
        inv = scene().FindComponent<town::InventoryManager>();
        army = scene().FindComponent<town::TownArmy>();
        ASSERT_NE(inv, nullptr);
        ASSERT_NE(army, nullptr);
        Find(window)->shown = true;
        inv->LoadInventory();
        Frame();
    }

    /// The card of inventory entry k.
    platform::ui::Widget& Card(size_t k) const { return *inv->inventoryCards.at(k)->object().widget(); }

    core::SaveStore& store = core::SaveStore::Instance();
    const core::Catalogues& cat = core::Catalogues::Get();
    town::InventoryManager* inv = nullptr;
    town::TownArmy* army = nullptr;
};

}  // namespace rpgtest

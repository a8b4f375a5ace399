#pragma once
// The town's windows on the headless engine, as the map scene configures them: the inventory
// and the barracks objects, the card templates and the town's windows are taken from the map's
// own scene file, without the world around them.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

    /// Lays the interface out and gives the widest band across `window` with none of its shown
    /// parts in it (the parts that fill the window or reach past it, its face and its backdrop, do
    /// not count). Every part that counts must lie inside the window.
    float WidestEmptyBand(const platform::ui::Widget& window) {
        platform::ui::Canvas::Layout(scene().ui());
        std::vector<std::pair<float, float>> rows;
        for (const auto& part : window.children) {
            if (!part->shown || part->anchorMin != part->anchorMax || part->size.x >= window.size.x * 2) continue;
            EXPECT_GE(part->rect.y, window.rect.y) << part->name;
            EXPECT_LE(part->rect.y + part->rect.h, window.rect.y + window.rect.h) << part->name;
            rows.emplace_back(part->rect.y, part->rect.y + part->rect.h);
        }
        rows.emplace_back(window.rect.y + window.rect.h, window.rect.y + window.rect.h);
        std::sort(rows.begin(), rows.end());
        float reached = window.rect.y, widest = 0;
        for (const auto& [top, bottom] : rows) {
            widest = std::max(widest, top - reached);
            reached = std::max(reached, bottom);
        }
        return widest;
    }

    /// The card of inventory entry k.
    platform::ui::Widget& Card(size_t k) const { return *inv->inventoryCards.at(k)->object().widget(); }

    core::SaveStore& store = core::SaveStore::Instance();
    const core::Catalogues& cat = core::Catalogues::Get();
    town::InventoryManager* inv = nullptr;
    town::TownArmy* army = nullptr;
};

}  // namespace rpgtest

// The map's shop stocks and chest times on any stored text. The first byte chooses what gets the
// text: 0 the gold shop, 1 the crystal shop, 2 the chests' return seconds. The map, opened once,
// reads it as it does when it opens, and must hold: the stock it keeps writes back to a text
// that reads the same, each card place is shown exactly when its place holds an item, and every
// chest is open exactly while the clock is below its return second, its second written back
// reading the same.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "core/Catalogues.h"
#include "core/GameTimer.h"
#include "core/SaveStore.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"
#include "town/MapShop.h"
#include "town/itemInventory.h"

namespace {

/// The clock stands at a known second, and no shop or quest board refreshes on the frames of an
/// input: the shops keep what they read.
void Clock(core::SaveStore& store) {
    store.SetInt("Training", 10);
    store.SetInt("GlobalTime", 1000);
    store.SetInt("NextGoldShopSpawn", 1 << 30);
    store.SetInt("NextCrystShopSpawn", 1 << 30);
    store.SetInt("NextQuestTime", 1 << 30);
}

void CheckShop(const town::MapShop& shop) {
    fuzz::Require(town::ReadShopText(town::WriteShopText(shop.ShopId)) == shop.ShopId, "a stock reads back the same");
    for (size_t i = 1; i < shop.cards.size(); ++i) {
        const town::itemInventory* card = shop.cards[i];
        if (!card) continue;
        const int id = i < shop.ShopId.size() ? shop.ShopId[i] : 0;
        fuzz::Require(card->id == id, "a card shows its place's item");
        fuzz::Require(card->object().widget()->shown == (id != 0), "a card is shown exactly when its place holds an item");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::World& world = fuzz::World::Open("Map", Clock, 2);
    static map::OnMapManager& manager = world.Need<map::OnMapManager>("the map has its manager");
    // Found once: the scene keeps its shops and its clock for the whole run.
    static town::GoldShop* const gold = world.scene->FindComponent<town::GoldShop>();
    static town::CrystalShop* const cryst = world.scene->FindComponent<town::CrystalShop>();
    static core::GameTimer* const clock = core::GameTimer::Current();
    static const bool everyChest = [] {
        fuzz::Require(!manager.Chests.empty() && manager.Chests.size() == world.scene->FindComponents<map::ChestOnMap>().size(),
                      "the map keeps every chest");
        return true;
    }();
    (void)everyChest;
    platform::Log::Clear();
    if (size < 1) return 0;
    const int target = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto& store = core::SaveStore::Instance();
    store.ResetToDefaults();
    platform::Random::Seed(1);
    Clock(store);
    store.SetString(target == 0 ? "SaleForGold" : target == 1 ? "SaleForCrystal" : "ChestSpawnTime", text);

    if (target == 0 && gold && !text.empty()) gold->LoadShop();
    if (target == 1 && cryst && !text.empty()) cryst->LoadShop();
    if (target == 2 && !text.empty()) manager.LoadChests();
    // A frame that takes no time: the map's clock stands still from input to input, so a
    // chest's second can never fall between the clock its frame read and the clock checked.
    world.engine.Frame(0.f);
    if (gold) CheckShop(*gold);
    if (cryst) CheckShop(*cryst);
    const double now = clock ? clock->CurTime : 0;
    for (const auto* chest : manager.Chests)
        fuzz::Require(chest->isOpen == (now < chest->NextSpawnTime), "a chest is open exactly until its second");
    if (target == 2) {
        // The chests' seconds written back read the same.
        std::vector<int> seconds;
        for (const auto* chest : manager.Chests) seconds.push_back(chest->NextSpawnTime);
        manager.SaveChests();
        manager.LoadChests();
        for (size_t i = 0; i < seconds.size(); ++i)
            fuzz::Require(manager.Chests[i]->NextSpawnTime == seconds[i], "the chests' seconds read back the same");
    }
    fuzz::CheckStoreShape(store);
    return 0;
}

// The map's shop stocks and chest times on any stored text. The first byte chooses what gets the
// text: 0 the gold shop, 1 the crystal shop, 2 the chests' return seconds. The map opens on it
// and must hold: the stock it keeps writes back to a text that reads the same, each card place
// is shown exactly when its place holds an item, and every chest is open exactly while the
// clock is below its return second.
#include <string>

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

struct World {
    platform::Engine engine;
    nlohmann::json map;
    World() {
        platform::Log::SetMuted(true);
        core::Catalogues::Load(engine.dataDir);
        map = engine.ReadSceneFile("Map");
    }
};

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
    // Never destroyed: the engine must not outlive, at exit, the scene registry it unregisters from.
    static World& world = *new World;
    platform::Log::Clear();
    if (size < 1) return 0;
    const int target = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto& store = core::SaveStore::Instance();
    store.ResetToDefaults();
    platform::Random::Seed(1);
    store.SetInt("Training", 10);
    store.SetInt("GlobalTime", 1000);
    // No refresh on the first frames: the shops keep what they read.
    store.SetInt("NextGoldShopSpawn", 1 << 30);
    store.SetInt("NextCrystShopSpawn", 1 << 30);
    store.SetString(target == 0 ? "SaleForGold" : target == 1 ? "SaleForCrystal" : "ChestSpawnTime", text);

    platform::Scene& scene = world.engine.OpenScene("Map", world.map);
    world.engine.Frame(1.f / 60.f);
    world.engine.Frame(1.f / 60.f);
    if (auto* gold = scene.FindComponent<town::GoldShop>()) CheckShop(*gold);
    if (auto* cryst = scene.FindComponent<town::CrystalShop>()) CheckShop(*cryst);
    const double now = core::GameTimer::Current() ? core::GameTimer::Current()->CurTime : 0;
    for (auto* chest : scene.FindComponents<map::ChestOnMap>())
        fuzz::Require(chest->isOpen == (now < chest->NextSpawnTime), "a chest is open exactly until its second");
    fuzz::CheckStoreShape(store);
    return 0;
}

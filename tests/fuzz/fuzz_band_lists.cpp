// The map's stored band lists and the hero's stored position on any text. The input's lines are
// the five band lists (spawn seconds, dead flags, levels, strongest slots, pawn classes) and the
// position. The open map reads them as it does when it starts, and must hold: every band comes
// out whole (a strongest slot of 1 to 3, a level of at least 1, pawn classes that exist or none),
// the lists it writes back have one piece a band and read back to the same bands; the hero
// stands on a finite point, which is written back and read to the same point.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "core/Catalogues.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "map/PlayerControllerMap.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace {

constexpr const char* kLists[] = {"EnemySpawnTime", "EnemyIsDead", "EnemyLvls", "MaxEnemyIndex", "EnemyPawns"};

void Prepare(core::SaveStore& store) { store.SetInt("Training", 10); }

struct Band {
    bool dead;
    int spawn, strongest, level, classes[3];
    bool operator==(const Band&) const = default;
};

std::vector<Band> Bands(const map::OnMapManager& m) {
    std::vector<Band> out;
    for (const map::EnemyOnMap* e : m.Enemys)
        out.push_back({e->IsDead, e->NextSpwnTime, e->indexMax, e->Lvl, {e->CaseNum[1], e->CaseNum[2], e->CaseNum[3]}});
    return out;
}

std::vector<std::string> Lines(std::string_view text, size_t count) {
    std::vector<std::string> out;
    while (out.size() + 1 < count) {
        const size_t nl = text.find('\n');
        if (nl == std::string_view::npos) break;
        out.emplace_back(text.substr(0, nl));
        text.remove_prefix(nl + 1);
    }
    out.emplace_back(text);
    out.resize(count);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::World& world = fuzz::World::Open("Map", Prepare, 2);
    static map::OnMapManager& m = world.Need<map::OnMapManager>("the map has its manager");
    fuzz::Require(!m.Enemys.empty(), "the map has its bands");
    platform::Log::Clear();
    auto& store = core::SaveStore::Instance();
    platform::Random::Seed(1);
    const auto lines = Lines(std::string_view(reinterpret_cast<const char*>(data), size), 6);
    for (size_t k = 0; k < 5; ++k) store.SetString(kLists[k], lines[k]);
    store.SetString("playerPosStrFirstLoc", lines[5]);

    m.LoadEnemys();
    const auto bands = Bands(m);
    const auto& classes = core::Catalogues::Get();
    for (const Band& b : bands) {
        fuzz::Require(b.strongest >= 1 && b.strongest <= 3, "a band's strongest slot is 1 to 3");
        fuzz::Require(b.level >= 1, "a band has a level");
        for (int c : b.classes) fuzz::Require(c == 0 || classes.HasClass(c), "a band's pawns are of classes that exist");
    }
    m.SaveEnemys();
    for (const char* key : kLists) {
        const std::string& text = store.GetString(key);
        fuzz::Require(core::ListCodec::Pieces(text).size() == m.Enemys.size() && !text.empty() && text.back() == ';',
                      "a band list has one piece a band, each closed by \";\"");
    }
    m.LoadEnemys();
    fuzz::Require(Bands(m) == bands, "the band lists read back to the same bands");

    m.LoadPlayerPos();
    const platform::Vec2 at = m.pc->object().position();
    fuzz::Require(std::isfinite(at.x) && std::isfinite(at.y), "the hero stands on a finite point");
    m.SavePlayerPos();
    const platform::Vec2 again = map::OnMapManager::stringToVec(store.GetString("playerPosStrFirstLoc"));
    fuzz::Require(again.x == at.x && again.y == at.y, "the position reads back to the same point");
    fuzz::CheckStoreShape(store);
    return 0;
}

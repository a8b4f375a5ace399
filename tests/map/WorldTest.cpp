// The shipped world: it loads and builds, every zone can be walked to from the town, the
// town's places and people are each there once with their tag, and bands, chests and gates
// stand where the hero can reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/TiledMap.h"

using namespace platform;
using nlohmann::json;

namespace {

const std::string kWorld = std::string(RPG_DEFAULT_DATA_DIR) + "/maps/world.tmj";

class WorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { map_ = new TiledMap(TiledMap::Load(kWorld)); }
    static void TearDownTestSuite() {
        delete map_;
        map_ = nullptr;
    }
    void SetUp() override { Log::SetMuted(true); }
    const TiledMap& map() const { return *map_; }

    /// The zone of a cell, from the hidden zone layer.
    int ZoneAt(Cell c) const {
        const TiledLayer* zones = map().FindLayer("ZoneMap");
        if (!zones || !map().InBounds(c.col, c.row)) return 0;
        const json& p = map().TileProperties(zones->gids[static_cast<size_t>(c.row) * map().width() + c.col]);
        return p.value("zone", 0);
    }
    /// Steps on foot from the town point to every cell (-1: out of reach), four ways.
    /// Steps from the town to every cell (-1: out of reach); with the bridge down its gap, the
    /// fallen bridge's collider, is closed too.
    std::vector<int> WalkFromTown(bool bridgeDown = false) const {
        const TiledObject* town = map().FindObjectNamed("TownDot");
        if (!town) return std::vector<int>(static_cast<size_t>(map().width()) * map().height(), -1);
        return Walk(map().CellOf(town->position), bridgeDown);
    }
    /// Steps from a cell to every cell, never stepping on a cell `keepOff` names.
    std::vector<int> Walk(Cell start, bool bridgeDown, const std::function<bool(Cell)>& keepOff = nullptr) const {
        std::vector<int> d(static_cast<size_t>(map().width()) * map().height(), -1);
        std::deque<Cell> q{start};
        d[static_cast<size_t>(start.row) * map().width() + start.col] = 0;
        while (!q.empty()) {
            const Cell p = q.front();
            q.pop_front();
            for (const Cell step : {Cell{1, 0}, Cell{-1, 0}, Cell{0, 1}, Cell{0, -1}}) {
                const Cell n{p.col + step.col, p.row + step.row};
                if (!map().InBounds(n.col, n.row) || map().Solid(n.col, n.row) || (bridgeDown && InGap(n)) || (keepOff && keepOff(n))) continue;
                int& dn = d[static_cast<size_t>(n.row) * map().width() + n.col];
                if (dn >= 0) continue;
                dn = d[static_cast<size_t>(p.row) * map().width() + p.col] + 1;
                q.push_back(n);
            }
        }
        return d;
    }
    bool InGap(Cell c) const {
        const TiledObject* bridge = map().FindObjectNamed("BridgeObjCloser");
        if (!bridge) return false;
        // The collider is the prefab's box, centred on the picture.
        const Vec2 centre = bridge->position;
        const Vec2 at = map().CellCentre(c.col, c.row);
        return std::abs(at.x - centre.x) < 48 && std::abs(at.y - centre.y) < 32;
    }
    int Steps(const std::vector<int>& walk, Vec2 at) const {
        const Cell c = map().CellOf(at);
        return map().InBounds(c.col, c.row) ? walk[static_cast<size_t>(c.row) * map().width() + c.col] : -1;
    }

    static TiledMap* map_;
};
TiledMap* WorldTest::map_ = nullptr;

}  // namespace

TEST_F(WorldTest, BuildsIntoASceneWithItsPrefabs) {
    Engine engine;
    Scene& s = engine.OpenScene("World", json::object());
    Object& root = map().Instantiate(s, nullptr, {}, "World");
    EXPECT_NE(s.Find("World/Ground"), nullptr);
    EXPECT_NE(s.Find("World/Colliders"), nullptr);
    // The zones' objects stand in one layer each, so the map can show one zone at a time.
    for (int z = 1; z <= 6; ++z) EXPECT_NE(s.Find("World/Zone" + std::to_string(z)), nullptr) << z;
    EXPECT_GE(s.FindWithTag("Enemy").size(), 41u);  // forty bands and the course's orc
    EXPECT_GE(s.FindWithTag("Chest").size(), 16u);  // fifteen chests and the guide's
    EXPECT_EQ(s.FindWithTag("NextZone1").size(), 10u);
    EXPECT_EQ(s.FindWithTag("OrcTrigger").size(), 1u);
    (void)root;
}

TEST_F(WorldTest, EveryZoneCanBeWalkedToFromTheTownWithTheBridgeWholeOrDown) {
    const TiledObject* town = map().FindObjectNamed("TownDot");
    const TiledObject* orcs = map().FindObjectNamed("OrcPawn");
    ASSERT_TRUE(town && orcs);
    EXPECT_EQ(ZoneAt(map().CellOf(town->position)), 1);
    for (bool down : {false, true}) {
        SCOPED_TRACE(down ? "bridge down" : "bridge whole");
        const std::vector<int> walk = WalkFromTown(down);
        std::map<int, int> reached, cells;
        for (int row = 0; row < map().height(); ++row)
            for (int col = 0; col < map().width(); ++col) {
                const int z = ZoneAt({col, row});
                ++cells[z];
                if (walk[static_cast<size_t>(row) * map().width() + col] >= 0) ++reached[z];
            }
        EXPECT_EQ(cells.count(0), 0u) << "cells without a zone";
        for (int z = 1; z <= 6; ++z) {
            SCOPED_TRACE("zone " + std::to_string(z));
            // Most of a zone is open ground; ridges, water and trees take the rest.
            EXPECT_GT(reached[z], cells[z] / 3);
        }
        // The course's orcs come out where the hero can still reach them.
        EXPECT_GE(Steps(walk, orcs->position), 0);
    }
}

TEST_F(WorldTest, TheTownsPlacesAndPeopleAreThereOnceWithTheirTagAndRadius) {
    struct Case {
        const char* tag;
        double radius;
    };
    const Case cases[] = {{"Qests", 25},    {"Forge", 50},  {"Barracks", 50}, {"SellerOfRarity", 50}, {"Seller", 50},
                          {"Buyer", 50},    {"Guide", 25},  {"PawnsJoin", 25}, {"BattleTrainer", 25}, {"Npc1", 25},
                          {"Npc2", 25},     {"Npc3", 25},   {"Npc4", 25},      {"Npc5", 25},          {"OrcTrigger", -1}};
    const std::vector<int> walk = WalkFromTown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        std::vector<const TiledObject*> found;
        for (const TiledObject* o : map().Objects())
            if (o->properties.value("tag", "") == c.tag) found.push_back(o);
        ASSERT_EQ(found.size(), 1u);
        const TiledObject& o = *found.front();
        if (c.radius > 0) {
            EXPECT_DOUBLE_EQ(o.properties.value("radius", 0.0), c.radius);
        }
        EXPECT_EQ(ZoneAt(map().CellOf(o.position)), 1);
        // The hero can come near enough to touch it: a reachable cell next to it.
        const Cell at = map().CellOf(o.position);
        bool near = false;
        for (int dr = -2; dr <= 2; ++dr)
            for (int dc = -2; dc <= 2; ++dc)
                if (map().InBounds(at.col + dc, at.row + dr) && walk[static_cast<size_t>(at.row + dr) * map().width() + at.col + dc] >= 0)
                    near = true;
        EXPECT_TRUE(near);
    }
    for (const char* name : {"TownDot", "GuidePlace0", "GuidePlace1", "GuidePlace2", "GuidePlace3", "GuidePlace4", "StarterPawns",
                             "BattleTrainer", "GuideChest", "BridgeObj", "BridgeObjCloser", "OrcPawn"}) {
        SCOPED_TRACE(name);
        int n = 0;
        for (const TiledObject* o : map().Objects()) n += o->name == name;
        EXPECT_EQ(n, 1);
    }
    EXPECT_FALSE(map().FindObjectNamed("BridgeObjCloser")->visible);  // the broken bridge waits
    EXPECT_FALSE(map().FindObjectNamed("OrcPawn")->visible);
    EXPECT_EQ(map().FindObjectNamed("OrcPawn")->properties.value("EnemyOnMap.traningOrc", false), true);
    EXPECT_EQ(map().FindObjectNamed("GuideChest")->properties.value("ChestOnMap.GuideChest", false), true);
}

TEST_F(WorldTest, BandsStandOnWalkableGroundAndGrowStrongerAwayFromTown) {
    const std::vector<int> walk = WalkFromTown();
    std::vector<std::pair<int, std::array<int, 2>>> bands;  // steps from town, level range
    for (const TiledObject* o : map().ObjectsOfType("map_band")) {
        if (o->name == "OrcPawn") continue;
        SCOPED_TRACE(o->name);
        const int steps = Steps(walk, o->position);
        EXPECT_GE(steps, 0) << "out of reach";
        const json range = json::parse(o->properties.value("EnemyOnMap.RangeLvl", "null"));
        ASSERT_TRUE(range.is_array() && range.size() == 2);
        EXPECT_GE(range[0].get<int>(), 1);
        EXPECT_LE(range[0].get<int>(), range[1].get<int>());
        bands.push_back({steps, {range[0].get<int>(), range[1].get<int>()}});
    }
    EXPECT_GE(bands.size(), 40u);
    std::sort(bands.begin(), bands.end());
    for (size_t i = 1; i < bands.size(); ++i) {
        EXPECT_LE(bands[i - 1].second[0], bands[i].second[0]) << "a band farther away is weaker, at " << bands[i].first << " steps";
        EXPECT_LE(bands[i - 1].second[1], bands[i].second[1]);
    }
    EXPECT_LT(bands.front().second[1], bands.back().second[0]) << "the last bands should be much stronger than the first";
}

TEST_F(WorldTest, ChestsOfEveryGradeLieWithinReach) {
    const std::vector<int> walk = WalkFromTown();
    std::set<int> grades;
    int chests = 0;
    for (const TiledObject* o : map().ObjectsOfType("map_chest")) {
        SCOPED_TRACE(o->name);
        EXPECT_GE(Steps(walk, o->position), 0) << "out of reach";
        if (o->properties.value("ChestOnMap.GuideChest", false)) continue;
        const int g = o->properties.value("ChestOnMap.ChestRarity", 0);
        EXPECT_GE(g, 1);
        EXPECT_LE(g, 5);
        grades.insert(g);
        ++chests;
    }
    EXPECT_GE(chests, 15);
    EXPECT_EQ(grades, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(WorldTest, EveryGateLeadsToWalkableGroundOfItsZoneClearOfGates) {
    const std::vector<int> walk = WalkFromTown();
    const auto gates = map().ObjectsOfType("map_gate");
    std::set<std::pair<int, int>> links;
    for (const TiledObject* g : gates) {
        SCOPED_TRACE(g->name);
        const int from = ZoneAt(map().CellOf(g->position));
        const int to = g->properties.value("NextZone.nextZone", 0);
        ASSERT_TRUE(g->properties.contains("NextZone.NextPosition"));
        const json& at = g->properties.at("NextZone.NextPosition");
        ASSERT_TRUE(at.is_array());
        const Vec2 dest{at[0].get<float>(), at[1].get<float>()};
        const Cell cell = map().CellOf(dest);
        EXPECT_NE(from, to);
        EXPECT_EQ(ZoneAt(cell), to);
        EXPECT_FALSE(map().Solid(cell.col, cell.row));
        EXPECT_GE(Steps(walk, dest), 0);
        EXPECT_GE(Steps(walk, g->position), 0) << "the gate itself is out of reach";
        // Arriving inside a gate would send the hero straight on.
        for (const TiledObject* other : gates) {
            const float hx = other->size.x / 2 + 12, hy = other->size.y / 2 + 12;  // a hero's reach around the gate
            EXPECT_FALSE(std::fabs(dest.x - other->position.x) < hx && std::fabs(dest.y - other->position.y) < hy)
                << "arrives on " << other->name;
        }
        links.insert({from, to});
    }
    // The zones follow each other: 1 and 2, 2 and 3, ... 5 and 6, both ways.
    for (int z = 1; z < 6; ++z) {
        EXPECT_TRUE(links.count({z, z + 1})) << z << " -> " << z + 1;
        EXPECT_TRUE(links.count({z + 1, z})) << z + 1 << " -> " << z;
    }
}

TEST_F(WorldTest, TheHeroLeavesAZoneOnlyThroughItsGates) {
    // A zone's objects are shown only while the hero's zone is that zone, and only a gate
    // changes it: a way on foot past the ridge would bring the hero into a zone still hidden.
    // From the town and from every gate's arrival, walking on but never stepping into a gate,
    // the hero meets no ground of another zone. (The stretch of pass between a pair of gates
    // crosses the zone line; the gates close it at either end.)
    const auto gates = map().ObjectsOfType("map_gate");
    auto inGate = [&](Cell c) {
        const Vec2 at = map().CellCentre(c.col, c.row);
        return std::any_of(gates.begin(), gates.end(), [&](const TiledObject* g) {
            return std::fabs(at.x - g->position.x) < g->size.x / 2 && std::fabs(at.y - g->position.y) < g->size.y / 2;
        });
    };
    std::vector<std::pair<std::string, Cell>> starts;
    for (const TiledObject* o : map().Objects())
        if (o->name == "TownDot" || o->name.rfind("Arrive", 0) == 0) starts.push_back({o->name, map().CellOf(o->position)});
    ASSERT_EQ(starts.size(), 11u);  // the town and ten arrivals
    const int w = map().width();
    for (bool down : {false, true}) {
        SCOPED_TRACE(down ? "bridge down" : "bridge whole");
        for (const auto& [name, start] : starts) {
            SCOPED_TRACE(name);
            const int zone = ZoneAt(start);
            const std::vector<int> walk = Walk(start, down, inGate);
            auto reached = [&](Cell c) { return map().InBounds(c.col, c.row) && walk[static_cast<size_t>(c.row) * w + c.col] >= 0; };
            int strays = 0, shown = 0;
            for (int row = 0; row < map().height(); ++row)
                for (int col = 0; col < w; ++col) {
                    if (!reached({col, row}) || ZoneAt({col, row}) == zone) continue;
                    ++strays;
                    // Where he crosses: a reached cell of another zone next to one of his own.
                    for (const Cell step : {Cell{1, 0}, Cell{-1, 0}, Cell{0, 1}, Cell{0, -1}}) {
                        const Cell from{col - step.col, row - step.row};
                        if (reached(from) && ZoneAt(from) == zone && ++shown <= 3)
                            ADD_FAILURE() << "from cell " << from.col << ", " << from.row << " of zone " << zone << " the hero walks into cell "
                                          << col << ", " << row << " of zone " << ZoneAt({col, row});
                    }
                }
            EXPECT_EQ(strays, 0) << "cells of other zones the hero reaches on foot";
        }
    }
}

TEST_F(WorldTest, ARoofsRidgeIsWalkableAndDrawnOverTheFiguresBehindTheBuilding) {
    const TiledLayer* roofs = map().FindLayer("Roofs");
    const TiledLayer* buildings = map().FindLayer("Buildings");
    ASSERT_NE(roofs, nullptr);
    ASSERT_NE(buildings, nullptr);
    // Drawn above every figure of the map (the hero's figure stands at 20).
    EXPECT_GT(roofs->properties.value("order", 0), 20);
    const int w = map().width();
    int ridges = 0;
    for (int row = 0; row + 1 < map().height(); ++row)
        for (int col = 0; col < w; ++col) {
            if (!roofs->gids[static_cast<size_t>(row) * w + col]) continue;
            ++ridges;
            SCOPED_TRACE("cell " + std::to_string(col) + ", " + std::to_string(row));
            EXPECT_FALSE(map().Solid(col, row)) << "the hero can step behind the building";
            EXPECT_NE(buildings->gids[static_cast<size_t>(row + 1) * w + col], 0u) << "the building stands below its ridge";
            EXPECT_TRUE(map().Solid(col, row + 1));
        }
    EXPECT_GE(ridges, 9 * 2) << "every house has its ridge";
}

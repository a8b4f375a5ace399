// The map's objects as the world map makes them: a small map of the editor's format with one
// object of each kind the map reads, built through the prefabs the shipped world uses.
#include <string>

#include "map/MapFixture.h"
#include "map/MapObjects.h"
#include "platform/TiledMap.h"

namespace {

using platform::Vec2;

class MapFromTiledTest : public rpgtest::MapFixture {
protected:
    /// The small map's controller, hero and interface around the objects of town_square.tmj.
    void OpenTownSquare() {
        nlohmann::json desc = SmallMap();
        auto& objects = desc["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i].value("name", "") == "World") objects.erase(i);
        objects[2]["position"] = {0, 0};  // the hero: set down by the start-up
        Open("Map", desc);
        platform::TiledBuildOptions options;
        options.dataFolder = RPG_DEFAULT_DATA_DIR;
        platform::TiledMap::Load(std::string(RPG_TEST_FIXTURES) + "/maps/town_square.tmj", false)
            .Instantiate(scene(), nullptr, options, "World");
        Frame();
    }
};

TEST_F(MapFromTiledTest, TheMapsObjectsCarryWhatTheMapGivesThem) {
    core::SaveStore::Instance().ResetToDefaults();  // a new game: the hero starts at the town's point
    Store().SetInt("Training", 10);
    OpenTownSquare();
    const Vec2 town = Obj("TownDot").position();
    EXPECT_FLOAT_EQ(town.x, 160);
    EXPECT_FLOAT_EQ(town.y, 160);
    EXPECT_FLOAT_EQ(Hero().object().position().x, town.x);
    EXPECT_FLOAT_EQ(Hero().object().position().y, town.y);

    auto* gate = Obj("Gate").GetComponent<map::NextZone>();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->nextZone, 2);
    EXPECT_EQ(gate->NextPosition, Obj("Arrive").position());

    auto* band = Obj("Band").GetComponent<map::EnemyOnMap>();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(Obj("Band").tag(), "Enemy");
    EXPECT_GE(band->Lvl, 4);
    EXPECT_LE(band->Lvl, 6);
    ASSERT_EQ(Map().Enemys.size(), 1u);

    auto* chest = Obj("Chest").GetComponent<map::ChestOnMap>();
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->ChestRarity, 3);
    EXPECT_EQ(Store().GetString("ChestSpawnTime"), "0;");
    EXPECT_EQ(Obj("Barracks").tag(), "Barracks");
}

TEST_F(MapFromTiledTest, WalkingThroughTheGateStoresWhereItLeads) {
    OpenTownSquare();
    Advance(1.1f);
    Put({160, 340});  // just above the gate at the map's bottom edge
    Frame();
    Steer({0, -1}, 1.f);
    const Vec2 to = map::OnMapManager::stringToVec(Store().GetString("playerPosStrFirstLoc"));
    EXPECT_FLOAT_EQ(to.x, 250);
    EXPECT_FLOAT_EQ(to.y, 320 - 40);
    EXPECT_EQ(Store().GetInt("Zone"), 2);
    EXPECT_EQ(scene().name(), "LoadScene");
}

TEST_F(MapFromTiledTest, TheBarracksDoorShowsItsPromptUpToFiftyUnitsAway) {
    OpenTownSquare();
    Advance(1.1f);
    const Vec2 door = Obj("Barracks").position();
    Put({door.x, door.y - 40});
    Frame();
    Steer({0, 1}, 0.5f);
    EXPECT_TRUE(Shown("BarracksAnim"));
    Put({door.x, door.y - 49});
    Frame();
    EXPECT_TRUE(Shown("BarracksAnim"));
    Put({door.x, door.y - 51});
    Frame();
    EXPECT_FALSE(Hero().Collision(map::kBarracks));
}

}  // namespace

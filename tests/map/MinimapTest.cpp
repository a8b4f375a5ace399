// The minimap: it opens on the hero's zone, browses the others (their world shown, the hero
// and his marker gone) and closes back onto the hero's zone with the hero; the bands' icons
// follow their army and their death, the gates name where they lead; the zoom and the zone's
// edges hold the camera.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MapFixture.h"
#include "map/CameraController.h"
#include "map/MapObjects.h"
#include "map/Minimap.h"
#include "platform/Camera.h"
#include "platform/Sprite.h"

namespace {

using nlohmann::json;
using platform::Vec2;

class MinimapTest : public rpgtest::MapFixture {
protected:
    // The small map with the world map's minimap: its camera, its component and its window,
    // and a band in the second zone.
    platform::Scene& OpenWithMinimap() {
        json d = SmallMap();
        for (auto& o : d["objects"])
            if (o["name"] == "World")
                for (auto& z : o["children"])
                    if (z["name"] == "Zone2")
                        z["children"] = {{{"name", "Band_3"}, {"tag", "Enemy"}, {"position", {100, 300}},
                                          {"components", {{{"type", "EnemyOnMap"}, {"RangeLvl", {8, 8}}}}}}};
        d["objects"].push_back(
            {{"name", "MiniMapCamera"},
             {"active", false},
             {"components",
              {{{"type", "Camera"}, {"size", 400}, {"viewport", {20, 150, 500, 500}}},
               {{"type", "CameraController"}, {"MainCamera", false}, {"player", "Hero"}, {"widgets", {{"slider", "MiniMapZoom"}}}}}}});
        d["objects"].push_back(
            {{"name", "MiniMap"},
             {"components",
              {{{"type", "MiniMap"},
                {"widgets",
                 {{"Window", "MiniMapWindow"},
                  {"ZoneTitle", "MiniMapZoneName"},
                  {"ZoneWhere", "MiniMapWhere"},
                  {"PrevButton", "MiniMapPrev"},
                  {"NextButton", "MiniMapNext"},
                  {"ColorCircleMiniMap", {{"pattern", "MiniMapCircle#"}, {"from", 1}, {"to", 2}}},
                  {"ZoneNumberMiniMap", {{"pattern", "MiniMapNumber#"}, {"from", 1}, {"to", 2}}}}}}}}});
        std::ifstream window(std::string(RPG_DEFAULT_DATA_DIR) + "/ui/map_minimap.json");
        d["ui"]["children"].push_back(json::parse(window));
        platform::Scene& s = Open("Map", d);
        Frame();
        Advance(1.1f);
        return s;
    }
    map::MiniMap& Mini() const { return *scene().FindComponent<map::MiniMap>(); }
    bool Active(const std::string& name) const { return scene().Find(name)->activeInHierarchy(); }
    bool HeroShown() const { return Obj("Hero/Figure").activeSelf(); }
    bool LayerShown(int zone) const { return Mini().ZonesMiniMap.at(static_cast<size_t>(zone))->activeInHierarchy(); }
    platform::Object& MiniCamera() const { return Obj("MiniMapCamera"); }
};

TEST_F(MinimapTest, BrowsingAnotherZoneAndClosingLeavesTheHerosZoneAndTheHeroShown) {
    OpenWithMinimap();
    // The map opened: the browser stands on the hero's zone, circled, its number hidden.
    EXPECT_EQ(Find("MiniMapSlider")->value, 1.f);
    EXPECT_TRUE(Find("MiniMapCircle1")->shown);
    EXPECT_FALSE(Find("MiniMapNumber1")->shown);
    EXPECT_TRUE(Find("MiniMapNumber2")->shown);
    EXPECT_FALSE(Active("MiniMapLayers")) << "nothing of the minimap on the map itself";

    Tap("MiniMapButton");
    EXPECT_TRUE(Shown("MiniMapWindow"));
    EXPECT_EQ(Text("MiniMapWhere"), "You are here");
    EXPECT_TRUE(Active("Zone1"));
    EXPECT_FALSE(Active("Zone2"));
    EXPECT_TRUE(LayerShown(1));
    EXPECT_FALSE(LayerShown(2));
    EXPECT_TRUE(HeroShown());
    EXPECT_TRUE(Mini().PlayerIco_MiniMap->activeInHierarchy());
    EXPECT_TRUE(MiniCamera().activeInHierarchy());
    EXPECT_FALSE(Obj("MainCamera").GetComponent<platform::Camera>()->enabled()) << "the map's own view rests";
    EXPECT_FALSE(Shown("MiniMapButton")) << "the map's interface is not seen through the minimap";
    EXPECT_TRUE(Hero().Stoped);

    // The browser dragged between stops: its value is truncated to a zone.
    Find("MiniMapSlider")->value = 2.7f;
    ASSERT_TRUE(scene().CallOperation("OnMapManager.SliderMiniMapChange"));
    Frame();
    EXPECT_EQ(Mini().shownZone(), 2);
    EXPECT_EQ(Find("MiniMapSlider")->value, 2.f);
    EXPECT_EQ(Text("MiniMapZoneName"), "Woods");
    EXPECT_FALSE(Active("Zone1"));
    EXPECT_TRUE(Active("Zone2"));
    EXPECT_FALSE(LayerShown(1));
    EXPECT_TRUE(LayerShown(2));
    EXPECT_FALSE(HeroShown()) << "the hero is not in the zone shown";
    EXPECT_FALSE(Mini().PlayerIco_MiniMap->activeInHierarchy());
    EXPECT_FALSE(Find("MiniMapNext")->interactable) << "the last zone";

    Tap("MiniMapClose");
    EXPECT_FALSE(Shown("MiniMapWindow"));
    EXPECT_TRUE(Active("Zone1"));
    EXPECT_FALSE(Active("Zone2"));
    EXPECT_FALSE(Mini().ZonesMiniMap[1]->activeSelf());
    EXPECT_FALSE(Mini().ZonesMiniMap[2]->activeSelf());
    EXPECT_TRUE(HeroShown());
    EXPECT_TRUE(Mini().PlayerIco_MiniMap->activeSelf());
    EXPECT_FALSE(MiniCamera().activeInHierarchy());
    EXPECT_TRUE(Obj("MainCamera").GetComponent<platform::Camera>()->enabled());
    EXPECT_TRUE(Shown("MiniMapButton"));
    EXPECT_FALSE(Hero().Stoped) << "the hero walks again";
    EXPECT_EQ(Text("ZoneName"), "Town");
}

TEST_F(MinimapTest, AHeroHeldBeforeItOpensStaysHeldAndTheBrowserMarksTheZoneHeIsInNow) {
    OpenWithMinimap();
    ASSERT_TRUE(scene().CallOperation("OnMapManager.ReturnToTown"));  // the channel holds him
    // The map moved him to zone 2 after it opened (as a ring of return would move him home).
    Store().SetInt("Zone", 2);
    Tap("MiniMapButton");
    EXPECT_EQ(Mini().shownZone(), 2);
    EXPECT_TRUE(Find("MiniMapCircle2")->shown);
    EXPECT_FALSE(Find("MiniMapCircle1")->shown);
    EXPECT_TRUE(Find("MiniMapNumber1")->shown);
    EXPECT_FALSE(Find("MiniMapNumber2")->shown);
    ASSERT_TRUE(scene().CallOperation("OnMapManager.closeMiniMap"));
    EXPECT_TRUE(Hero().Stoped) << "the return to town still holds him";
    EXPECT_TRUE(Map().StartReturn);
}

TEST_F(MinimapTest, TheBrowserStaysWithinTheZonesThereAre) {
    OpenWithMinimap();
    Tap("MiniMapButton");
    struct Case {
        int asked, shown;
    } cases[] = {{0, 1}, {-3, 1}, {2, 2}, {9, 2}, {1, 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(scene().CallOperation("OnMapManager.MiniMap_NextLocation", static_cast<float>(c.asked)));
        EXPECT_EQ(Mini().shownZone(), c.shown) << c.asked;
        EXPECT_EQ(HeroShown(), c.shown == 1) << c.asked;
    }
    EXPECT_FALSE(Find("MiniMapPrev")->interactable) << "the first zone";
}

TEST_F(MinimapTest, ABandsIconShowsItsStrongestClassAndGoesWithItsDeath) {
    OpenWithMinimap();
    auto* band = Obj("Band_1").GetComponent<map::EnemyOnMap>();
    ASSERT_NE(band->MainSprite_MiniMap, nullptr);
    ASSERT_NE(band->TextMesh_MiniMap, nullptr);
    EXPECT_FALSE(band->MainSprite_MiniMap->emblemPicture.empty());
    EXPECT_TRUE(band->MainSprite_MiniMap->visible);
    EXPECT_EQ(band->TextMesh_MiniMap->emblem, "Lvl " + std::to_string(band->Lvl));
    // The icon stands where the band stands, in the band's zone's layer.
    EXPECT_EQ(band->MainSprite_MiniMap->object().position(), Obj("Band_1").position());
    auto* far = Obj("Band_3").GetComponent<map::EnemyOnMap>();
    ASSERT_NE(far->MainSprite_MiniMap, nullptr);
    EXPECT_EQ(far->MainSprite_MiniMap->object().parent(), Mini().ZonesMiniMap[2]);

    // A gate's marker names the zone it leads to.
    platform::Object* gate = Mini().ZonesMiniMap[1]->Find("GateIcon/To");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetComponent<platform::Sprite>()->emblem, "To Woods");

    band->EnemyDie(static_cast<int>(Clock()) + 60);
    EXPECT_FALSE(band->MainSprite_MiniMap->visible);
    EXPECT_FALSE(band->TextMesh_MiniMap->visible);
    band->GetStatsToEnemy();
    EXPECT_TRUE(band->MainSprite_MiniMap->visible) << "back with a new army";
}

TEST_F(MinimapTest, TheZoomSetsTheViewAndTheViewStaysInsideTheWorld) {
    OpenWithMinimap();
    Put({380, 380});  // near the world's corner (limits -400..400)
    Frame();
    Tap("MiniMapButton");
    Find("MiniMapZoom")->SetValue(Find("MiniMapZoom")->maxValue);  // zoomed in all the way
    Frame();
    auto* cam = MiniCamera().GetComponent<platform::Camera>();
    EXPECT_FLOAT_EQ(cam->size, -Find("MiniMapZoom")->maxValue);
    ASSERT_LT(cam->size, 400.f) << "the view is smaller than the world";
    const Vec2 half = cam->view().HalfExtents();
    EXPECT_NEAR(MiniCamera().position().x, 400 - half.x, 0.01f);
    EXPECT_NEAR(MiniCamera().position().y, 400 - half.y, 0.01f);
    // Markers keep their size on the screen: twice the view, twice the marker.
    const float small = Mini().PlayerIco_MiniMap->worldScale();
    Find("MiniMapZoom")->SetValue(2 * Find("MiniMapZoom")->maxValue);
    Frame();
    EXPECT_NEAR(Mini().PlayerIco_MiniMap->worldScale(), 2 * small, 1e-4f);
    EXPECT_EQ(MiniCamera().position(), Vec2{}) << "a view larger than the world is centred on it";
}

}  // namespace

// The map's camera: it eases after a point leading the hero, comes back onto him when he
// stops and then stands still, never shows beyond the world and shakes around its place.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MapFixture.h"
#include "map/CameraController.h"
#include "map/OnMapCameraHelper.h"
#include "platform/Camera.h"

namespace {

using nlohmann::json;
using platform::Vec2;

class MapCameraTest : public rpgtest::MapFixture {
protected:
    // The small map with the camera set up as the world map's: a lead point and easing.
    platform::Scene& OpenLeading() {
        json d = SmallMap();
        for (auto& o : d["objects"])
            if (o["name"] == "MainCamera")
                o["components"][1] = {{"type", "CameraController"}, {"player", "Hero"}, {"target", "CameraTarget"},
                                      {"cameraSpeed", 6}, {"power", 5}, {"duration", 0.3}, {"slowDownAmount", 1}};
        d["objects"].push_back({{"name", "CameraTarget"}, {"components", {{{"type", "OnMapCameraHelper"}, {"player", "Hero"}}}}});
        platform::Scene& s = Open("Map", d);
        Frame();
        Advance(1.1f);
        return s;
    }
    Vec2 Cam() const { return Obj("MainCamera").position(); }
    Vec2 Lead() const { return Obj("CameraTarget").position(); }
    Vec2 HeroAt() const { return Obj("Hero").position(); }
    static float Dist(Vec2 a, Vec2 b) { return (a - b).Length(); }
};

TEST_F(MapCameraTest, TheLeadPointGoesAheadAndBackOntoTheHeroWhenHeStops) {
    OpenLeading();
    engine.input.SetGamepadStick({1, 0});
    Advance(0.5f);
    EXPECT_NEAR(Lead().x - HeroAt().x, 30.f, 0.5f);
    EXPECT_NEAR(Lead().y - HeroAt().y, 0.f, 0.5f);
    EXPECT_GT(Cam().x, 0.f) << "the camera follows the lead";
    engine.input.SetGamepadStick({});
    Advance(0.05f);  // a physics step or two
    EXPECT_LT(Dist(Lead(), HeroAt()), 0.01f) << "back on the hero at the next step";
    // The camera eases onto him and then rests exactly, frame after frame.
    Advance(3.f);
    EXPECT_LT(Dist(Cam(), HeroAt()), 0.01f);
    const Vec2 rest = Cam();
    for (int i = 0; i < 30; ++i) {
        Frame();
        ASSERT_EQ(Cam(), rest) << "no creeping at rest, frame " << i;
    }
}

TEST_F(MapCameraTest, TheViewStaysInsideTheWorld) {
    OpenLeading();
    Put({395, -395});  // the world's corner (limits are -400..400)
    Advance(3.f);
    auto* cam = Obj("MainCamera").GetComponent<platform::Camera>();
    const Vec2 half = cam->view().HalfExtents();
    EXPECT_NEAR(Cam().x, 400 - half.x, 0.01f);
    EXPECT_NEAR(Cam().y, -400 + half.y, 0.01f);
    auto& follow = *Obj("MainCamera").GetComponent<map::CameraController>();
    EXPECT_NEAR(follow.Size.x, 2 * half.x, 0.01f);
    EXPECT_NEAR(follow.Size.y, 2 * half.y, 0.01f);
}

TEST_F(MapCameraTest, AShakeMovesTheViewAroundItsPlaceAndEndsThere) {
    OpenLeading();
    Advance(3.f);
    const Vec2 rest = Cam();
    ASSERT_TRUE(scene().CallOperation("CameraController.doShake"));
    Frame();
    float furthest = 0;
    for (int i = 0; i < 10; ++i) {
        furthest = std::max(furthest, Dist(Cam(), rest));
        EXPECT_LE(Dist(Cam(), rest), 5.01f) << "within the shake's power";
        Frame();
    }
    EXPECT_GT(furthest, 0.f);
    Advance(0.5f);
    auto& follow = *Obj("MainCamera").GetComponent<map::CameraController>();
    EXPECT_FALSE(follow.shouldShake);
    EXPECT_FLOAT_EQ(follow.duration, 0.3f) << "ready for the next shake";
    EXPECT_EQ(Cam(), rest);
}

}  // namespace

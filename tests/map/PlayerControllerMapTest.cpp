// The hero on the map: steering, resting, the places it touches and their prompts.
#include <cmath>

#include "map/MapFixture.h"
#include "map/MapObjects.h"

namespace {

using platform::Vec2;

class PlayerControllerMapTest : public rpgtest::MapFixture {};

TEST_F(PlayerControllerMapTest, WalkingIntoTheBarracksShowsItsPrompt) {
    OpenMapReady();
    Steer({1, 0}, 3.f);
    EXPECT_TRUE(Shown("BarracksAnim"));
    EXPECT_TRUE(Hero().Collision(map::kBarracks));
}

}  // namespace

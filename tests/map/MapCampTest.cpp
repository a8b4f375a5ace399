// The map's pause window, its clock and its settings toggles.
#include <gtest/gtest.h>

#include "core/GameTimer.h"
#include "core/SaveStore.h"
#include "map/OnMapManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/ui/Widget.h"
#include "SceneFixture.h"

namespace {

// Checks that the pause window, the time scale, the game clock and the stored settings change
// together when the map is paused, sent to the background or has a setting switched. Each test
// starts from a reset store and opens the real Map scene, and time passes only through frames of
// 0.02 seconds, so a number of frames stands for an exact stretch of play.
class MapCampTest : public rpgtest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        core::SaveStore::Instance().ResetToDefaults();
        // A fixed seed gives the map the same rolls in each run.
        platform::Random::Seed(5);
    }
    platform::Scene& OpenMap() {
        engine.LoadScene("Map");
        engine.Frame(0.02f);
        return scene();
    }
};

TEST_F(MapCampTest, PausingStopsTheClockAndResumingRunsAtOne) {
    auto& store = core::SaveStore::Instance();
    store.SetInt("GlobalTime", 100);
    platform::Scene& s = OpenMap();
    auto* clock = core::GameTimer::Current();
    ASSERT_NE(clock, nullptr);
    auto* map = s.FindComponent<map::OnMapManager>();
    map->PauseOn();
    EXPECT_TRUE(s.Widget("PauseWindow")->shown);
    double before = clock->CurTime;
    // Two seconds of frames, none of which may reach the clock.
    for (int i = 0; i < 100; ++i) engine.Frame(0.02f);
    EXPECT_DOUBLE_EQ(clock->CurTime, before) << "shop and enemy timers must not run while paused";
    map->PauseOff();
    EXPECT_FLOAT_EQ(engine.time.timeScale, 1.f);
    EXPECT_FALSE(s.Widget("PauseWindow")->shown);
    for (int i = 0; i < 50; ++i) engine.Frame(0.02f);
    // Fifty frames of 0.02 make one second; the tolerance leaves room for one frame more or less.
    EXPECT_NEAR(clock->CurTime, before + 1.0, 0.03);
}

TEST_F(MapCampTest, GoingToTheBackgroundSavesTheClockAndPauses) {
    core::SaveStore::Instance().SetInt("GlobalTime", 10);
    platform::Scene& s = OpenMap();
    for (int i = 0; i < 150; ++i) engine.Frame(0.02f);  // three seconds of play
    engine.ApplicationPause(true);
    // 10 plus 150 frames of 0.02 is 13. The opening frame adds at most 0.02, which the whole
    // seconds in the store do not show.
    EXPECT_EQ(core::SaveStore::Instance().GetInt("GlobalTime"), 13);
    EXPECT_TRUE(s.Widget("PauseWindow")->shown);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 0.f);
}

TEST_F(MapCampTest, TheTogglesShowOneButtonOfEachPair) {
    platform::Scene& s = OpenMap();
    auto* map = s.FindComponent<map::OnMapManager>();
    EXPECT_TRUE(s.Widget("SoundBtn0")->shown);
    EXPECT_FALSE(s.Widget("SoundBtn1")->shown);
    map->ChangeSounds();
    // The choice is stored by the toggle itself, without waiting for a save.
    EXPECT_FALSE(core::SaveStore::Instance().GetBool("Sounds"));
    EXPECT_FALSE(s.Widget("SoundBtn0")->shown);
    EXPECT_TRUE(s.Widget("SoundBtn1")->shown);
}

}  // namespace

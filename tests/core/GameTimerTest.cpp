// The game clock: where it starts, how fast it runs at each battle speed, and what it writes back.
#include "core/GameTimer.h"

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace {

using core::GameTimer;
using core::SaveStore;
using platform::Engine;

class GameTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::SetMuted(true);
        store().ResetToDefaults();
    }
    void TearDown() override { store().ResetToDefaults(); }
    static SaveStore& store() { return SaveStore::Instance(); }

    /// Opens a scene holding one clock, as the map and the battle do.
    GameTimer& OpenClockScene() {
        engine.OpenScene("Clock", {{"objects", {{{"name", "Clock"}, {"components", {{{"type", "GameTimer"}}}}}}}});
        return *engine.scene()->FindComponent<GameTimer>();
    }
    /// Runs frames of 1/60 s of real time.
    void PlayFor(double realSeconds) {
        for (int i = 0, n = static_cast<int>(realSeconds * 60 + 0.5); i < n; ++i) engine.Frame(1.f / 60);
    }
    Engine engine;
};

TEST_F(GameTimerTest, StartsFromTheStoredWholeSecondsAndResumesThere) {
    GameTimer& fresh = OpenClockScene();
    EXPECT_EQ(fresh.CurTime, 0);

    PlayFor(125.7);
    GameTimer& played = *engine.scene()->FindComponent<GameTimer>();
    EXPECT_NEAR(played.CurTime, 125.7, 0.03);
    played.WriteBack();
    EXPECT_EQ(store().GetInt("GlobalTime"), 125);

    EXPECT_EQ(OpenClockScene().CurTime, 125);
}

TEST_F(GameTimerTest, CountsRealSecondsOfPlayWhateverTheBattleSpeed) {
    struct Case {
        const char* name;
        float engineScale;
        int clockScale;
        bool paused;
        double realSeconds, advance;
    };
    for (Case c : {Case{"map speed", 1, 1, false, 10, 10}, Case{"battle at speed 3", 3, 3, false, 10, 10},
                   Case{"battle at speed 2", 2, 2, false, 7.5, 7.5}, Case{"paused clock", 1, 1, true, 10, 0},
                   Case{"pause window (time stopped)", 0, 1, false, 10, 0},
                   Case{"a speed of 0 counts as 1", 1, 0, false, 4, 4}}) {
        SCOPED_TRACE(c.name);
        store().SetInt("GlobalTime", 40);
        GameTimer& clock = OpenClockScene();
        engine.time.timeScale = c.engineScale;
        clock.timeScale = c.clockScale;
        clock.Paused = c.paused;
        PlayFor(c.realSeconds);
        EXPECT_NEAR(clock.CurTime - 40, c.advance, 0.03);
        engine.time.timeScale = 1;
    }
}

TEST_F(GameTimerTest, KeepsCountingFractionsAfterHundredsOfHoursOfPlay) {
    // 300 hours: a float clock no longer adds a 0.02 s step at all by then.
    store().SetInt("GlobalTime", 300 * 3600);
    GameTimer& clock = OpenClockScene();
    PlayFor(10);
    EXPECT_NEAR(clock.CurTime, 300 * 3600 + 10.0, 0.03);
}

TEST_F(GameTimerTest, TheCurrentClockIsTheOpenScenesOwnAndNoneOnceItIsGone) {
    EXPECT_EQ(GameTimer::Current(), nullptr);  // no scene open
    GameTimer& first = OpenClockScene();
    EXPECT_EQ(GameTimer::Current(), &first);
    EXPECT_EQ(GameTimer::Current(), &first);  // asked again: still that one
    // A new scene, whose clock may even take the old one's place in memory.
    GameTimer& second = OpenClockScene();
    EXPECT_EQ(GameTimer::Current(), &second);
    EXPECT_EQ(&GameTimer::Current()->scene(), engine.scene());
    second.object().Destroy();
    engine.scene()->FlushDestroyed();
    EXPECT_EQ(GameTimer::Current(), nullptr);
    // A clock made later in the same scene is found.
    GameTimer& later = engine.scene()->CreateObject("Later").AddComponent<GameTimer>();
    EXPECT_EQ(GameTimer::Current(), &later);
}

}  // namespace

// The game's speed: the engine's game time and the scene's clock change together, and only the
// speeds the game can run at are taken.
#include "core/GameSpeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/GameTimer.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"

using core::GameSpeed;
using core::GameTimer;

TEST(GameSpeedTest, EngineAndClockChangeTogether) {
    platform::Log::SetMuted(true);
    core::SaveStore::Instance().ResetToDefaults();
    platform::Engine engine;
    engine.OpenScene("Clock", {{"objects", {{{"name", "Clock"}, {"components", {{{"type", "GameTimer"}}}}}}}});
    GameTimer& clock = *engine.scene()->FindComponent<GameTimer>();
    const struct {
        float set;
        float engine;
        int clock;  ///< the clock keeps its speed while the game stands still
    } steps[] = {
        {3, 3, 3},
        {0, 0, 3},
        {2, 2, 2},
        {-1, 0, 2},
        {std::numeric_limits<float>::quiet_NaN(), 0, 2},
        {1, 1, 1},
        {2.6f, 2.6f, 3},
        {0.2f, 0.2f, 1},  // a clock never counts by less than 1
    };
    for (const auto& s : steps) {
        GameSpeed::Set(s.set);
        EXPECT_FLOAT_EQ(engine.time.timeScale, s.engine) << "set " << s.set;
        EXPECT_FLOAT_EQ(GameSpeed::Get(), s.engine) << "set " << s.set;
        EXPECT_EQ(GameSpeed::Paused(), s.engine == 0) << "set " << s.set;
        EXPECT_EQ(clock.timeScale, s.clock) << "set " << s.set;
    }

    // At 3x the clock still counts real seconds.
    GameSpeed::Set(3);
    const double before = clock.CurTime;
    for (int i = 0; i < 60; ++i) engine.Frame(1.f / 60);
    EXPECT_NEAR(clock.CurTime - before, 1.0, 0.03);
    core::SaveStore::Instance().ResetToDefaults();
}

TEST(GameSpeedTest, WithoutAnEngineNothingRunsAndNothingBreaks) {
    ASSERT_FALSE(platform::Engine::Exists());
    GameSpeed::Set(2);
    EXPECT_FLOAT_EQ(GameSpeed::Get(), 1.f);
}

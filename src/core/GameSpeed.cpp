#include "core/GameSpeed.h"

#include <algorithm>
#include <cmath>

#include "core/GameTimer.h"
#include "platform/Engine.h"

namespace core {

void GameSpeed::Set(float scale) {
    if (!(scale > 0)) scale = 0;  // NaN too
    if (!platform::Engine::Exists()) return;
    platform::Engine::Get().time.timeScale = scale;
    // A frozen game runs no fixed steps, so the clock keeps the speed it counts by for the
    // moment the game runs again.
    if (scale > 0)
        if (GameTimer* clock = GameTimer::Current()) clock->timeScale = std::max(1, static_cast<int>(std::lround(scale)));
}

float GameSpeed::Get() { return platform::Engine::Exists() ? platform::Engine::Get().time.timeScale : 1.f; }

}  // namespace core

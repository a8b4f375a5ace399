#include "core/GameTimer.h"

#include <cmath>

#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Handle.h"

namespace core {

void GameTimer::Awake() {
    CurTime = SaveStore::Instance().GetInt("GlobalTime");
    RegisterOperation("WriteBack", [this] { WriteBack(); });
}

void GameTimer::FixedUpdate() {
    if (Paused) return;
    // The engine runs its fixed steps timeScale times as often when the game runs timeScale
    // times faster, so dividing makes the clock count real seconds. A speed below 1 is not one
    // the game sets; counting it as 1 keeps the clock finite.
    const int scale = timeScale < 1 ? 1 : timeScale;
    CurTime += static_cast<double>(platform::Time::kFixedDeltaTime) / scale;
}

void GameTimer::WriteBack() const {
    SaveStore::Instance().SetInt("GlobalTime", static_cast<int>(std::floor(CurTime)));
}

int GameTimer::NowSeconds() {
    const GameTimer* clock = Current();
    return clock ? static_cast<int>(std::trunc(clock->CurTime)) : 0;
}

GameTimer* GameTimer::Current() {
    // Asked for every frame (the hero's breath, the map's clock).
    static platform::Handle<GameTimer> kept;
    return platform::KeptInOpenScene(kept);
}

RPG_REGISTER_COMPONENT(GameTimer)

}  // namespace core

#include "map/RotateObj.h"

#include <cmath>

#include "platform/Engine.h"

namespace map {

void RotateObj::ReadConfig(const platform::Config& c) { c.Read("rotateSpeed", rotateSpeed); }

void RotateObj::Update() {
    float& r = object().local().rotation;
    // Kept within a turn, so a long spin does not lose precision.
    r = std::fmod(r + rotateSpeed * platform::Engine::Get().time.deltaTime, 360.f);
}

RPG_REGISTER_COMPONENT(RotateObj)

}  // namespace map

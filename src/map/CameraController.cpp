#include "map/CameraController.h"

#include <algorithm>
#include <cmath>

#include "map/OnMapManager.h"
#include "map/PlayerControllerMap.h"
#include "platform/Camera.h"
#include "platform/Engine.h"

namespace map {

void CameraController::Configure(const nlohmann::json& entry) { smooth = entry.value("smooth", smooth); }

void CameraController::LateUpdate() {
    auto* m = OnMapManager::Current();
    if (!m || !m->pc) return;
    platform::Vec2 p = object().position();
    if (OnPosition) {
        const platform::Vec2 target = m->pc->object().position();
        const float dt = platform::Engine::Get().time.deltaTime;
        const float k = smooth <= 0 ? 1.f : 1.f - std::exp(-smooth * dt);
        p = p + (target - p) * k;
    }
    // The view stays inside the world (centred when the world is smaller than the view).
    if (auto* cam = object().GetComponent<platform::Camera>()) {
        const platform::Vec2 half = cam->view().HalfExtents();
        auto clampAxis = [](float v, float lo, float hi, float h) {
            if (hi - lo <= 2 * h) return (lo + hi) / 2;
            return std::clamp(v, lo + h, hi - h);
        };
        p.x = clampAxis(p.x, m->CameraLimitX.x, m->CameraLimitX.y, half.x);
        p.y = clampAxis(p.y, m->CameraLimitY.x, m->CameraLimitY.y, half.y);
    }
    object().SetPosition(p);
}

RPG_REGISTER_COMPONENT(CameraController)

}  // namespace map

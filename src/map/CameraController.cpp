#include "map/CameraController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "map/OnMapManager.h"
#include "map/PlayerControllerMap.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace map {

void CameraController::ReadConfig(const platform::Config& c) {
    c.Read("MainCamera", MainCamera);
    c.Read("player", player);
    c.Read("target", target);
    c.Read("smooth", cameraSpeed);  // the older name of the same rate
    c.Read("cameraSpeed", cameraSpeed);
    c.Read("power", power);
    c.Read("duration", duration);
    c.Read("slowDownAmount", slowDownAmount);
    c.Read("zoom", zoom);
    initialDuration = duration;
}

void CameraController::Awake() {
    RegisterOperation("doShake", [this] { doShake(); });
}

void CameraController::doShake() {
    if (!placed_) rest_ = object().position();
    placed_ = true;
    shouldShake = true;
}

void CameraController::LateUpdate() {
    auto* m = OnMapManager::Current();
    if (!placed_) {
        rest_ = object().position();
        placed_ = true;
    }
    platform::Object* hero = scene().Find(player);
    if (!hero && m && m->pc) hero = &m->pc->object();
    const float dt = platform::Engine::Get().time.deltaTime;
    platform::Vec2 p = rest_;
    if (hero) {
        const platform::Vec2 hp = hero->position();
        CamDist = (hp - p).Length();
        if (!MainCamera) {
            p = hp;
        } else if (OnPosition) {
            platform::Object* t = target.empty() ? nullptr : scene().Find(target);
            const platform::Vec2 goal = t ? t->position() : hp;
            const float k = cameraSpeed <= 0 ? 1.f : 1.f - std::exp(-cameraSpeed * dt);
            p = p + (goal - p) * k;
            // Close enough to be the same pixel: settle exactly, so nothing creeps at rest.
            if ((goal - p).Length() < 0.01f) p = goal;
        }
    }
    auto* cam = object().GetComponent<platform::Camera>();
    if (cam && !MainCamera && zoom < 0) cam->size = -zoom;
    // The view stays inside the world (centred when the world is smaller than the view).
    if (cam && m) {
        const platform::Vec2 half = cam->view().HalfExtents();
        Size = half * 2;
        auto clampAxis = [](float v, float lo, float hi, float h) {
            if (hi - lo <= 2 * h) return (lo + hi) / 2;
            return std::clamp(v, lo + h, hi - h);
        };
        p.x = clampAxis(p.x, m->CameraLimitX.x, m->CameraLimitX.y, half.x);
        p.y = clampAxis(p.y, m->CameraLimitY.x, m->CameraLimitY.y, half.y);
    }
    rest_ = p;
    platform::Vec2 shown = p;
    if (shouldShake) {
        if (duration > 0) {
            const platform::Vec3 r = platform::Random::InsideUnitSphere();
            shown = p + platform::Vec2{r.x, r.y} * power;
            duration -= dt * slowDownAmount;
        } else {
            shouldShake = false;
            duration = initialDuration;
        }
    }
    object().SetPosition(shown);
}

RPG_REGISTER_COMPONENT(CameraController)

}  // namespace map

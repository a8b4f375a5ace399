/*
 * Steers a map camera once a frame, in LateUpdate: it picks a goal from the hero, the target
 * object or a set focus, moves the resting place to it or towards it, sets the zoom, clamps the
 * result to the bounds and adds the shake last. The resting place is carried between frames
 * without the shake, so the random offset never feeds back into the easing. FocusOn, KeepInside
 * and doShake only change state that LateUpdate then works from.
 */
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
#include "platform/ui/Binding.h"

namespace map {

void CameraController::ReadConfig(const platform::Config& c) {
    c.Read("MainCamera", MainCamera);
    c.Read("player", player);
    c.Read("target", target);
    c.Read("smooth", cameraSpeed);  // the older name of the same rate
    // Read after smooth, so cameraSpeed wins when a scene gives both.
    c.Read("cameraSpeed", cameraSpeed);
    c.Read("power", power);
    c.Read("duration", duration);
    c.Read("slowDownAmount", slowDownAmount);
    c.Read("zoom", zoom);
    // A shake uses duration up, so the full length is kept here to refill it.
    initialDuration = duration;
}

void CameraController::Awake() {
    RegisterOperation("doShake", [this] { doShake(); });
}

const platform::ui::WidgetTable* CameraController::widgetTable() const {
    static const auto table = platform::ui::WidgetTable::Of<CameraController>({
        {"slider", &CameraController::slider, platform::ui::kOptional},
    });
    return &table;
}

void CameraController::FocusOn(platform::Vec2 point) {
    focused_ = true;
    focus_ = point;
}

void CameraController::FocusOnPlayer() { focused_ = false; }

void CameraController::KeepInside(platform::Vec2 lo, platform::Vec2 hi) {
    bounded_ = true;
    lo_ = lo;
    hi_ = hi;
}

void CameraController::doShake() {
    // Before the first LateUpdate there is no resting place yet, so the present one is taken.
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
            p = focused_ ? focus_ : hp;
        } else if (OnPosition) {
            platform::Object* t = target.empty() ? nullptr : scene().Find(target);
            const platform::Vec2 goal = t ? t->position() : hp;
            // Share of the remaining way covered this frame: at speed 6 a 0.1 s frame gives 1 -
            // e^-0.6, about 0.45, and two 0.05 s frames together cover the same share.
            const float k = cameraSpeed <= 0 ? 1.f : 1.f - std::exp(-cameraSpeed * dt);
            p = p + (goal - p) * k;
            // Close enough to be the same pixel: settle exactly, so nothing creeps at rest.
            if ((goal - p).Length() < 0.01f) p = goal;
        }
    }
    auto* cam = object().GetComponent<platform::Camera>();
    if (!hero && !MainCamera && focused_) p = focus_;
    if (cam && !MainCamera) {
        const float z = slider ? slider->value : zoom;
        if (z < 0) cam->size = -z;
    }
    // The view stays inside the world, or the minimap's zone (centred when it is smaller than
    // the view).
    if (cam && (m || bounded_)) {
        const platform::Vec2 lo = bounded_ ? lo_ : platform::Vec2{m->CameraLimitX.x, m->CameraLimitY.x};
        const platform::Vec2 hi = bounded_ ? hi_ : platform::Vec2{m->CameraLimitX.y, m->CameraLimitY.y};
        const platform::Vec2 half = cam->view().HalfExtents();
        Size = half * 2;
        auto clampAxis = [](float v, float a, float b, float h) {
            // In a range 0..1000 with h 300, v stays within 300..700; in 0..400 the middle, 200,
            // is taken, since std::clamp needs a low bound no greater than the high one.
            if (b - a <= 2 * h) return (a + b) / 2;
            return std::clamp(v, a + h, b - h);
        };
        p.x = clampAxis(p.x, lo.x, hi.x, half.x);
        p.y = clampAxis(p.y, lo.y, hi.y, half.y);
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
            // Refilled on the frame that ends the shake, so the next doShake runs its full length.
            duration = initialDuration;
        }
    }
    object().SetPosition(shown);
}

RPG_REGISTER_COMPONENT(CameraController)

}  // namespace map

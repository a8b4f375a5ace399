/*
 * Maps between world and layout coordinates for an orthographic camera. View holds the maths: the
 * aspect gives the half extents, these give the scale, and both conversions use that scale. Camera
 * builds a fresh View from its object's position on each call, so nothing is cached that could go
 * stale.
 */
#include "platform/Camera.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/Config.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"

namespace platform {

float View::EffectiveAspect() const {
    if (aspect > 0) return aspect;
    if (viewport.h > 0 && viewport.w > 0) return viewport.w / viewport.h;
    return ui::Canvas::kWidth / ui::Canvas::kHeight;
}

Vec2 View::HalfExtents() const {
    // The floor keeps Scale from dividing by zero when size is 0 or negative.
    float h = std::max(size, 1e-4f);
    return {h * EffectiveAspect(), h};
}

Vec2 View::Scale() const {
    Vec2 half = HalfExtents();
    return {viewport.w / (2 * half.x), viewport.h / (2 * half.y)};
}

Vec2 View::WorldToScreen(Vec2 world) const {
    Vec2 k = Scale();
    // Screen y grows downwards, hence the minus below. With the default view centred on (0, 0),
    // the scale is 540 / 5.625 = 96, so world (1, 1) lands at (366, 384).
    return {viewport.x + viewport.w / 2 + (world.x - centre.x) * k.x,
            viewport.y + viewport.h / 2 - (world.y - centre.y) * k.y};
}

Vec2 View::ScreenToWorld(Vec2 screen) const {
    Vec2 k = Scale();
    // A viewport without width or height has zero scale and cannot be inverted.
    if (k.x == 0 || k.y == 0) return centre;
    return {centre.x + (screen.x - viewport.x - viewport.w / 2) / k.x,
            centre.y - (screen.y - viewport.y - viewport.h / 2) / k.y};
}

bool View::InView(Vec2 p, float radius) const {
    Vec2 half = HalfExtents();
    radius = std::max(0.f, radius);
    return std::fabs(p.x - centre.x) <= half.x + radius && std::fabs(p.y - centre.y) <= half.y + radius;
}

View Camera::view() const {
    View v;
    v.centre = object().position();
    v.size = size;
    v.aspect = aspect;
    v.viewport = viewport;
    return v;
}

Camera* Camera::Main(const Scene& scene) {
    Camera* first = nullptr;
    for (Camera* cam : scene.Cameras()) {
        if (!cam->ActiveAndEnabled() || cam->object().destroyed()) continue;
        // A usable camera marked main ends the search at once, even when an unmarked one came
        // earlier.
        if (cam->main) return cam;
        if (!first) first = cam;
    }
    return first;
}

void Camera::ReadConfig(const Config& c) {
    c.Read("size", size);
    // Checked even when the key is absent, so the value already held must be positive too.
    if (size <= 0) c.Fail("size", "expected a size > 0");
    c.Read("aspect", aspect);
    if (aspect < 0) c.Fail("aspect", "expected an aspect >= 0 (0 = from the viewport)");
    if (c.Has("viewport")) {
        const auto& v = c.Json("viewport");
        bool ok = v.is_array() && v.size() == 4 && std::all_of(v.begin(), v.end(), [](const auto& e) { return e.is_number(); });
        if (!ok) c.Fail("viewport", "expected [x, y, w, h], got " + v.dump());
        viewport = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
        if (!(viewport.w > 0 && viewport.h > 0)) c.Fail("viewport", "expected a width and height > 0");
    }
    c.Read("main", main);
    c.Read("background", background);
}


RPG_REGISTER_COMPONENT(Camera)

}  // namespace platform

/*
 * Switches off the sprites of an object and its descendants while no active camera sees a circle
 * around it. Start gathers the sprites and sizes the circle, and LateUpdate acts only when the
 * answer differs from `seen`.
 */
#include "map/OnBeameSc.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"

namespace map {

namespace {

void Gather(platform::Object& o, std::vector<platform::Sprite*>& out) {
    for (auto& c : o.components())
        if (auto* s = dynamic_cast<platform::Sprite*>(c.get())) out.push_back(s);
    for (auto& child : o.children()) Gather(*child, out);
}

}  // namespace

void OnBeameSc::ReadConfig(const platform::Config& c) {
    c.Read("margin", margin);
    if (margin < 0) c.Fail("margin", "expected 0 or more");
}

void OnBeameSc::Start() {
    SpritesInObject.clear();
    Gather(object(), SpritesInObject);
    owners_.clear();
    // Kept index for index with SpritesInObject: LateUpdate tests the owner before it touches the
    // sprite.
    for (platform::Sprite* s : SpritesInObject) owners_.emplace_back(&s->object());
    const platform::Vec2 at = object().position();
    radius_ = margin;
    for (const platform::Sprite* s : SpritesInObject) {
        const platform::Vec2 size = s->WorldSize();
        // Half the diagonal covers a sprite at any rotation: 30 by 40 at distance 100 with margin
        // 10 gives 100 + 25 + 10 = 135.
        radius_ = std::max(radius_, (s->object().position() - at).Length() + 0.5f * std::hypot(size.x, size.y) + margin);
    }
    seen = true;
}

void OnBeameSc::LateUpdate() {
    bool inView = false;
    const platform::Vec2 at = object().position();
    for (const platform::Camera* cam : scene().Cameras())
        if (cam->ActiveAndEnabled() && !cam->object().destroyed() && cam->InView(at, radius_)) {
            inView = true;
            break;
        }
    if (inView == seen) return;
    seen = inView;
    for (size_t i = 0; i < SpritesInObject.size(); ++i)
        if (owners_[i]) SpritesInObject[i]->SetEnabled(inView);
}

RPG_REGISTER_COMPONENT(OnBeameSc)

}  // namespace map

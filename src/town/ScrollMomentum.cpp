/*
 * Carries a scrolling grid on after the finger lets go. Start turns the configured paths into
 * glides, and Update passes the frame's time and the pointer state to Step. While the pointer is
 * held, Step only measures how fast the scroll moves; after the release it moves the scroll
 * itself. Both cases end by noting the scroll, so the next step measures new motion only.
 */
#include "town/ScrollMomentum.h"

#include <algorithm>
#include <cmath>

#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"

namespace town {

RPG_REGISTER_COMPONENT(ScrollMomentum)

void ScrollMomentum::ReadConfig(const platform::Config& c) {
    c.Read("lists", lists);
    c.Read("friction", friction);
    c.Read("minSpeed", minSpeed);
    // With zero friction the speed would not fade, and with a negative one it would grow.
    if (friction <= 0) c.Fail("friction", "must be above 0");
}

void ScrollMomentum::Start() {
    for (const std::string& path : lists) {
        platform::ui::Widget* w = scene().Widget(path);
        if (!w) {
            scene().Report(*this, "lists: no widget \"" + path + "\"");
            continue;
        }
        glides.push_back({w, w->scroll, 0, false});
    }
}

void ScrollMomentum::Update() {
    const auto& engine = platform::Engine::Get();
    // Unscaled time keeps the glide independent of the game's time scale.
    Step(engine.time.unscaledDeltaTime, engine.input.PointerHeld());
}

void ScrollMomentum::Step(float dt, bool held) {
    if (dt <= 0) return;
    for (Glide& g : glides) {
        platform::ui::Widget& list = *g.list;
        const float moved = list.scroll - g.last;
        if (held) {
            // While the finger drags, follow its speed (smoothed over a few frames).
            if (moved != 0) {
                g.dragging = true;
                // From rest, 10 units in 0.02 s measure 500 and give 200; a second such frame
                // gives 320.
                g.velocity = 0.6f * g.velocity + 0.4f * (moved / dt);
            } else if (g.dragging) {
                g.velocity *= 0.5f;  // a finger that stops stops the glide
            }
        } else {
            g.dragging = false;
            if (std::fabs(g.velocity) < minSpeed || !list.VisibleInTree()) {
                g.velocity = 0;
            } else {
                const float top = platform::ui::Canvas::MaxScroll(list);
                list.scroll = std::clamp(list.scroll + g.velocity * dt, 0.f, top);
                if (list.scroll <= 0 || list.scroll >= top) g.velocity = 0;  // met an end
                // The exponential makes the slowdown the same at any frame rate.
                g.velocity *= std::exp(-friction * dt);
            }
        }
        g.last = list.scroll;
    }
}

}  // namespace town

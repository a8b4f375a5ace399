/*
 * Fills the two drawable components from their scene settings and works out the geometry a
 * renderer asks them for: a sprite's size after scaling, and the pieces of a line after dashing.
 * Settings are read first and checked afterwards, so a bad value is reported under its own key.
 * The line's points do not come from the settings; code sets them.
 */
#include "platform/Sprite.h"

#include <cmath>
#include <set>
#include <stdexcept>

#include "platform/Config.h"

namespace platform {

// ---------------------------------------------------------------- Sprite

Sprite::Shape Sprite::ParseShape(const std::string& name) {
    if (name == "rect") return Shape::Rect;
    if (name == "circle") return Shape::Circle;
    if (name == "roundrect") return Shape::RoundRect;
    if (name == "ring") return Shape::Ring;
    throw std::invalid_argument("unknown shape \"" + name + "\" (circle, rect, roundrect, ring)");
}

// A mirrored object has a negative scale, so the absolute value is used: size 2x3 at scale -2
// gives 4x6.
Vec2 Sprite::WorldSize() const {
    float s = std::fabs(object().worldScale());
    return {size.x * s, size.y * s};
}

void Sprite::ReadConfig(const Config& c) {
    c.Read("picture", picture);
    if (c.Has("shape")) {
        std::string s;
        c.Read("shape", s);
        try {
            shape = ParseShape(s);
        } catch (const std::invalid_argument& e) {
            c.Fail("shape", e.what());
        }
    }
    c.Read("color", color);
    c.Read("size", size);
    if (size.x < 0 || size.y < 0) c.Fail("size", "expected sizes >= 0");
    c.Read("order", order);
    c.Read("flipX", flipX);
    c.Read("visible", visible);
    c.Read("outline", outline);
    c.Read("outlineWidth", outlineWidth);
    c.Read("radius", radius);
    c.Read("thickness", thickness);
    c.Read("emblem", emblem);
    c.Read("emblemPicture", emblemPicture);
    c.Read("emblemColor", emblemColor);
}


RPG_REGISTER_COMPONENT(Sprite)

// ---------------------------------------------------------------- Line

std::vector<std::vector<Vec2>> Line::Pieces() const {
    // Walks the polyline once, switching between dash and gap. Points (0,0) and (10,0) with dash 2
    // and gap 1.5 give the pieces 0-2, 3.5-5.5 and 7-9.
    std::vector<std::vector<Vec2>> out;
    if (points.size() < 2) return out;
    if (!dashed || dash <= 0) {
        out.push_back(points);
        return out;
    }
    const float g = std::max(0.f, gap);
    bool on = true;
    float left = dash;  // length left in the current dash or gap
    std::vector<Vec2> cur{points[0]};
    for (size_t i = 1; i < points.size(); ++i) {
        Vec2 a = points[i - 1], b = points[i];
        float len = (b - a).Length();
        float t = 0;
        // Since left never drops below zero, len is above zero whenever this loop divides by it,
        // even with repeated points.
        while (len - t > left) {
            t += left;
            Vec2 p = a + (b - a) * (t / len);
            if (on) {
                cur.push_back(p);
                out.push_back(std::move(cur));
                cur.clear();
            } else {
                cur = {p};
            }
            on = !on;
            left = on ? dash : g;
            if (left <= 0) {  // no gap: dashes join
                on = true;
                left = dash;
                cur = {p};
            }
        }
        // The unused length carries over the corner, and a dash in progress takes the corner as a
        // point so that it bends there.
        left -= len - t;
        if (on) cur.push_back(b);
    }
    if (on && cur.size() >= 2) out.push_back(std::move(cur));
    return out;
}

void Line::ReadConfig(const Config& c) {
    c.Read("width", width);
    c.Read("color", color);
    c.Read("order", order);
    c.Read("dashed", dashed);
    c.Read("dash", dash);
    c.Read("gap", gap);
    c.Read("visible", visible);
    if (width < 0) c.Fail("width", "expected a width >= 0");
    if (dash <= 0) c.Fail("dash", "expected a dash length > 0");
    if (gap < 0) c.Fail("gap", "expected a gap >= 0");
}


RPG_REGISTER_COMPONENT(Line)

}  // namespace platform

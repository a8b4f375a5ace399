#include "platform/Sprite.h"

#include <cmath>
#include <set>
#include <stdexcept>

namespace platform {

// ---------------------------------------------------------------- ConfigReader

ConfigReader::ConfigReader(const nlohmann::json& desc, std::initializer_list<const char*> keys) : desc_(desc) {
    if (!desc.is_object()) throw std::runtime_error("expected a JSON object, got " + desc.dump());
    std::set<std::string> known(keys.begin(), keys.end());
    known.insert({"type", "comment", "enabled"});
    for (const auto& item : desc.items())
        if (!known.count(item.key())) Fail(item.key().c_str(), "unknown key");
}

void ConfigReader::Fail(const char* key, const std::string& what) const {
    throw std::runtime_error(std::string("key '") + key + "': " + what);
}

void ConfigReader::Read(const char* key, float& out) const {
    if (!Has(key)) return;
    const auto& v = desc_.at(key);
    if (!v.is_number()) Fail(key, "expected a number, got " + v.dump());
    float f = v.get<float>();
    if (!std::isfinite(f)) Fail(key, "expected a finite number");
    out = f;
}

void ConfigReader::Read(const char* key, int& out) const {
    if (!Has(key)) return;
    const auto& v = desc_.at(key);
    if (!v.is_number_integer()) Fail(key, "expected a whole number, got " + v.dump());
    int64_t i = v.get<int64_t>();
    if (i < -1000000000LL || i > 1000000000LL) Fail(key, "out of range");
    out = static_cast<int>(i);
}

void ConfigReader::Read(const char* key, bool& out) const {
    if (!Has(key)) return;
    const auto& v = desc_.at(key);
    if (!v.is_boolean()) Fail(key, "expected true or false, got " + v.dump());
    out = v.get<bool>();
}

void ConfigReader::Read(const char* key, std::string& out) const {
    if (!Has(key)) return;
    const auto& v = desc_.at(key);
    if (!v.is_string()) Fail(key, "expected a string, got " + v.dump());
    out = v.get<std::string>();
}

void ConfigReader::Read(const char* key, Vec2& out) const {
    if (!Has(key)) return;
    const auto& v = desc_.at(key);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        Fail(key, "expected [x, y], got " + v.dump());
    Vec2 r{v[0].get<float>(), v[1].get<float>()};
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) Fail(key, "expected finite numbers");
    out = r;
}

void ConfigReader::Read(const char* key, ui::Color& out) const {
    if (!Has(key)) return;
    std::string s;
    Read(key, s);
    // FromHex falls back to white; a typo in a scene file should not silently turn white.
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    for (size_t i = 1; ok && i < s.size(); ++i) ok = isHex(s[i]);
    if (!ok) Fail(key, "expected \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
    out = ui::Color::FromHex(s);
}

// ---------------------------------------------------------------- Sprite

Sprite::Shape Sprite::ParseShape(const std::string& name) {
    if (name == "rect") return Shape::Rect;
    if (name == "circle") return Shape::Circle;
    if (name == "roundrect") return Shape::RoundRect;
    if (name == "ring") return Shape::Ring;
    throw std::invalid_argument("unknown shape \"" + name + "\" (circle, rect, roundrect, ring)");
}

Vec2 Sprite::WorldSize() const {
    float s = std::fabs(object().worldScale());
    return {size.x * s, size.y * s};
}

void Sprite::Configure(const nlohmann::json& desc) {
    ConfigReader r(desc, {"picture", "shape", "color", "size", "order", "flipX", "visible", "outline", "outlineWidth",
                          "radius", "thickness", "emblem", "emblemPicture", "emblemColor"});
    r.Read("picture", picture);
    if (r.Has("shape")) {
        std::string s;
        r.Read("shape", s);
        try {
            shape = ParseShape(s);
        } catch (const std::invalid_argument& e) {
            r.Fail("shape", e.what());
        }
    }
    r.Read("color", color);
    r.Read("size", size);
    if (size.x < 0 || size.y < 0) r.Fail("size", "expected sizes >= 0");
    r.Read("order", order);
    r.Read("flipX", flipX);
    r.Read("visible", visible);
    r.Read("outline", outline);
    r.Read("outlineWidth", outlineWidth);
    r.Read("radius", radius);
    r.Read("thickness", thickness);
    r.Read("emblem", emblem);
    r.Read("emblemPicture", emblemPicture);
    r.Read("emblemColor", emblemColor);
}


RPG_REGISTER_COMPONENT(Sprite)

// ---------------------------------------------------------------- Line

std::vector<std::vector<Vec2>> Line::Pieces() const {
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
        left -= len - t;
        if (on) cur.push_back(b);
    }
    if (on && cur.size() >= 2) out.push_back(std::move(cur));
    return out;
}

void Line::Configure(const nlohmann::json& desc) {
    ConfigReader r(desc, {"width", "color", "order", "dashed", "dash", "gap", "visible"});
    r.Read("width", width);
    r.Read("color", color);
    r.Read("order", order);
    r.Read("dashed", dashed);
    r.Read("dash", dash);
    r.Read("gap", gap);
    r.Read("visible", visible);
    if (width < 0) r.Fail("width", "expected a width >= 0");
    if (dash <= 0) r.Fail("dash", "expected a dash length > 0");
    if (gap < 0) r.Fail("gap", "expected a gap >= 0");
}


RPG_REGISTER_COMPONENT(Line)

}  // namespace platform

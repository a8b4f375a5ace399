#include "platform/Art.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace platform {

Pixels::Pixels(int width, int height, uint32_t fill)
    : w(std::max(0, width)), h(std::max(0, height)), rgba(static_cast<size_t>(w) * h, fill) {}

// ---------------------------------------------------------------- painter

namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

struct Col {
    float r = 1, g = 1, b = 1, a = 1;
};

Col Unpack(uint32_t c) {
    return {((c >> 24) & 255) / 255.f, ((c >> 16) & 255) / 255.f, ((c >> 8) & 255) / 255.f,
            (c & 255) / 255.f};
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f)); }

uint32_t Pack(Col c) { return Rgba(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)); }

uint32_t Hex(uint32_t rgb, uint8_t a = 255) {
    return Rgba(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), a);
}

/// Multiplies the colour's brightness (k > 1 lightens towards white, k < 1 darkens).
uint32_t Shade(uint32_t c, float k) {
    Col v = Unpack(c);
    if (k >= 1) {
        float t = k - 1;
        v.r += (1 - v.r) * t, v.g += (1 - v.g) * t, v.b += (1 - v.b) * t;
    } else {
        v.r *= k, v.g *= k, v.b *= k;
    }
    return Pack(v);
}

uint32_t WithAlpha(uint32_t c, uint8_t a) { return (c & 0xFFFFFF00u) | a; }

uint32_t Mix(uint32_t a, uint32_t b, float t) {
    Col x = Unpack(a), y = Unpack(b);
    t = Clamp01(t);
    return Pack({x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                 x.a + (y.a - x.a) * t});
}

uint32_t Hsv(float h, float s, float v) {
    h = std::fmod(h, 1.f) * 6.f;
    int i = static_cast<int>(h);
    float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    Col c;
    switch (i % 6) {
        case 0: c = {v, t, p}; break;
        case 1: c = {q, v, p}; break;
        case 2: c = {p, v, t}; break;
        case 3: c = {p, q, v}; break;
        case 4: c = {t, p, v}; break;
        default: c = {v, p, q}; break;
    }
    return Pack(c);
}

// A coordinate hash for texture patterns: the same picture every run, and it leaves the game's
// random sequence untouched.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
float Hash01(uint32_t x, uint32_t y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / float(0x1000000); }

uint32_t HashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char ch : s) h = (h ^ ch) * 16777619u;
    return h;
}

/// Smooth value noise in 0..1 that repeats every `period` lattice cells (seamless tiles).
float Noise(float x, float y, int period, uint32_t seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) {
        int wi = ((i % period) + period) % period, wj = ((j % period) + period) % period;
        return Hash01(wi, wj, seed);
    };
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

}  // namespace

void Painter::Blend(int x, int y, uint32_t color, float coverage) {
    if (x < 0 || y < 0 || x >= p_.w || y >= p_.h || coverage <= 0) return;
    uint32_t& dst = p_.rgba[static_cast<size_t>(y) * p_.w + x];
    Col s = Unpack(color), d = Unpack(dst);
    float sa = s.a * Clamp01(coverage);
    if (sa <= 0) return;
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
        dst = 0;
        return;
    }
    auto ch = [&](float sc, float dc) { return (sc * sa + dc * d.a * (1 - sa)) / oa; };
    dst = Pack({ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), oa});
}

void Painter::Fill(const Sdf& sdf, const Shade& shade, float soft) {
    soft = std::max(soft, 0.01f);
    for (int y = 0; y < p_.h; ++y)
        for (int x = 0; x < p_.w; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float d = sdf(px, py);
            if (d >= soft * 0.5f + 0.5f) continue;
            float t = Clamp01(0.5f - d / soft);
            if (soft > 1.01f) t = t * t * (3 - 2 * t);
            Blend(x, y, shade(px, py), t);
        }
}

void Painter::Fill(const Sdf& sdf, uint32_t color, float soft) {
    Fill(sdf, [color](float, float) { return color; }, soft);
}

float Painter::Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float Painter::RoundRect(float x, float y, float rx, float ry, float rw, float rh, float radius) {
    float hw = rw / 2, hh = rh / 2;
    radius = std::clamp(radius, 0.f, std::min(hw, hh));
    float qx = std::abs(x - (rx + hw)) - (hw - radius);
    float qy = std::abs(y - (ry + hh)) - (hh - radius);
    float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

float Painter::Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    if (rx <= 0 || ry <= 0) return 1e6f;
    float px = x - cx, py = y - cy;
    float k0 = std::hypot(px / rx, py / ry);
    float k1 = std::hypot(px / (rx * rx), py / (ry * ry));
    if (k1 <= 1e-6f) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
}

float Painter::Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
    float len2 = bax * bax + bay * bay;
    float h = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(pax - bax * h, pay - bay * h) - halfWidth;
}

float Painter::Polygon(float x, float y, const std::vector<float>& xy) {
    size_t n = xy.size() / 2;
    if (n < 3) return 1e6f;
    float d = (x - xy[0]) * (x - xy[0]) + (y - xy[1]) * (y - xy[1]);
    float s = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        float vix = xy[2 * i], viy = xy[2 * i + 1], vjx = xy[2 * j], vjy = xy[2 * j + 1];
        float ex = vjx - vix, ey = vjy - viy, wx = x - vix, wy = y - viy;
        float ee = ex * ex + ey * ey;
        float h = ee > 0 ? std::clamp((wx * ex + wy * ey) / ee, 0.f, 1.f) : 0.f;
        float bx = wx - ex * h, by = wy - ey * h;
        d = std::min(d, bx * bx + by * by);
        bool c1 = y >= viy, c2 = y < vjy, c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

Pixels RoundRectMask(int w, int h, float radius, float thickness, float blur) {
    Pixels px(w, h, Rgba(255, 255, 255, 0));
    Painter p(px);
    float inset = std::max(blur, 0.f);
    float rw = w - 2 * inset, rh = h - 2 * inset;
    auto outer = [=](float x, float y) { return Painter::RoundRect(x, y, inset, inset, rw, rh, radius); };
    if (thickness > 0)
        p.Fill([=](float x, float y) { float d = outer(x, y); return std::max(d, -d - thickness); },
               Rgba(255, 255, 255), std::max(1.f, blur));
    else
        p.Fill(outer, Rgba(255, 255, 255), std::max(1.f, blur));
    return px;
}

Pixels EllipseMask(int w, int h, float thickness) {
    Pixels px(w, h, Rgba(255, 255, 255, 0));
    Painter p(px);
    float rx = w / 2.f, ry = h / 2.f;
    auto sdf = [=](float x, float y) { return Painter::Ellipse(x, y, rx, ry, rx, ry); };
    if (thickness > 0)
        p.Fill([=](float x, float y) { float d = sdf(x, y); return std::max(d, -d - thickness); },
               Rgba(255, 255, 255));
    else
        p.Fill(sdf, Rgba(255, 255, 255));
    return px;
}

// ---------------------------------------------------------------- generated pictures

namespace {

using Sdf = Painter::Sdf;

/// A shape drawn in a 100x100 design space, scaled to the picture.
struct Part {
    std::function<float(float, float)> sdf;  // in design units
    uint32_t color;
};

/// Draws parts as a sticker: one dark outline around all of them, then each part with a soft
/// top-to-bottom shading. `box` is the design-space square mapped onto the picture.
void Sticker(Pixels& px, const std::vector<Part>& parts, float outline = 4.f, uint32_t outlineColor = Hex(0x2a2230)) {
    Painter p(px);
    float k = std::min(px.w, px.h) / 100.f;
    auto design = [k](const std::function<float(float, float)>& f) {
        return [k, f](float x, float y) { return f(x / k, y / k) * k; };
    };
    // Soft drop shadow under the whole sticker.
    p.Fill(
        [&](float x, float y) {
            float d = 1e6f;
            for (auto& part : parts) d = std::min(d, part.sdf(x / k, y / k - 3) * k);
            return d - outline * k + k;
        },
        Rgba(0, 0, 0, 70), 4 * k);
    p.Fill(
        [&](float x, float y) {
            float d = 1e6f;
            for (auto& part : parts) d = std::min(d, part.sdf(x / k, y / k) * k);
            return d - outline * k;
        },
        outlineColor);
    for (auto& part : parts) {
        uint32_t c = part.color;
        p.Fill(design(part.sdf), [c, &px](float, float y) { return Shade(c, 1.18f - 0.36f * (y / px.h)); });
    }
}

float Rot(float& x, float& y, float cx, float cy, float degrees) {
    float a = degrees * 3.14159265f / 180.f, c = std::cos(a), s = std::sin(a);
    float dx = x - cx, dy = y - cy;
    x = cx + dx * c - dy * s;
    y = cy + dx * s + dy * c;
    return 0;
}

// Emblem outlines in design units (100x100, centre 50,50); each returns the distance.
float SwordSdf(float x, float y) {
    Rot(x, y, 50, 50, -35);
    float blade = Painter::Polygon(x, y, {44, 68, 44, 20, 50, 8, 56, 20, 56, 68});
    float guard = Painter::RoundRect(x, y, 32, 66, 36, 8, 3);
    float grip = Painter::RoundRect(x, y, 46, 72, 8, 16, 2);
    float pommel = Painter::Circle(x, y, 50, 91, 6);
    return std::min({blade, guard, grip, pommel});
}
float ShieldSdf(float x, float y) {
    return Painter::Polygon(x, y, {20, 18, 50, 10, 80, 18, 78, 52, 68, 72, 50, 88, 32, 72, 22, 52});
}
float BowSdf(float x, float y) {
    float ring = std::abs(Painter::Circle(x, y, 30, 50, 36)) - 4;
    ring = std::max(ring, 30 - x);  // keep the right half: the bow's arc
    float string = Painter::Segment(x, y, 30, 14, 30, 86, 1.6f);
    float arrow = Painter::Segment(x, y, 22, 50, 80, 50, 2.5f);
    float head = Painter::Polygon(x, y, {78, 42, 92, 50, 78, 58});
    return std::min({ring, string, arrow, head});
}
float StaffSdf(float x, float y) {
    float pole = Painter::Segment(x, y, 30, 88, 62, 32, 4);
    float orb = Painter::Circle(x, y, 66, 26, 13);
    return std::min(pole, orb);
}
float StarSdf(float x, float y) {
    std::vector<float> pts;
    for (int i = 0; i < 10; ++i) {
        float a = -3.14159265f / 2 + i * 3.14159265f / 5;
        float r = (i % 2 == 0) ? 40.f : 17.f;
        pts.push_back(50 + r * std::cos(a));
        pts.push_back(53 + r * std::sin(a));
    }
    return Painter::Polygon(x, y, pts) - 1.5f;
}
float FlameSdf(float x, float y) {
    float body = Painter::Circle(x, y, 50, 62, 24);
    float tip = Painter::Polygon(x, y, {28, 56, 50, 8, 72, 56});
    return std::min(body, tip);
}
float CrossSdf(float x, float y) {
    return std::min(Painter::RoundRect(x, y, 38, 16, 24, 68, 5), Painter::RoundRect(x, y, 16, 38, 68, 24, 5));
}
float MoonSdf(float x, float y) {
    return std::max(Painter::Circle(x, y, 50, 50, 36), -Painter::Circle(x, y, 66, 40, 30));
}
float AxeSdf(float x, float y) {
    float handle = Painter::Segment(x, y, 34, 90, 60, 14, 4.5f);
    float blade = Painter::Polygon(x, y, {52, 20, 84, 10, 90, 40, 80, 54, 50, 40});
    return std::min(handle, blade);
}
float LeafSdf(float x, float y) {
    Rot(x, y, 50, 50, 40);
    float leaf = std::max(Painter::Circle(x, y, 30, 50, 34), Painter::Circle(x, y, 70, 50, 34));
    float stem = Painter::Segment(x, y, 50, 60, 50, 94, 3);
    return std::min(leaf, stem);
}
float DiamondSdf(float x, float y) { return Painter::Polygon(x, y, {50, 10, 82, 40, 50, 92, 18, 40}); }
float HeartSdf(float x, float y) {
    float l = Painter::Circle(x, y, 34, 38, 22), r = Painter::Circle(x, y, 66, 38, 22);
    float v = Painter::Polygon(x, y, {13, 44, 87, 44, 50, 88});
    return std::min({l, r, v}) - 1;
}

using EmblemFn = float (*)(float, float);
constexpr std::array<EmblemFn, 10> kEmblems = {SwordSdf, ShieldSdf, BowSdf, StaffSdf, StarSdf,
                                               FlameSdf, CrossSdf, MoonSdf, AxeSdf, LeafSdf};
constexpr std::array<uint32_t, 8> kClassColors = {0xd9534f, 0x3f7fd9, 0x4caf50, 0x9b59b6,
                                                  0xf0932b, 0x1abc9c, 0xe1b12c, 0xe84393};

/// Emblems by name, for pictures named "token_<emblem>_<colour index>".
EmblemFn EmblemNamed(const std::string& name) {
    static const std::map<std::string, EmblemFn> named = {
        {"sword", SwordSdf}, {"shield", ShieldSdf}, {"bow", BowSdf},     {"staff", StaffSdf},
        {"star", StarSdf},   {"flame", FlameSdf},   {"cross", CrossSdf}, {"moon", MoonSdf},
        {"axe", AxeSdf},     {"leaf", LeafSdf},     {"diamond", DiamondSdf}, {"heart", HeartSdf}};
    auto it = named.find(name);
    return it == named.end() ? nullptr : it->second;
}

/// A round token: an empty one for class 0, otherwise the emblem and colour given, or those
/// picked from the class number.
Pixels Token(int classId, EmblemFn emblem = nullptr, int colour = -1) {
    const int S = 128;
    Pixels px(S, S, 0);
    Painter p(px);
    if (colour < 0) colour = classId - 1;
    if (!emblem && classId > 0) emblem = kEmblems[(classId - 1) % kEmblems.size()];
    uint32_t base = !emblem ? Hex(0x9aa0a8) : Hex(kClassColors[static_cast<size_t>(colour) % kClassColors.size()]);
    uint32_t dark = Shade(base, 0.42f), light = Shade(base, 1.45f);
    const float cx = 64, cy = 60, r = 52;
    p.Fill([](float x, float y) { return Painter::Ellipse(x, y, 64, 112, 44, 11); }, Rgba(0, 0, 0, 80), 8);
    p.Fill([=](float x, float y) { return Painter::Circle(x, y, cx, cy, r); }, dark);
    p.Fill([=](float x, float y) { return Painter::Circle(x, y, cx, cy, r - 4); },
           [=](float x, float y) {
               float t = std::hypot(x - 46, y - 38) / 86.f;
               return Mix(light, Shade(base, 0.8f), t * 1.1f);
           });
    // A rim inside the edge gives the pawn its token look.
    p.Fill([=](float x, float y) { return std::abs(Painter::Circle(x, y, cx, cy, r - 11)) - 1.5f; },
           WithAlpha(dark, 110));
    if (emblem) {
        EmblemFn e = emblem;
        const float k = 0.56f, ox = cx - 50 * k, oy = cy - 50 * k;
        p.Fill([=](float x, float y) { return e((x - ox - 2) / k, (y - oy - 3) / k) * k; }, WithAlpha(dark, 150), 2);
        p.Fill([=](float x, float y) { return e((x - ox) / k, (y - oy) / k) * k; },
               [=](float, float y) { return Mix(Hex(0xfffaf0), Hex(0xf2dfc0), (y - 30) / 60); });
    } else {
        p.Fill([=](float x, float y) { return Painter::Circle(x, y, cx, cy, 10); }, WithAlpha(dark, 160));
    }
    p.Fill([](float x, float y) { return Painter::Ellipse(x, y, 48, 30, 22, 11); }, Rgba(255, 255, 255, 70), 8);
    return px;
}

int RarityOf(const std::string& s) {
    static const std::map<std::string, int> names = {
        {"common", 0}, {"uncommon", 1}, {"rare", 2}, {"epic", 3}, {"legendary", 4}};
    if (auto it = names.find(s); it != names.end()) return it->second;
    if (!s.empty() && std::all_of(s.begin(), s.end(), ::isdigit)) return std::min(4, std::atoi(s.c_str()));
    return 0;
}

constexpr std::array<uint32_t, 5> kRarityColors = {0xa3abb5, 0x5cc160, 0x4a90ff, 0xb065f5, 0xf5a623};

Pixels Frame(int rarity) {
    const int S = 128;
    Pixels px(S, S, 0);
    Painter p(px);
    uint32_t c = Hex(kRarityColors[std::clamp(rarity, 0, 4)]);
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 2, 2, 124, 124, 22); }, Shade(c, 0.35f));
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 5, 5, 118, 118, 19); },
           [c](float, float y) { return Shade(c, 1.1f - 0.25f * y / 128); });
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 13, 13, 102, 102, 12); }, Shade(c, 0.35f));
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 15, 15, 98, 98, 10); },
           [c](float x, float y) {
               float t = std::hypot(x - 64, y - 50) / 80;
               return Mix(Mix(Hex(0x3a4150), c, 0.22f), Hex(0x1e222b), t);
           });
    if (rarity >= 3)  // little gems in the corners of the precious frames
        for (float gx : {9.f, 119.f})
            for (float gy : {9.f, 119.f})
                p.Fill([=](float x, float y) { return Painter::Polygon(x, y, {gx, gy - 7, gx + 7, gy, gx, gy + 7, gx - 7, gy}); },
                       Hex(0xfff3c4));
    px.slice = 28;
    return px;
}

// Icons drawn as stickers in the 100x100 design space.
std::vector<Part> IconParts(const std::string& kind, uint32_t seed) {
    using P = Painter;
    if (kind == "sword") return {{SwordSdf, Hex(0xcfd8e3)}, {[](float x, float y) { Rot(x, y, 50, 50, -35); return std::min(P::RoundRect(x, y, 32, 66, 36, 8, 3), P::Circle(x, y, 50, 91, 6)); }, Hex(0xd4a53c)}};
    if (kind == "shield") return {{ShieldSdf, Hex(0x3f7fd9)}, {[](float x, float y) { return std::min(P::RoundRect(x, y, 46, 18, 8, 62, 2), P::RoundRect(x, y, 24, 36, 52, 8, 2)); }, Hex(0xe1b12c)}};
    if (kind == "potion") return {{[](float x, float y) { return std::min(P::Circle(x, y, 50, 62, 28), P::RoundRect(x, y, 40, 14, 20, 30, 3)); }, Hex(0xdfe8f0)},
                                  {[](float x, float y) { return std::max(P::Circle(x, y, 50, 62, 23), 52 - y); }, Hex(0xe84393)},
                                  {[](float x, float y) { return P::RoundRect(x, y, 37, 8, 26, 10, 3); }, Hex(0x9b6a3c)}};
    // A cut gem is broad and warm; a crystal (a rune) is a tall cold shard, so the two never
    // look alike side by side in a reward window.
    if (kind == "gem") return {{[](float x, float y) { return P::Polygon(x, y, {18, 40, 34, 20, 66, 20, 82, 40, 50, 82}); }, Hex(0xe0a030)},
                               {[](float x, float y) { return P::Polygon(x, y, {34, 40, 42, 26, 58, 26, 66, 40, 50, 66}); }, Hex(0xf7d77a)}};
    if (kind == "crystal") return {{[](float x, float y) { return P::Polygon(x, y, {30, 34, 42, 16, 58, 16, 70, 34, 50, 90}); }, Hex(0x57d1e8)},
                                                    {[](float x, float y) { return P::Polygon(x, y, {42, 34, 50, 18, 58, 34, 50, 80}); }, Hex(0xb8f1fa)}};
    if (kind == "key") return {{[](float x, float y) { return std::max(std::abs(P::Circle(x, y, 32, 40, 16)) - 6, -P::Circle(x, y, 32, 40, 0)); }, Hex(0xe1b12c)},
                               {[](float x, float y) { return std::min({P::RoundRect(x, y, 44, 36, 46, 9, 2), P::RoundRect(x, y, 72, 42, 7, 16, 1), P::RoundRect(x, y, 82, 42, 7, 12, 1)}); }, Hex(0xe1b12c)}};
    if (kind == "scroll") return {{[](float x, float y) { return P::RoundRect(x, y, 24, 22, 52, 58, 3); }, Hex(0xf2e2bd)},
                                  {[](float x, float y) { return std::min(P::RoundRect(x, y, 18, 14, 64, 12, 6), P::RoundRect(x, y, 18, 76, 64, 12, 6)); }, Hex(0xc9a26b)},
                                  {[](float x, float y) { return std::min({P::Segment(x, y, 34, 38, 66, 38, 1.8f), P::Segment(x, y, 34, 50, 66, 50, 1.8f), P::Segment(x, y, 34, 62, 56, 62, 1.8f)}); }, Hex(0x8a6b48)}};
    if (kind == "bag") return {{[](float x, float y) { return std::min(P::Circle(x, y, 50, 62, 30), P::Polygon(x, y, {34, 40, 40, 22, 60, 22, 66, 40})); }, Hex(0xb07d48)},
                               {[](float x, float y) { return P::RoundRect(x, y, 34, 30, 32, 7, 3); }, Hex(0x7a5230)}};
    if (kind == "chest") return {{[](float x, float y) { return P::RoundRect(x, y, 14, 28, 72, 56, 8); }, Hex(0xa0652f)},
                                 {[](float x, float y) { return std::min(P::RoundRect(x, y, 14, 44, 72, 7, 1), std::min(P::RoundRect(x, y, 24, 28, 8, 56, 1), P::RoundRect(x, y, 68, 28, 8, 56, 1))); }, Hex(0xe1b12c)},
                                 {[](float x, float y) { return P::RoundRect(x, y, 43, 42, 14, 18, 3); }, Hex(0xf5d76e)}};
    if (kind == "coin") return {{[](float x, float y) { return P::Circle(x, y, 50, 50, 38); }, Hex(0xf1c232)},
                                {[](float x, float y) { return std::abs(P::Circle(x, y, 50, 50, 28)) - 2.5f; }, Hex(0xc8961e)},
                                {[](float x, float y) { return P::RoundRect(x, y, 44, 34, 12, 32, 4); }, Hex(0xfbe38e)}};
    if (kind == "star") return {{StarSdf, Hex(0xf7d038)}};
    if (kind == "heart") return {{HeartSdf, Hex(0xe0384b)}, {[](float x, float y) { return P::Ellipse(x, y, 33, 34, 8, 5); }, Hex(0xff9aa5)}};
    if (kind == "mana") return {{[](float x, float y) { return std::min(P::Circle(x, y, 50, 60, 28), P::Polygon(x, y, {24, 54, 50, 10, 76, 54})); }, Hex(0x3f7fd9)},
                                {[](float x, float y) { return P::Ellipse(x, y, 40, 54, 7, 10); }, Hex(0xa9d0ff)}};
    if (kind == "hammer") return {{[](float x, float y) { return P::Segment(x, y, 50, 40, 50, 90, 5); }, Hex(0x9b6a3c)},
                                  {[](float x, float y) { return P::RoundRect(x, y, 22, 16, 56, 26, 5); }, Hex(0x9aa4b0)}};
    if (kind == "bow") return {{BowSdf, Hex(0xb07d48)}};
    if (kind == "staff") return {{[](float x, float y) { return P::Segment(x, y, 30, 88, 62, 32, 4); }, Hex(0x9b6a3c)}, {[](float x, float y) { return P::Circle(x, y, 66, 26, 13); }, Hex(0x9b59b6)}};
    if (kind == "ring") return {{[](float x, float y) { return std::abs(P::Circle(x, y, 50, 60, 24)) - 6; }, Hex(0xe1b12c)}, {[](float x, float y) { return DiamondSdf((x - 50) * 2.4f + 50, (y - 26) * 2.4f + 50) / 2.4f; }, Hex(0x57d1e8)}};
    if (kind == "helmet") return {{[](float x, float y) { return std::max(P::Circle(x, y, 50, 56, 34), y - 66); }, Hex(0xa8b2bf)}, {[](float x, float y) { return P::RoundRect(x, y, 14, 62, 72, 12, 4); }, Hex(0x7d8794)}};
    if (kind == "boots") return {{[](float x, float y) { return std::min(P::RoundRect(x, y, 30, 14, 26, 62, 6), P::RoundRect(x, y, 30, 58, 48, 26, 10)); }, Hex(0x8a5a33)}};
    if (kind == "armor") return {{[](float x, float y) { return P::Polygon(x, y, {22, 24, 40, 14, 60, 14, 78, 24, 72, 50, 70, 86, 30, 86, 28, 50}); }, Hex(0xa8b2bf)}, {[](float x, float y) { return P::Segment(x, y, 50, 22, 50, 80, 2.5f); }, Hex(0x7d8794)}};
    if (kind == "apple" || kind == "food") return {{[](float x, float y) { return std::min(P::Circle(x, y, 40, 58, 26), P::Circle(x, y, 60, 58, 26)); }, Hex(0xe0443b)}, {[](float x, float y) { return LeafSdf((x - 60) / 0.35f + 50, (y - 26) / 0.35f + 50) * 0.35f; }, Hex(0x4caf50)}};
    if (kind == "herb") return {{[](float x, float y) { return LeafSdf(x, y); }, Hex(0x4caf50)}};
    if (kind == "ore") return {{[](float x, float y) { return P::Polygon(x, y, {16, 70, 28, 36, 52, 22, 78, 34, 86, 68, 60, 84, 30, 84}); }, Hex(0x7d7f86)},
                               {[](float x, float y) { return std::min(P::Circle(x, y, 40, 50, 7), P::Circle(x, y, 62, 62, 6)); }, Hex(0xf1c232)}};
    if (kind == "wood") return {{[](float x, float y) { return P::Segment(x, y, 20, 64, 80, 36, 13); }, Hex(0xa0652f)}, {[](float x, float y) { return P::Circle(x, y, 80, 36, 9); }, Hex(0xe2bf8a)}};
    if (kind == "map") return {{[](float x, float y) { return P::Polygon(x, y, {14, 24, 38, 16, 62, 24, 86, 16, 86, 78, 62, 86, 38, 78, 14, 86}); }, Hex(0xf2e2bd)},
                               {[](float x, float y) { return std::min(P::Segment(x, y, 30, 66, 46, 46, 2), P::Segment(x, y, 46, 46, 66, 40, 2)); }, Hex(0xd9534f)}};
    if (kind == "gear" || kind == "settings") return {{[](float x, float y) {
        float a = std::atan2(y - 50, x - 50), r = std::hypot(x - 50, y - 50);
        float teeth = 32 + 7 * Clamp01(std::cos(a * 8) * 3);
        return std::max(r - teeth, 14 - r);
    }, Hex(0xa8b2bf)}};
    if (kind == "close") return {{[](float x, float y) { return std::min(P::Segment(x, y, 26, 26, 74, 74, 8), P::Segment(x, y, 74, 26, 26, 74, 8)); }, Hex(0xe0443b)}};
    if (kind == "back") return {{[](float x, float y) { return std::min(P::Segment(x, y, 28, 50, 78, 50, 8), std::min(P::Segment(x, y, 28, 50, 50, 28, 8), P::Segment(x, y, 28, 50, 50, 72, 8))); }, Hex(0xf0f0f0)}};
    if (kind == "plus") return {{CrossSdf, Hex(0x5cc160)}};
    if (kind == "lock") return {{[](float x, float y) { return std::max(std::abs(P::Circle(x, y, 50, 40, 18)) - 5, y - 44); }, Hex(0xa8b2bf)}, {[](float x, float y) { return P::RoundRect(x, y, 24, 42, 52, 42, 6); }, Hex(0xe1b12c)}};
    if (kind == "quest") return {{[](float x, float y) { return std::min(P::RoundRect(x, y, 41, 12, 18, 52, 8), P::Circle(x, y, 50, 80, 9)); }, Hex(0xf7d038)}};
    if (kind == "battle") return {{SwordSdf, Hex(0xcfd8e3)}, {[](float x, float y) { return SwordSdf(100 - x, y); }, Hex(0xcfd8e3)}};
    // Unknown kinds still get a readable, distinct icon: a tinted emblem on a gem.
    uint32_t c = Hsv((seed % 360) / 360.f, 0.55f, 0.9f);
    EmblemFn e = kEmblems[seed % kEmblems.size()];
    return {{[](float x, float y) { return P::RoundRect(x, y, 12, 12, 76, 76, 18); }, c},
            {[e](float x, float y) { return e((x - 50) / 0.6f + 50, (y - 50) / 0.6f + 50) * 0.6f; }, Hex(0xfffaf0)}};
}


Pixels IconPicture(const std::string& kind, int size) {
    Pixels px(size, size, 0);
    Sticker(px, IconParts(kind, HashName(kind)));
    return px;
}

// ---- tiles: 64x64, seamless when repeated

constexpr int kTile = 64;

void TileGround(Pixels& px, uint32_t base, float amp, uint32_t seed) {
    for (int y = 0; y < px.h; ++y)
        for (int x = 0; x < px.w; ++x) {
            float n = Noise(x / 8.f, y / 8.f, 8, seed) * 0.65f + Noise(x / 4.f, y / 4.f, 16, seed + 7) * 0.35f;
            px.rgba[y * px.w + x] = Shade(base, 1 + (n - 0.5f) * amp);
        }
}

/// Repeats a feature across the tile's edges so that neighbouring tiles join without seams.
Sdf Wrapped(std::function<float(float, float)> f) {
    return [f](float x, float y) {
        float d = 1e6f;
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy) d = std::min(d, f(x + ox * kTile, y + oy * kTile));
        return d;
    };
}

/// Places `count` features at hashed spots; `draw` gets the spot and a 0..1 variant.
void Scatter(int count, uint32_t seed, const std::function<void(float, float, float)>& draw) {
    for (int i = 0; i < count; ++i)
        draw(Hash01(i, 1, seed) * kTile, Hash01(i, 2, seed) * kTile, Hash01(i, 3, seed));
}

Pixels Tile(const std::string& kind) {
    Pixels px(kTile, kTile, 0);
    Painter p(px);
    uint32_t seed = HashName(kind);
    if (kind == "grass" || kind == "forest") {
        TileGround(px, kind == "grass" ? Hex(0x62ad4f) : Hex(0x4e963f), 0.22f, seed);
        Scatter(kind == "grass" ? 10 : 5, seed, [&](float x, float y, float v) {
            uint32_t c = v < 0.6f ? Hex(0x4a8f3c) : Hex(0x80c76a);
            p.Fill(Wrapped([=](float px_, float py_) {
                       return std::min({Painter::Segment(px_, py_, x, y, x - 2.5f, y - 5, 0.7f),
                                        Painter::Segment(px_, py_, x, y, x, y - 6.5f, 0.7f),
                                        Painter::Segment(px_, py_, x, y, x + 2.5f, y - 5, 0.7f)});
                   }),
                   c);
        });
        if (kind == "forest") {
            // Crowns cross the tile's edges (wrapped), so a patch of forest reads as one wood.
            const std::array<std::pair<float, float>, 6> trees{{{10, 8}, {42, 4}, {26, 28}, {58, 30}, {10, 48}, {42, 52}}};
            for (const auto& tree : trees) {
                // Plain locals: lambdas cannot capture structured bindings in every compiler.
                const float tx = tree.first, ty = tree.second;
                p.Fill(Wrapped([=](float x, float y) { return Painter::Ellipse(x, y, tx + 2, ty + 11, 10, 4); }), Rgba(0, 0, 0, 60), 3);
                p.Fill(Wrapped([=](float x, float y) { return Painter::RoundRect(x, y, tx - 2, ty + 3, 4, 9, 1); }), Hex(0x6b4a2b));
                p.Fill(Wrapped([=](float x, float y) { return Painter::Circle(x, y, tx, ty, 11.5f); }), Hex(0x24552a));
                p.Fill(Wrapped([=](float x, float y) { return Painter::Circle(x, y, tx, ty, 10); }),
                       [=](float x, float y) {
                           float dx = std::remainder(x - tx + 4, float(kTile)), dy = std::remainder(y - ty + 4, float(kTile));
                           return Mix(Hex(0x62b457), Hex(0x2f6e34), std::hypot(dx, dy) / 15);
                       });
            }
        }
    } else if (kind == "water") {
        TileGround(px, Hex(0x3d86d6), 0.25f, seed);
        Scatter(6, seed, [&](float x, float y, float) {
            p.Fill(Wrapped([=](float px_, float py_) {
                       return std::min(Painter::Segment(px_, py_, x - 6, y, x - 2, y - 2, 0.8f),
                                       Painter::Segment(px_, py_, x - 2, y - 2, x + 3, y, 0.8f));
                   }),
                   Rgba(200, 230, 255, 150));
        });
    } else if (kind == "sand") {
        TileGround(px, Hex(0xe3c98f), 0.14f, seed);
        Scatter(26, seed, [&](float x, float y, float v) {
            p.Fill(Wrapped([=](float a, float b) { return Painter::Circle(a, b, x, y, 0.9f); }),
                   v < 0.5f ? Hex(0xc4a56a) : Hex(0xf6e7bd));
        });
    } else if (kind == "road") {
        TileGround(px, Hex(0xc29f6e), 0.16f, seed);
        Scatter(12, seed, [&](float x, float y, float v) {
            p.Fill(Wrapped([=](float a, float b) { return Painter::Ellipse(a, b, x, y, 2.2f + v, 1.5f); }),
                   v < 0.5f ? Hex(0xa2845a) : Hex(0xdcc199));
        });
    } else if (kind == "mountain") {
        TileGround(px, Hex(0x8f8576), 0.2f, seed);
        std::vector<float> peak = {4, 60, 31, 8, 60, 60};
        p.Fill([&](float x, float y) { return Painter::Polygon(x, y, peak) - 1.5f; }, Hex(0x4a443b));
        p.Fill([&](float x, float y) { return Painter::Polygon(x, y, peak); }, Hex(0x6f6657));
        p.Fill([](float x, float y) { return Painter::Polygon(x, y, {4, 60, 31, 8, 28, 60}); }, Hex(0xa59a88));
        p.Fill([](float x, float y) { return Painter::Polygon(x, y, {21.5f, 26, 31, 8, 40, 25, 35, 22, 31, 27, 26, 22}); },
               Hex(0xf4f7fa));
    } else if (kind == "snow") {
        TileGround(px, Hex(0xe9f0f5), 0.1f, seed);
        Scatter(10, seed, [&](float x, float y, float) {
            p.Fill(Wrapped([=](float a, float b) { return Painter::Circle(a, b, x, y, 0.8f); }), Hex(0xffffff));
        });
    } else if (kind == "stone" || kind == "wall") {
        TileGround(px, Hex(0x8d939b), 0.18f, seed);
        // Staggered blocks; mortar lines fall on the tile edges so rows continue across tiles.
        for (int row = 0; row < 4; ++row)
            for (int col = -1; col < 3; ++col) {
                float bx = col * 32.f + (row % 2) * 16.f, by = row * 16.f;
                p.Fill([=](float x, float y) { return Painter::RoundRect(x, y, bx + 1, by + 1, 30, 14, 2.5f); },
                       [=](float, float y) { return Shade(Hex(0xa3a9b1), 1.1f - 0.2f * (y - by) / 16); });
            }
    } else if (kind == "bridge" || kind == "floor") {
        TileGround(px, Hex(0x6b4a2b), 0.1f, seed);
        for (int i = 0; i < 4; ++i) {
            float by = i * 16.f;
            p.Fill([=](float x, float y) { return Painter::RoundRect(x, y, -2, by + 1, kTile + 4, 14, 2); },
                   [=](float x, float) { return Shade(Hex(0xa8763f), 0.92f + 0.16f * Noise(x / 6, by, 11, seed)); });
        }
    } else if (kind == "fog") {
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                float n = Noise(x / 10.f, y / 10.f, 6, seed);
                px.rgba[y * kTile + x] = Rgba(28, 32, 44, static_cast<uint8_t>(215 + 35 * n));
            }
    } else {
        TileGround(px, Hsv((seed % 360) / 360.f, 0.35f, 0.75f), 0.2f, seed);
    }
    return px;
}

Pixels Logo() {
    Pixels px(512, 256, 0);
    Painter p(px);
    // The ribbon behind the crest.
    std::vector<float> band = {70, 170, 442, 170, 452, 216, 60, 216};
    p.Fill([](float x, float y) { return Painter::Polygon(x, y, {20, 180, 78, 180, 78, 226, 20, 226, 38, 203}); }, Hex(0x9e3430));
    p.Fill([](float x, float y) { return Painter::Polygon(x, y, {492, 180, 434, 180, 434, 226, 492, 226, 474, 203}); }, Hex(0x9e3430));
    p.Fill([&](float x, float y) { return Painter::Polygon(x, y, band) - 4; }, Hex(0x2a2230));
    p.Fill([&](float x, float y) { return Painter::Polygon(x, y, band); },
           [](float, float y) { return Mix(Hex(0xe0605a), Hex(0xb8403b), (y - 170) / 46); });
    Pixels crest(256, 256, 0);
    // Two swords crossed behind a shield, a star above.
    auto sword = [](float x, float y) { return SwordSdf((x - 50) / 1.1f + 50, (y - 50) / 1.1f + 50) * 1.1f; };
    auto mirrored = [sword](float x, float y) { return sword(100 - x, y); };
    auto shield = [](float x, float y) { return ShieldSdf((x - 50) / 0.6f + 50, (y - 56) / 0.6f + 50) * 0.6f; };
    auto cross = [](float x, float y) {
        return std::min(Painter::RoundRect(x, y, 47, 38, 6, 34, 2), Painter::RoundRect(x, y, 37, 48, 26, 6, 2));
    };
    auto star = [](float x, float y) { return StarSdf((x - 50) / 0.2f + 50, (y - 14) / 0.2f + 50) * 0.2f; };
    Sticker(crest, {{sword, Hex(0xcfd8e3)}, {mirrored, Hex(0xcfd8e3)}, {shield, Hex(0x3f7fd9)}, {cross, Hex(0xf1c232)}, {star, Hex(0xf7d038)}}, 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint32_t c = crest.At(x, y);
            p.Blend(x + 128, y - 20, c | 0xFF, (c & 255) / 255.f);
        }
    return px;
}

/// Light grey pictures meant to be tinted by the widget colour and drawn 9-sliced.
Pixels Button() {
    Pixels px(96, 96, 0);
    Painter p(px);
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 2, 6, 92, 88, 24); }, Hex(0x8a8a8a));
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 2, 2, 92, 86, 24); },
           [](float, float y) { return Mix(Hex(0xffffff), Hex(0xd6d6d6), (y - 2) / 86); });
    p.Fill([](float x, float y) { return std::abs(Painter::RoundRect(x, y, 2, 2, 92, 86, 24) + 1) - 1; }, Rgba(255, 255, 255, 140));
    px.slice = 30;
    return px;
}

Pixels Panel() {
    Pixels px(96, 96, 0);
    Painter p(px);
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 1, 1, 94, 94, 22); }, Hex(0x9c9c9c));
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 4, 4, 88, 88, 19); },
           [](float, float y) { return Mix(Hex(0xffffff), Hex(0xececec), y / 96); });
    p.Fill([](float x, float y) { return std::abs(Painter::RoundRect(x, y, 10, 10, 76, 76, 13)) - 0.8f; }, Rgba(0, 0, 0, 30));
    px.slice = 30;
    return px;
}

Pixels Placeholder(const std::string& name) {
    uint32_t h = HashName(name);
    Pixels px(64, 64, 0);
    Painter p(px);
    uint32_t c = Hsv((h % 360) / 360.f, 0.45f, 0.85f);
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 2, 2, 60, 60, 12); }, Shade(c, 0.5f));
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 4, 4, 56, 56, 10); },
           [c](float x, float y) { return ((int(x + y) / 8) % 2) ? Shade(c, 1.08f) : c; });
    p.Fill([](float x, float y) { return Painter::Circle(x, y, 32, 32, 12); }, Rgba(255, 255, 255, 150));
    return px;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

/// Only plain names may become file names: no folders, no way out of the art folder.
bool SafeFileName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.find("..") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
}

struct ArtCache {
    std::map<std::string, Pixels> pictures;
    std::string folder;        // set by SetArtFolder ("" = follow the engine)
    std::string cachedFolder;  // the folder the cached pictures came from
    uint64_t generation = 1;
};
ArtCache& Cache() {
    static ArtCache c;
    return c;
}

}  // namespace

Pixels Art::Generate(const std::string& name) {
    if (StartsWith(name, "pawn_")) return Token(std::atoi(name.c_str() + 5));
    if (StartsWith(name, "token_")) {
        // token_<emblem>_<colour index>[_front]
        std::string rest = name.substr(6);
        auto cut = rest.find('_');
        EmblemFn e = EmblemNamed(rest.substr(0, cut));
        int colour = cut == std::string::npos ? 0 : std::atoi(rest.c_str() + cut + 1);
        if (e) return Token(1, e, std::max(0, colour));
    }
    if (StartsWith(name, "frame_")) return Frame(RarityOf(name.substr(6)));
    if (StartsWith(name, "icon_")) return IconPicture(name.substr(5), 96);
    if (StartsWith(name, "tile_")) return Tile(name.substr(5));
    if (name == "coin" || name == "crystal" || name == "heart" || name == "mana") return IconPicture(name, 64);
    if (name == "logo") return Logo();
    if (name == "button") return Button();
    if (name == "panel") return Panel();
    return Placeholder(name);
}

void Art::SetArtFolder(const std::string& folder) {
    Cache().folder = folder;
}

std::string Art::ArtFolder() {
    const auto& c = Cache();
    if (!c.folder.empty()) return c.folder;
    std::string data = (Engine::Exists() && !Engine::Get().dataDir.empty()) ? Engine::Get().dataDir : RPG_DEFAULT_DATA_DIR;
    return data + "/art";
}

void Art::ClearCache() {
    Cache().pictures.clear();
    ++Cache().generation;
}

uint64_t Art::Generation() { return Cache().generation; }

const Pixels& Art::Get(const std::string& name) {
    auto& c = Cache();
    std::string folder = ArtFolder();
    if (folder != c.cachedFolder) {
        ClearCache();
        c.cachedFolder = folder;
    }
    if (auto it = c.pictures.find(name); it != c.pictures.end()) return it->second;
    Pixels px;
    if (SafeFileName(name)) {
        std::string path = folder + "/" + name + ".png";
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) px = LoadPng(path);
    }
    if (px.empty()) px = Generate(name);
    return c.pictures.emplace(name, std::move(px)).first->second;
}

Pixels Art::LoadPng(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Log::Write("Art: cannot read " + path + ": " + IMG_GetError());
        return {};
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        Log::Write("Art: cannot convert " + path + ": " + SDL_GetError());
        return {};
    }
    Pixels px(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch);
        std::copy(row, row + rgba->w, px.rgba.begin() + static_cast<ptrdiff_t>(y) * px.w);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return px;
}

bool Art::SavePng(const Pixels& pixels, const std::string& path) {
    if (pixels.empty()) return false;
    std::vector<uint32_t> copy = pixels.rgba;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), pixels.w, pixels.h, 32, pixels.w * 4,
                                                        SDL_PIXELFORMAT_RGBA8888);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Log::Write("Art: cannot write " + path + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace platform

/*
 * Draws the game's pictures in code: GameArt::Draw picks a builder by the picture's name, for
 * tokens, card frames, sticker icons, map tiles or the logo. Shapes are distance functions,
 * negative inside, which are joined with min, intersected with max and widened by subtracting a
 * number. Later fills cover earlier ones, so the order of calls is the layering. Seeds come from
 * the name, not from a running random state. Frames also consult the Catalogues, but only when
 * these are loaded already, so a frame can look different before and after loading. A constant at
 * the end registers Draw at start-up.
 */
#include "core/GameArt.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>

#include "core/Catalogues.h"

namespace core {

using platform::Painter;
using platform::Pixels;
using platform::Rgba;
using namespace platform::paint;

namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

using Sdf = Painter::Sdf;

/// A shape drawn in a 100x100 design space, scaled to the picture.
struct Part {
    // Negative inside the shape, positive outside.
    std::function<float(float, float)> sdf;  // in design units
    uint32_t color;
};

/// Draws parts as a sticker: one dark outline around all of them, then each part with a soft
/// top-to-bottom shading. `box` is the design-space square mapped onto the picture.
void Sticker(Pixels& px, const std::vector<Part>& parts, float outline = 4.f, uint32_t outlineColor = Hex(0x2a2230)) {
    Painter p(px);
    // Pixels per design unit: a 96-pixel icon gives 0.96. The smaller side decides, so the design
    // square fits into the picture.
    float k = std::min(px.w, px.h) / 100.f;
    auto design = [k](const std::function<float(float, float)>& f) {
        // The sample point is divided by the scale and the result multiplied by it, so the
        // distance comes back in pixels and edges stay equally sharp at each size. Both values are
        // captured by copy because the returned function outlives this call's parameters.
        return [k, f](float x, float y) { return f(x / k, y / k) * k; };
    };
    // Soft drop shadow under the whole sticker.
    p.Fill(
        [&](float x, float y) {
            // Starts far outside every shape, so that the first part replaces it. Sampling 3 units
            // higher moves the shadow 3 units down, and with the default outline it is grown by 4
            // - 1 = 3 units.
            float d = 1e6f;
            for (auto& part : parts) d = std::min(d, part.sdf(x / k, y / k - 3) * k);
            return d - outline * k + k;
        },
        Rgba(0, 0, 0, 70), 4 * k);
    p.Fill(
        [&](float x, float y) {
            // The outline is taken around the union of the parts, not around each one, so no dark
            // line separates parts that touch. It has to be filled before the parts, which then
            // cover its inside.
            float d = 1e6f;
            for (auto& part : parts) d = std::min(d, part.sdf(x / k, y / k) * k);
            return d - outline * k;
        },
        outlineColor);
    for (auto& part : parts) {
        uint32_t c = part.color;
        // Runs from 1.18 times the colour at the top of the picture to 0.82 at the bottom. The
        // height is that of the whole picture, so a small part shows just its slice of the shading
        // and all parts seem lit by one light.
        p.Fill(design(part.sdf), [c, &px](float, float y) { return Shade(c, 1.18f - 0.36f * (y / px.h)); });
    }
}

// Turns the sample point in place, so the shape drawn afterwards appears turned the opposite way.
// The returned 0 carries no information; the results are in `x` and `y`.
float Rot(float& x, float& y, float cx, float cy, float degrees) {
    float a = degrees * 3.14159265f / 180.f, c = std::cos(a), s = std::sin(a);
    float dx = x - cx, dy = y - cy;
    x = cx + dx * c - dy * s;
    y = cy + dx * s + dy * c;
    return 0;
}

// Emblem outlines in design units (100x100, centre 50,50); each returns the distance.
float SwordSdf(float x, float y) {
    // The sword is laid out upright. Turning the point by -35 degrees leans the drawn sword to the
    // right, which brings its tip from (50, 8) to about (74, 16).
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
    // Taking the absolute distance to a circle and subtracting 4 turns the disc into a band 8
    // units wide around its edge. Other rings in this file are made the same way.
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
        // Ten corners, alternately 40 and 17 units from the centre, starting straight up at -90
        // degrees. The centre is at 53 because the lower points reach only 32 units down: the star
        // then spans about 13 to 85, close to the middle of the square.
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
    // Cuts the second circle out of the first: negating a distance swaps inside and outside, and
    // max keeps what lies in both.
    return std::max(Painter::Circle(x, y, 50, 50, 36), -Painter::Circle(x, y, 66, 40, 30));
}
float AxeSdf(float x, float y) {
    float handle = Painter::Segment(x, y, 34, 90, 60, 14, 4.5f);
    float blade = Painter::Polygon(x, y, {52, 20, 84, 10, 90, 40, 80, 54, 50, 40});
    return std::min(handle, blade);
}
float LeafSdf(float x, float y) {
    Rot(x, y, 50, 50, 40);
    // The overlap of two circles of radius 34 whose centres are 40 apart: a pointed lens 28 units
    // wide and about 55 high, which the rotation above then tilts.
    float leaf = std::max(Painter::Circle(x, y, 30, 50, 34), Painter::Circle(x, y, 70, 50, 34));
    float stem = Painter::Segment(x, y, 50, 60, 50, 94, 3);
    return std::min(leaf, stem);
}
float DiamondSdf(float x, float y) { return Painter::Polygon(x, y, {50, 10, 82, 40, 50, 92, 18, 40}); }
float HeartSdf(float x, float y) {
    float l = Painter::Circle(x, y, 34, 38, 22), r = Painter::Circle(x, y, 66, 38, 22);
    float v = Painter::Polygon(x, y, {13, 44, 87, 44, 50, 88});
    // The extra unit widens the joined outline and softens its corners.
    return std::min({l, r, v}) - 1;
}

using EmblemFn = float (*)(float, float);
// The order is part of the look: Token and the fallback icon pick by index, so inserting an emblem
// in the middle changes existing pictures. Diamond and heart are missing here and are reached in
// tokens by name alone.
constexpr std::array<EmblemFn, 10> kEmblems = {SwordSdf, ShieldSdf, BowSdf, StaffSdf, StarSdf,
                                               FlameSdf, CrossSdf, MoonSdf, AxeSdf, LeafSdf};
// Eight colours against ten emblems: class 1 is a sword in colour 0, class 9 an axe in colour 0
// again, class 11 a sword in colour 2. The pairs repeat after 40 classes.
constexpr std::array<uint32_t, 8> kClassColors = {0xd9534f, 0x3f7fd9, 0x4caf50, 0x9b59b6,
                                                  0xf0932b, 0x1abc9c, 0xe1b12c, 0xe84393};

/// Emblems by name, for pictures named "token_<emblem>_<colour index>".
EmblemFn EmblemNamed(const std::string& name) {
    static const std::map<std::string, EmblemFn> named = {
        {"sword", SwordSdf}, {"shield", ShieldSdf}, {"bow", BowSdf},     {"staff", StaffSdf},
        {"star", StarSdf},   {"flame", FlameSdf},   {"cross", CrossSdf}, {"moon", MoonSdf},
        {"axe", AxeSdf},     {"leaf", LeafSdf},     {"diamond", DiamondSdf}, {"heart", HeartSdf}};
    // An unknown name gives null, on which Draw goes on to its other rules.
    auto it = named.find(name);
    return it == named.end() ? nullptr : it->second;
}

/// A round token: an empty one for class 0, otherwise the emblem and colour given, or those
/// picked from the class number.
Pixels Token(int classId, EmblemFn emblem = nullptr, int colour = -1) {
    const int S = 128;
    Pixels px(S, S, 0);
    Painter p(px);
    // For class 0 this leaves -1, which does no harm: without an emblem the grey base below is
    // used and the colour list is not indexed. A negative class number takes the same path and
    // gives the empty token.
    if (colour < 0) colour = classId - 1;
    if (!emblem && classId > 0) emblem = kEmblems[(classId - 1) % kEmblems.size()];
    uint32_t base = !emblem ? Hex(0x9aa0a8) : Hex(kClassColors[static_cast<size_t>(colour) % kClassColors.size()]);
    uint32_t dark = Shade(base, 0.42f), light = Shade(base, 1.45f);
    const float cx = 64, cy = 60, r = 52;
    p.Fill([](float x, float y) { return Painter::Ellipse(x, y, 64, 112, 44, 11); }, Rgba(0, 0, 0, 80), 8);
    p.Fill([=](float x, float y) { return Painter::Circle(x, y, cx, cy, r); }, dark);
    p.Fill([=](float x, float y) { return Painter::Circle(x, y, cx, cy, r - 4); },
           [=](float x, float y) {
               // The light sits up and to the left of the centre, at (46, 38). The farthest point
               // of the disc is about 76 pixels away, so the blend ends near 76 / 86 * 1.1 = 0.98,
               // just short of the full dark tone.
               float t = std::hypot(x - 46, y - 38) / 86.f;
               return Mix(light, Shade(base, 0.8f), t * 1.1f);
           });
    // A rim inside the edge gives the pawn its token look.
    p.Fill([=](float x, float y) { return std::abs(Painter::Circle(x, y, cx, cy, r - 11)) - 1.5f; },
           WithAlpha(dark, 110));
    if (emblem) {
        EmblemFn e = emblem;
        // Scales the 100-unit emblem to 56 pixels and puts its centre (50, 50) on the token's
        // centre (64, 60), so its square starts at (36, 32).
        const float k = 0.56f, ox = cx - 50 * k, oy = cy - 50 * k;
        // The same emblem, shifted 2 right and 3 down in a dark tone, lies under the bright one as
        // its shadow, so it has to be filled first.
        p.Fill([=](float x, float y) { return e((x - ox - 2) / k, (y - oy - 3) / k) * k; }, WithAlpha(dark, 150), 2);
        p.Fill([=](float x, float y) { return e((x - ox) / k, (y - oy) / k) * k; },
               [=](float, float y) { return Mix(Hex(0xfffaf0), Hex(0xf2dfc0), (y - 30) / 60); });
    } else {
        p.Fill([=](float x, float y) { return Painter::Circle(x, y, cx, cy, 10); }, WithAlpha(dark, 160));
    }
    // The gloss is filled last so that it lies over the emblem as well.
    p.Fill([](float x, float y) { return Painter::Ellipse(x, y, 48, 30, 22, 11); }, Rgba(255, 255, 255, 70), 8);
    return px;
}


// ---- item card frames: 128x128, drawn 9-sliced with a border of 28 pixels

/// What sets the grades apart besides their colour. Ornaments sit in the corners only: the
/// edges between the corners stretch when a card is wider or taller than it is high.
enum class Corner { kNone, kDot, kRivet, kGem, kRuby, kCrownGem, kBolt };
// One row of the table below per grade; a grade above the last row takes that row.
struct FrameStyle {
    float band;       ///< width of the coloured edge
    bool bevel;       ///< the edge catches light at the top
    bool innerLine;   ///< a bright line along the middle of the edge
    Corner corner;
    float glow;       ///< how much of the grade's colour lights the card's face
    uint32_t face;    ///< the face's own colour, before the grade's tint
};
// Plain, Common, Fine, Rare, Heroic, Mythic, Legendary, Training.
constexpr std::array<FrameStyle, 8> kFrameStyles = {{
    {5, false, false, Corner::kNone, 0.f, 0x3a4150},
    {7, true, false, Corner::kNone, 0.f, 0x3a4150},
    {7, true, false, Corner::kDot, 0.05f, 0x3a4150},
    {8, true, false, Corner::kRivet, 0.12f, 0x3a4150},
    {8, true, false, Corner::kGem, 0.2f, 0x3a4150},
    {9, true, true, Corner::kRuby, 0.3f, 0x45302c},
    {10, true, true, Corner::kCrownGem, 0.4f, 0x4a3418},
    {7, true, false, Corner::kBolt, 0.f, 0x3a4150},
}};
// The grade colours of the shipped item catalogue, for when no catalogue is loaded.
constexpr std::array<uint32_t, 8> kGradeColors = {0xb8b8b8, 0xffffff, 0x5cd65c, 0x4da6ff,
                                                  0xb366ff, 0xffa31a, 0xffd700, 0x9fc5e8};

uint32_t GradeColor(int grade) {
    // Asked first because Get would otherwise load the default folder merely to draw a picture,
    // which would also make a later Load of another folder throw.
    if (Catalogues::IsLoaded()) {
        const auto& colours = Catalogues::Get().itemsList.rarityColorText;
        // `grade` must not be negative, since it is cast to an index; FramePicture sees to that.
        // The catalogue's alpha is not used.
        if (grade < static_cast<int>(colours.size())) {
            const auto& c = colours[static_cast<size_t>(grade)];
            return Rgba(c.r, c.g, c.b);
        }
    }
    // Grades past the end take the last colour: 12 reads index 7.
    return Hex(kGradeColors[static_cast<size_t>(std::min<int>(grade, kGradeColors.size() - 1))]);
}

// Draws one ornament centred at (gx, gy). FramePicture calls it once per corner, with centres 10
// pixels in from the edges.
void CornerOrnament(Painter& p, Corner kind, float gx, float gy, uint32_t c) {
    const uint32_t dark = Shade(c, 0.3f);
    switch (kind) {
        case Corner::kNone:
            break;
        case Corner::kDot:
            p.Fill([=](float x, float y) { return Painter::Circle(x, y, gx, gy, 3.2f); }, Shade(c, 1.55f));
            break;
        case Corner::kRivet:
            p.Fill([=](float x, float y) { return Painter::Circle(x, y, gx, gy, 5.5f); }, dark);
            // The blend is measured from a point 1.5 pixels up and to the left of the centre, so
            // the rivet looks round and lit from there.
            p.Fill([=](float x, float y) { return Painter::Circle(x, y, gx, gy, 4); },
                   [=](float x, float y) { return Mix(Hex(0xf4f6f8), Hex(0x8e97a3), std::hypot(x - gx + 1.5f, y - gy + 1.5f) / 5); });
            break;
        case Corner::kGem:
        case Corner::kRuby:
        case Corner::kCrownGem: {
            // The largest radius, 9.5, reaches from 0.5 to 19.5 around a centre at 10, inside the
            // 28-pixel corner that is not stretched.
            const float r = kind == Corner::kGem ? 7.f : kind == Corner::kRuby ? 8.f : 9.5f;
            const uint32_t gem = kind == Corner::kGem    ? Mix(Hex(0xfff3c4), c, 0.25f)
                                 : kind == Corner::kRuby ? Hex(0xe8412c)
                                                         : Hex(0xfff7d6);
            auto diamond = [=](float x, float y) {
                return Painter::Polygon(x, y, {gx, gy - r, gx + r, gy, gx, gy + r, gx - r, gy});
            };
            if (kind == Corner::kCrownGem) {
                // Four short rays behind the gem: the legendary frame's sparkle.
                p.Fill([=](float x, float y) {
                           // The rays run along the diagonals, where the diamond reaches only half
                           // its radius in x and y, so their outer halves stay visible after the
                           // gem is filled over them.
                           return std::min(Painter::Segment(x, y, gx - r, gy - r, gx + r, gy + r, 1.3f),
                                           Painter::Segment(x, y, gx - r, gy + r, gx + r, gy - r, 1.3f));
                       },
                       WithAlpha(Hex(0xfffbe8), 210));
            }
            p.Fill([=](float x, float y) { return diamond(x, y) - 1.6f; }, dark);
            // The blend is 0 along the upper left edge of the diamond, where the two offsets add
            // up to -r, and 1 along the lower right edge, where they add up to r.
            p.Fill(diamond, [=](float x, float y) { return Mix(Shade(gem, 1.3f), Shade(gem, 0.8f), (x - gx + y - gy + r) / (2 * r)); });
            p.Fill([=](float x, float y) { return Painter::Circle(x, y, gx - r * 0.25f, gy - r * 0.3f, r * 0.22f); },
                   Rgba(255, 255, 255, 200));
            break;
        }
        case Corner::kBolt:
            // A training card is bolted together: a square plate with a cross cut.
            p.Fill([=](float x, float y) { return Painter::RoundRect(x, y, gx - 5.5f, gy - 5.5f, 11, 11, 2); }, dark);
            p.Fill([=](float x, float y) { return Painter::RoundRect(x, y, gx - 4, gy - 4, 8, 8, 1.5f); }, Hex(0xd9dee4));
            p.Fill([=](float x, float y) {
                       return std::min(Painter::Segment(x, y, gx - 2.5f, gy, gx + 2.5f, gy, 0.7f),
                                       Painter::Segment(x, y, gx, gy - 2.5f, gx, gy + 2.5f, 0.7f));
                   },
                   Hex(0x5b6470));
            break;
    }
}

// Builds the frame from the outside in, each smaller shape covering the middle of the one before:
// dark rim, coloured edge, its highlights, a second dark line, the face, and the ornaments on top.
Pixels FramePicture(int grade) {
    const int S = 128;
    Pixels px(S, S, 0);
    Painter p(px);
    // Style and colour are limited separately. "frame_12" gets the last style, but its colour is
    // the catalogue's own for grade 12 if the list goes that far.
    const FrameStyle& st = kFrameStyles[static_cast<size_t>(std::clamp<int>(grade, 0, kFrameStyles.size() - 1))];
    const uint32_t c = GradeColor(std::max(0, grade));
    const uint32_t rim = Shade(c, 0.35f);
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 2, 2, 124, 124, 22); }, rim);
    // With a bevel the colour fades from 1.1 times its brightness at the top towards 0.85 at the
    // bottom; without one it is a flat 0.82.
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 5, 5, 118, 118, 19); },
           [c, st](float, float y) { return st.bevel ? Shade(c, 1.1f - 0.25f * y / 128) : Shade(c, 0.82f); });
    if (st.bevel)  // the light on the edge's upper lip
        p.Fill([](float x, float y) { return std::abs(Painter::RoundRect(x, y, 6, 6, 116, 116, 18)) - 0.9f; },
               [](float, float y) { return Rgba(255, 255, 255, static_cast<uint8_t>(150 * Clamp01(1 - y / 90))); });
    if (st.innerLine) {
        // The middle of the coloured edge, which starts 5 pixels in: a band of 10 puts the line at
        // 10. The corner radius shrinks by the same half band, so the line stays parallel to the
        // edge.
        const float m = 5 + st.band / 2;
        p.Fill([=](float x, float y) { return std::abs(Painter::RoundRect(x, y, m, m, S - 2 * m, S - 2 * m, 19 - st.band / 2)) - 0.9f; },
               WithAlpha(Hex(0xfff6d8), 220));
    }
    // The face starts 2 pixels inside the band, which leaves a dark line between them. With the
    // widest band, 10, the rounded corner of that line ends at 15 + 12 = 27, still within the
    // 28-pixel slice; a wider band would let the curve run into the part that stretches.
    const float in = 5 + st.band, face = in + 2;
    p.Fill([=](float x, float y) { return Painter::RoundRect(x, y, in, in, S - 2 * in, S - 2 * in, 12); }, rim);
    p.Fill([=](float x, float y) { return Painter::RoundRect(x, y, face, face, S - 2 * face, S - 2 * face, 10); },
           [c, st](float x, float y) {
               // Darkens the face away from a point above its middle, so the lower corners come
               // out darkest.
               float t = std::hypot(x - 64, y - 50) / 80;
               uint32_t base = Mix(Mix(Hex(st.face), c, 0.22f), Hex(0x1e222b), t);
               // The richer grades light the face from its top centre in their own colour.
               return Mix(base, Shade(c, 0.75f), st.glow * Clamp01(1 - std::hypot(x - 64, y - 40) / 70));
           });
    for (float gx : {10.f, 118.f})
        for (float gy : {10.f, 118.f}) CornerOrnament(p, st.corner, gx, gy, c);
    // Must cover the rounded corners and the ornaments drawn above, as the strips between the
    // corners are stretched.
    px.slice = 28;
    return px;
}

// Searching backwards from position 0 can match at the very start only, so the rest of the string
// is not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Icons drawn as stickers in the 100x100 design space.
std::vector<Part> IconParts(const std::string& kind, uint32_t seed) {
    using P = Painter;
    // The second part repeats the guard and pommel of SwordSdf, with the same turn and the same
    // numbers, to paint them gold over the blade's colour. A change to the sword's shape has to be
    // made in both places.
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
    // The bow of the key is a ring 12 units thick. The shaft and the two teeth are a second part
    // in the same colour, so under the common outline they read as one piece.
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
    // The stone is the diamond emblem shrunk 2.4 times and moved to (50, 26). The result is
    // divided by 2.4 again, because the emblem measures in its own larger units.
    if (kind == "ring") return {{[](float x, float y) { return std::abs(P::Circle(x, y, 50, 60, 24)) - 6; }, Hex(0xe1b12c)}, {[](float x, float y) { return DiamondSdf((x - 50) * 2.4f + 50, (y - 26) * 2.4f + 50) / 2.4f; }, Hex(0x57d1e8)}};
    // Keeps the part of the circle above y = 66. The brim, from 62 to 74, covers the straight cut.
    if (kind == "helmet") return {{[](float x, float y) { return std::max(P::Circle(x, y, 50, 56, 34), y - 66); }, Hex(0xa8b2bf)}, {[](float x, float y) { return P::RoundRect(x, y, 14, 62, 72, 12, 4); }, Hex(0x7d8794)}};
    if (kind == "boots") return {{[](float x, float y) { return std::min(P::RoundRect(x, y, 30, 14, 26, 62, 6), P::RoundRect(x, y, 30, 58, 48, 26, 10)); }, Hex(0x8a5a33)}};
    if (kind == "armor") return {{[](float x, float y) { return P::Polygon(x, y, {22, 24, 40, 14, 60, 14, 78, 24, 72, 50, 70, 86, 30, 86, 28, 50}); }, Hex(0xa8b2bf)}, {[](float x, float y) { return P::Segment(x, y, 50, 22, 50, 80, 2.5f); }, Hex(0x7d8794)}};
    // The leaf emblem at 0.35 of its size, centred at (60, 26). Both names give the same drawing.
    if (kind == "apple" || kind == "food") return {{[](float x, float y) { return std::min(P::Circle(x, y, 40, 58, 26), P::Circle(x, y, 60, 58, 26)); }, Hex(0xe0443b)}, {[](float x, float y) { return LeafSdf((x - 60) / 0.35f + 50, (y - 26) / 0.35f + 50) * 0.35f; }, Hex(0x4caf50)}};
    if (kind == "herb") return {{[](float x, float y) { return LeafSdf(x, y); }, Hex(0x4caf50)}};
    if (kind == "ore") return {{[](float x, float y) { return P::Polygon(x, y, {16, 70, 28, 36, 52, 22, 78, 34, 86, 68, 60, 84, 30, 84}); }, Hex(0x7d7f86)},
                               {[](float x, float y) { return std::min(P::Circle(x, y, 40, 50, 7), P::Circle(x, y, 62, 62, 6)); }, Hex(0xf1c232)}};
    if (kind == "wood") return {{[](float x, float y) { return P::Segment(x, y, 20, 64, 80, 36, 13); }, Hex(0xa0652f)}, {[](float x, float y) { return P::Circle(x, y, 80, 36, 9); }, Hex(0xe2bf8a)}};
    if (kind == "map") return {{[](float x, float y) { return P::Polygon(x, y, {14, 24, 38, 16, 62, 24, 86, 16, 86, 78, 62, 86, 38, 78, 14, 86}); }, Hex(0xf2e2bd)},
                               {[](float x, float y) { return std::min(P::Segment(x, y, 30, 66, 46, 46, 2), P::Segment(x, y, 46, 46, 66, 40, 2)); }, Hex(0xd9534f)}};
    if (kind == "gear" || kind == "settings") return {{[](float x, float y) {
        float a = std::atan2(y - 50, x - 50), r = std::hypot(x - 50, y - 50);
        // The cosine of eight times the angle makes eight teeth. Tripling and clamping it flattens
        // them: the radius is 39 on a tooth, 32 in a gap, with short slopes between.
        float teeth = 32 + 7 * Clamp01(std::cos(a * 8) * 3);
        // The second term cuts the round hole of radius 14.
        return std::max(r - teeth, 14 - r);
    }, Hex(0xa8b2bf)}};
    if (kind == "close") return {{[](float x, float y) { return std::min(P::Segment(x, y, 26, 26, 74, 74, 8), P::Segment(x, y, 74, 26, 26, 74, 8)); }, Hex(0xe0443b)}};
    if (kind == "back") return {{[](float x, float y) { return std::min(P::Segment(x, y, 28, 50, 78, 50, 8), std::min(P::Segment(x, y, 28, 50, 50, 28, 8), P::Segment(x, y, 28, 50, 50, 72, 8))); }, Hex(0xf0f0f0)}};
    if (kind == "plus") return {{CrossSdf, Hex(0x5cc160)}};
    // Only the ring's part above y = 44 is kept. The body starts at 42, so the two overlap and no
    // gap shows.
    if (kind == "lock") return {{[](float x, float y) { return std::max(std::abs(P::Circle(x, y, 50, 40, 18)) - 5, y - 44); }, Hex(0xa8b2bf)}, {[](float x, float y) { return P::RoundRect(x, y, 24, 42, 52, 42, 6); }, Hex(0xe1b12c)}};
    if (kind == "quest") return {{[](float x, float y) { return std::min(P::RoundRect(x, y, 41, 12, 18, 52, 8), P::Circle(x, y, 50, 80, 9)); }, Hex(0xf7d038)}};
    // The second sword samples at 100 - x, which mirrors it about the middle, so the blades cross.
    if (kind == "battle") return {{SwordSdf, Hex(0xcfd8e3)}, {[](float x, float y) { return SwordSdf(100 - x, y); }, Hex(0xcfd8e3)}};
    // Unknown kinds still get a readable, distinct icon: a tinted emblem on a gem.
    uint32_t c = Hsv((seed % 360) / 360.f, 0.55f, 0.9f);
    EmblemFn e = kEmblems[seed % kEmblems.size()];
    return {{[](float x, float y) { return P::RoundRect(x, y, 12, 12, 76, 76, 18); }, c},
            {[e](float x, float y) { return e((x - 50) / 0.6f + 50, (y - 50) / 0.6f + 50) * 0.6f; }, Hex(0xfffaf0)}};
}


Pixels IconPicture(const std::string& kind, int size) {
    Pixels px(size, size, 0);
    // The seed matters only for a kind that IconParts has no drawing for.
    Sticker(px, IconParts(kind, HashName(kind)));
    return px;
}

// ---- tiles: 64x64, seamless when repeated

constexpr int kTile = 64;

// Sets each pixel outright instead of blending, so it has to run before anything else is drawn on
// the tile.
void TileGround(Pixels& px, uint32_t base, float amp, uint32_t seed) {
    for (int y = 0; y < px.h; ++y)
        for (int x = 0; x < px.w; ++x) {
            // The third arguments, 8 and 16, are the number of noise cells across a 64-pixel tile
            // (64 / 8 and 64 / 4). They have to change together with the divisors to keep the
            // ground repeating at the tile's edge.
            float n = Noise(x / 8.f, y / 8.f, 8, seed) * 0.65f + Noise(x / 4.f, y / 4.f, 16, seed + 7) * 0.35f;
            // The two weights add up to 1. With an `amp` of 0.22 a noise value of 0 gives 0.89
            // times the base colour, and 1 gives 1.11.
            px.rgba[y * px.w + x] = Shade(base, 1 + (n - 0.5f) * amp);
        }
}

/// Repeats a feature across the tile's edges so that neighbouring tiles join without seams.
Sdf Wrapped(std::function<float(float, float)> f) {
    return [f](float x, float y) {
        float d = 1e6f;
        // Takes the nearest of nine copies, one tile apart in each direction. A dot at x = 62 is
        // then seen from x = 1 as well, 3 pixels away instead of 61. One copy on each side is
        // enough for features smaller than a tile.
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy) d = std::min(d, f(x + ox * kTile, y + oy * kTile));
        return d;
    };
}

/// Places `count` features at hashed spots; `draw` gets the spot and a 0..1 variant.
void Scatter(int count, uint32_t seed, const std::function<void(float, float, float)>& draw) {
    // Position and variant are hashed from the index and the seed, so the same name gives the same
    // layout. Raising `count` adds features without moving the earlier ones.
    for (int i = 0; i < count; ++i)
        draw(Hash01(i, 1, seed) * kTile, Hash01(i, 2, seed) * kTile, Hash01(i, 3, seed));
}

Pixels Tile(const std::string& kind) {
    Pixels px(kTile, kTile, 0);
    Painter p(px);
    // Grass and forest share code but not the seed, so their ground patterns differ.
    uint32_t seed = HashName(kind);
    if (kind == "grass" || kind == "forest") {
        TileGround(px, kind == "grass" ? Hex(0x62ad4f) : Hex(0x4e963f), 0.22f, seed);
        Scatter(kind == "grass" ? 10 : 5, seed, [&](float x, float y, float v) {
            // Variants below 0.6 become dark tufts, the others light ones.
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
                           // The shading has to wrap like the shape. For a crown at x = 58 and a
                           // pixel at x = 2, the offset -52 becomes 12, the distance to the copy
                           // across the edge; without this, the part beyond the edge would get the
                           // wrong tone.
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
        // The peak stays between 4 and 60, and its outline adds 1.5, so it does not reach the
        // tile's edges and needs no wrapping.
        std::vector<float> peak = {4, 60, 31, 8, 60, 60};
        p.Fill([&](float x, float y) { return Painter::Polygon(x, y, peak) - 1.5f; }, Hex(0x4a443b));
        p.Fill([&](float x, float y) { return Painter::Polygon(x, y, peak); }, Hex(0x6f6657));
        // The lit left face covers half of the peak; the snow cap is filled after it so that it
        // lies over both halves.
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
                // Two 32-pixel blocks fit the tile, and odd rows are shifted by half a block.
                // Column -1 supplies the half block at the left of those rows, from -16 to 16,
                // whose other half is the end of the tile to the left.
                float bx = col * 32.f + (row % 2) * 16.f, by = row * 16.f;
                p.Fill([=](float x, float y) { return Painter::RoundRect(x, y, bx + 1, by + 1, 30, 14, 2.5f); },
                       [=](float, float y) { return Shade(Hex(0xa3a9b1), 1.1f - 0.2f * (y - by) / 16); });
            }
    } else if (kind == "bridge" || kind == "floor") {
        TileGround(px, Hex(0x6b4a2b), 0.1f, seed);
        for (int i = 0; i < 4; ++i) {
            float by = i * 16.f;
            // The planks run from -2 to 66, so their rounded ends, of radius 2, fall outside the
            // tile and the boards continue into the next one.
            p.Fill([=](float x, float y) { return Painter::RoundRect(x, y, -2, by + 1, kTile + 4, 14, 2); },
                   [=](float x, float) { return Shade(Hex(0xa8763f), 0.92f + 0.16f * Noise(x / 6, by, 11, seed)); });
        }
    } else if (kind == "fog") {
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                float n = Noise(x / 10.f, y / 10.f, 6, seed);
                // Alpha goes from 215 to 250 with the noise, so the fog stays slightly
                // see-through. The pixels are written directly, with no ground below them.
                px.rgba[y * kTile + x] = Rgba(28, 32, 44, static_cast<uint8_t>(215 + 35 * n));
            }
    } else {
        // An unknown kind still gives a usable tile, in a hue taken from its name.
        TileGround(px, Hsv((seed % 360) / 360.f, 0.35f, 0.75f), 0.2f, seed);
    }
    return px;
}

Pixels Logo() {
    Pixels px(512, 256, 0);
    Painter p(px);
    // The ribbon behind the crest.
    std::vector<float> band = {70, 170, 442, 170, 452, 216, 60, 216};
    // The ribbon's two tails come before the band, which covers their inner ends.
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
    // The list order puts both swords behind the shield and the cross on top of it. The crest has
    // its own square canvas because Sticker scales by the smaller side and starts at the top left,
    // which would not centre it on the wide logo.
    Sticker(crest, {{sword, Hex(0xcfd8e3)}, {mirrored, Hex(0xcfd8e3)}, {shield, Hex(0x3f7fd9)}, {cross, Hex(0xf1c232)}, {star, Hex(0xf7d038)}}, 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint32_t c = crest.At(x, y);
            // Alpha is the lowest byte of a pixel. It is handed over as the blend amount while the
            // colour itself is made opaque, so it is not counted twice. The offset of 128 centres
            // the 256-pixel crest in the 512-pixel logo.
            p.Blend(x + 128, y - 20, c | 0xFF, (c & 255) / 255.f);
        }
    return px;
}

}  // namespace

// Tries the most specific source first: the catalogue's own frame picture names, which need no
// prefix, then a number after "frame_", then a grade name from the catalogue, then the built-in
// names. -1 means the name is no frame.
int GameArt::FrameGrade(const std::string& name) {
    if (Catalogues::IsLoaded()) {
        const auto& frames = Catalogues::Get().itemsList.rarityFrame;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i] == name) return static_cast<int>(i);
    }
    if (!StartsWith(name, "frame_")) return -1;
    const std::string rest = name.substr(6);
    // At most three digits are taken as a number, so stoi cannot overflow. "frame_3" gives 3 even
    // if the catalogue has fewer grades; FramePicture deals with large ones.
    if (!rest.empty() && rest.size() < 4 && std::all_of(rest.begin(), rest.end(), ::isdigit)) return std::stoi(rest);
    auto lower = [](std::string s) {
        // The cast matters: tolower is undefined for negative values, which a plain char can hold
        // for letters outside ASCII.
        for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    static const std::array<const char*, 8> kNames = {"plain", "common", "fine", "rare",
                                                      "heroic", "mythic", "legendary", "training"};
    const std::string wanted = lower(rest);
    if (Catalogues::IsLoaded()) {
        const auto& names = Catalogues::Get().itemsList.RarityNames;
        // The catalogue's names come before the built-in ones, so a renamed or reordered list
        // decides. Case is ignored on both sides, so "frame_Rare" and "frame_rare" are the same.
        for (size_t i = 0; i < names.size(); ++i)
            if (lower(names[i]) == wanted) return static_cast<int>(i);
    }
    for (size_t i = 0; i < kNames.size(); ++i)
        if (wanted == kNames[i]) return static_cast<int>(i);
    return -1;
}

Pixels GameArt::Frame(int grade) { return FramePicture(grade); }

Pixels GameArt::Draw(const std::string& name) {
    // Text that is not a number reads as 0 and gives the empty token.
    if (StartsWith(name, "pawn_")) return Token(std::atoi(name.c_str() + 5));
    if (StartsWith(name, "token_")) {
        // token_<emblem>_<colour index>[_front]
        std::string rest = name.substr(6);
        auto cut = rest.find('_');
        // For "token_sword_2_front" this takes "sword", and atoi below stops at the next
        // underscore and reads 2. Without any underscore the whole rest is the emblem's name and
        // the colour is 0.
        EmblemFn e = EmblemNamed(rest.substr(0, cut));
        int colour = cut == std::string::npos ? 0 : std::atoi(rest.c_str() + cut + 1);
        // With an emblem and a colour given, the class number 1 has no influence on the picture.
        // An unknown emblem falls through to the rules below.
        if (e) return Token(1, e, std::max(0, colour));
    }
    // Asked before the icon and tile prefixes, so a frame picture named in the catalogue is drawn
    // as a frame even if its name starts with one of those.
    if (int grade = FrameGrade(name); grade >= 0) return FramePicture(grade);
    if (StartsWith(name, "icon_")) return IconPicture(name.substr(5), 96);
    if (StartsWith(name, "tile_")) return Tile(name.substr(5));
    if (name == "coin" || name == "crystal" || name == "heart" || name == "mana") return IconPicture(name, 64);
    if (name == "logo") return Logo();
    // An empty picture stands for a name that none of the rules knows.
    return {};
}

namespace {
// The game's pictures are there from the start, for the renderer, the tools and the tests alike.
[[maybe_unused]] const bool kDrawsGameArt = (platform::Art::AddGenerator(&GameArt::Draw), true);
}  // namespace

}  // namespace core

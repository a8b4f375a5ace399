// Draws the world map's tile sheets and writes them with their tile-set files:
//
//   tilegen [OUT_DIR]        (default: data/maps of the source tree)
//
// Each sheet is a PNG of 32x32 tiles and a .tsj the map editor reads, naming every tile
// ("name" property) and marking the ones the hero cannot cross ("solid"). The world generator
// finds tiles by those names. The same program always draws the same pixels.
//
// Where two zones meet, the blends sheet turns one zone's ground, rock or road into the next
// one's over a tile, for the first row or column past the border.
//
// Edges between two grounds (shore, road, rock) are corner tiles: a tile's four corners are
// each in or out of the overlay (bit 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right),
// and the edge between them wanders a little inside the tile but meets its neighbours' edges
// exactly at the tile's sides.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Art.h"

using platform::Pixels;
using nlohmann::json;

namespace {

constexpr int T = 32;  // tile side, pixels
constexpr float kPi = 3.14159265f;

// ------------------------------------------------------------------ colours and noise

struct Col {
    float r = 0, g = 0, b = 0, a = 1;
};
Col Hex(uint32_t rgb, float a = 1) { return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a}; }
Col Mix(Col x, Col y, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Col Shade(Col c, float k) { return {std::clamp(c.r * k, 0.f, 1.f), std::clamp(c.g * k, 0.f, 1.f), std::clamp(c.b * k, 0.f, 1.f), c.a}; }
Col Alpha(Col c, float a) { return {c.r, c.g, c.b, c.a * std::clamp(a, 0.f, 1.f)}; }
uint32_t Pack(Col c) {
    auto b = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    return (b(c.r) << 24) | (b(c.g) << 16) | (b(c.b) << 8) | b(c.a);
}
Col Unpack(uint32_t p) { return {(p >> 24) / 255.f, ((p >> 16) & 255) / 255.f, ((p >> 8) & 255) / 255.f, (p & 255) / 255.f}; }

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float Hash01(int x, int y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / float(0x1000000); }

/// Value noise that repeats every `period` lattice cells (so a tile's texture wraps). With
/// `kinds` (each corner of the tile of a first or second kind, bits as the corner tiles'), the
/// lattice points on a side that has a corner of the second kind, and those at such a corner,
/// take their values from the kinds, and the points inside from `inner`: the tile still meets
/// the plain one along a side between two corners of the first kind, and meets any tile of the
/// same kinds at its other sides.
float Noise(float x, float y, int period, uint32_t seed, int kinds = 0, uint32_t inner = 0) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int ix, int iy) {
        const int wx = ((ix % period) + period) % period, wy = ((iy % period) + period) % period;
        if (!kinds) return Hash(wx, wy, seed) / 4294967295.f;
        auto kind = [&](int corner) { return (kinds >> corner) & 1; };
        const bool left = ix <= 0, right = ix >= period, top = iy <= 0, bottom = iy >= period;
        uint32_t h = Hash(wx, wy, inner);
        if ((left || right) && (top || bottom)) {
            if (kind((right ? 1 : 0) + (bottom ? 2 : 0))) h = Hash(0, 0, seed + 0x5bd1);
            else h = Hash(0, 0, seed);
        } else if (top || bottom) {
            const int a = kind(top ? 0 : 2), b = kind(top ? 1 : 3);
            h = a || b ? Hash(wx, a * 2 + b, seed + 0x5bd2) : Hash(wx, 0, seed);
        } else if (left || right) {
            const int a = kind(left ? 0 : 1), b = kind(left ? 2 : 3);
            h = a || b ? Hash(a * 2 + b, wy, seed + 0x5bd3) : Hash(0, wy, seed);
        }
        return h / 4294967295.f;
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}
/// Two octaves over a tile, wrapping at its sides (kinds and inner as Noise's).
float TileNoise(float x, float y, uint32_t seed, int kinds = 0, uint32_t inner = 0) {
    return 0.65f * Noise(x / 8, y / 8, T / 8, seed, kinds, inner) + 0.35f * Noise(x / 4, y / 4, T / 4, seed + 7, kinds, inner + 7);
}

float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// ------------------------------------------------------------------ a canvas

struct Canvas {
    Pixels px;
    Canvas(int w, int h) : px(w, h, 0) {}
    void Over(int x, int y, Col c) {
        if (x < 0 || y < 0 || x >= px.w || y >= px.h || c.a <= 0) return;
        uint32_t& d = px.rgba[static_cast<size_t>(y) * px.w + x];
        const Col o = Unpack(d);
        const float a = c.a + o.a * (1 - c.a);
        if (a <= 0) return;
        const Col m{(c.r * c.a + o.r * o.a * (1 - c.a)) / a, (c.g * c.a + o.g * o.a * (1 - c.a)) / a,
                    (c.b * c.a + o.b * o.a * (1 - c.a)) / a, a};
        d = Pack(m);
    }
    /// Covers where sdf < 0 (anti-aliased over one pixel), coloured by shade.
    void Fill(const std::function<float(float, float)>& sdf, const std::function<Col(float, float)>& shade, float soft = 1) {
        for (int y = 0; y < px.h; ++y)
            for (int x = 0; x < px.w; ++x) {
                const float fx = x + 0.5f, fy = y + 0.5f, d = sdf(fx, fy);
                if (d > soft) continue;
                Col c = shade(fx, fy);
                c.a *= std::clamp(0.5f - d / (2 * soft), 0.f, 1.f);
                Over(x, y, c);
            }
    }
    void Fill(const std::function<float(float, float)>& sdf, Col c, float soft = 1) {
        Fill(sdf, [c](float, float) { return c; }, soft);
    }
    /// The tile at (col, row) of this canvas, as its own picture.
    Pixels Cut(int col, int row) const {
        Pixels out(T, T, 0);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) out.rgba[static_cast<size_t>(y) * T + x] = px.At(col * T + x, row * T + y);
        return out;
    }
};

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float k = std::hypot((x - cx) / rx, (y - cy) / ry);
    return (k - 1) * std::min(rx, ry);
}
float Box(float x, float y, float x0, float y0, float x1, float y1, float radius = 0) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    const float dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
    return std::hypot(std::max(dx, 0.f), std::max(dy, 0.f)) + std::min(std::max(dx, dy), 0.f) - radius;
}
float Segment(float x, float y, float ax, float ay, float bx, float by, float half) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(px - dx * h, py - dy * h) - half;
}
float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    auto edge = [&](float x0, float y0, float x1, float y1) { return (x - x0) * (y1 - y0) - (y - y0) * (x1 - x0); };
    const float e0 = edge(ax, ay, bx, by), e1 = edge(bx, by, cx, cy), e2 = edge(cx, cy, ax, ay);
    const bool inside = (e0 <= 0 && e1 <= 0 && e2 <= 0) || (e0 >= 0 && e1 >= 0 && e2 >= 0);
    const float d = std::min({Segment(x, y, ax, ay, bx, by, 0), Segment(x, y, bx, by, cx, cy, 0), Segment(x, y, cx, cy, ax, ay, 0)});
    return inside ? -d : d;
}

// ------------------------------------------------------------------ a sheet being drawn

struct Tile {
    Pixels px;
    std::string name;
    json extra = json::object();  ///< more properties (solid, zone, ...)
    std::string type;
};

struct Sheet {
    std::string name;
    int tileW = T, tileH = T;
    int columns = 16;
    std::vector<Tile> tiles;
    explicit Sheet(std::string sheetName) : name(std::move(sheetName)) {}
    void Add(Pixels p, std::string tileName, json extra = json::object(), std::string type = "") {
        tiles.push_back({std::move(p), std::move(tileName), std::move(extra), std::move(type)});
    }
    bool Write(const std::string& dir) const {
        const int cols = std::min<int>(columns, static_cast<int>(tiles.size()));
        const int rows = (static_cast<int>(tiles.size()) + cols - 1) / cols;
        Pixels img(cols * tileW, rows * tileH, 0);
        json tj = json::array();
        for (size_t i = 0; i < tiles.size(); ++i) {
            const int cx = static_cast<int>(i) % cols, cy = static_cast<int>(i) / cols;
            for (int y = 0; y < tileH; ++y)
                for (int x = 0; x < tileW; ++x)
                    img.rgba[static_cast<size_t>(cy * tileH + y) * img.w + cx * tileW + x] = tiles[i].px.At(x, y);
            json props = json::array({{{"name", "name"}, {"type", "string"}, {"value", tiles[i].name}}});
            for (const auto& [k, v] : tiles[i].extra.items()) {
                const char* type = v.is_boolean() ? "bool" : v.is_number_integer() ? "int" : v.is_number() ? "float" : "string";
                props.push_back({{"name", k}, {"type", type}, {"value", v}});
            }
            json t = {{"id", i}, {"properties", props}};
            if (!tiles[i].type.empty()) t["type"] = tiles[i].type;
            tj.push_back(t);
        }
        if (!platform::Art::SavePng(img, dir + "/" + name + ".png")) return false;
        // The editor counts every place of the sheet's grid as a tile, the empty ones too.
        const int count = cols * rows;
        json ts = {{"type", "tileset"},
                   {"version", "1.8"},
                   {"tiledversion", "1.8.2"},
                   {"name", name},
                   {"tilewidth", tileW},
                   {"tileheight", tileH},
                   {"tilecount", count},
                   {"columns", cols},
                   {"margin", 0},
                   {"spacing", 0},
                   {"image", name + ".png"},
                   {"imagewidth", img.w},
                   {"imageheight", img.h},
                   {"tiles", tj}};
        std::ofstream out(dir + "/" + name + ".tsj");
        out << ts.dump(1) << "\n";
        return static_cast<bool>(out);
    }
};

// ------------------------------------------------------------------ grounds

// Open ground is laid by corners, like the edges between two grounds, so that it never shows
// its tile: each corner of a ground tile is one of the ground's two kinds (bit set: the second
// kind; bits as the corner tiles'). What lies on a tile's side comes from that side's two
// corners alone, so two tiles meet without a seam wherever their shared corners agree, and the
// inside is each tile's own. The world generator picks every corner of the map at random, so no
// two neighbouring tiles need be alike and no row of sides repeats. The second kind is the
// ground's other shade (sunnier grass, deeper snow), in soft patches round its corners.

struct Ground {
    const char* name;
    Col base, dark, light;     ///< the first kind's texture
    Col base2, dark2, light2;  ///< the second kind's
    Col dot1, dot2;            ///< flowers, pebbles or sparkles
    float tufts;               ///< how much grass
};

const std::array<Ground, 7> kGrounds{{
    {"meadow", Hex(0x74c05a), Hex(0x5aa546), Hex(0x92d472), Hex(0x84c55c), Hex(0x6aae4a), Hex(0xa2d874), Hex(0xffffff), Hex(0xf5d142), 1.0f},
    {"forest", Hex(0x4d9a48), Hex(0x3b7d3a), Hex(0x66b35a), Hex(0x55964a), Hex(0x43793b), Hex(0x6eac58), Hex(0x9c6fd0), Hex(0xe8e0a0), 0.8f},
    {"marsh", Hex(0x7c9f50), Hex(0x62853f), Hex(0x98b868), Hex(0x72984e), Hex(0x5a7e40), Hex(0x8cb064), Hex(0xc9d36a), Hex(0x8a6a40), 0.9f},
    {"hills", Hex(0xb3b761), Hex(0x979b4c), Hex(0xcacf7c), Hex(0xbdb766), Hex(0xa19a52), Hex(0xd2cd82), Hex(0xd98a4a), Hex(0x9a8f7c), 0.6f},
    {"snow", Hex(0xe9f1f7), Hex(0xd7e3ed), Hex(0xfbfdff), Hex(0xe1eaf4), Hex(0xcddbea), Hex(0xf4f8fd), Hex(0xa9c6e0), Hex(0xffffff), 0.0f},
    {"dark", Hex(0x5a5468), Hex(0x48425a), Hex(0x6c6680), Hex(0x544c62), Hex(0x433c54), Hex(0x655e7a), Hex(0x8f5fc9), Hex(0x3c3648), 0.3f},
    {"plaza", Hex(0xc9b48e), Hex(0xa8936e), Hex(0xdccaa6), Hex(0xc9b48e), Hex(0xa8936e), Hex(0xdccaa6), Hex(0x9c8866), Hex(0xe6d8b8), 0.0f},
}};

constexpr int kGroundLooks = 4;  ///< 0 bare, 1 a little, 2 and 3 something small lying there

uint32_t GroundSeed(size_t ground) { return static_cast<uint32_t>(ground * 31 + 1); }

/// The kind (0 or 1) of corner `k` (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
int CornerKind(int corners, int k) { return (corners >> k) & 1; }

/// Value noise over one tile on a lattice of `cell` pixels: the lattice points on the tile's
/// sides come from the side's two corner kinds and the corners' from their own kind, those
/// inside from `inner`.
float CornerNoise(float x, float y, int cell, int corners, uint32_t seed, uint32_t inner) {
    const int n = T / cell;
    auto at = [&](int i, int j) {
        const bool left = i == 0, right = i == n, top = j == 0, bottom = j == n;
        uint32_t h;
        if ((left || right) && (top || bottom)) h = Hash(CornerKind(corners, (right ? 1 : 0) + (bottom ? 2 : 0)), 0, seed);
        else if (top || bottom) h = Hash(i, CornerKind(corners, top ? 0 : 2) * 2 + CornerKind(corners, top ? 1 : 3), seed + 1);
        else if (left || right) h = Hash(j, CornerKind(corners, left ? 0 : 1) * 2 + CornerKind(corners, left ? 2 : 3), seed + 2);
        else h = Hash(i, j, inner);
        return h / 4294967295.f;
    };
    const float gx = x / cell, gy = y / cell;
    const int i0 = std::clamp(static_cast<int>(gx), 0, n - 1), j0 = std::clamp(static_cast<int>(gy), 0, n - 1);
    const float fx = gx - i0, fy = gy - j0;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(i0, j0) + (at(i0 + 1, j0) - at(i0, j0)) * sx;
    const float b = at(i0, j0 + 1) + (at(i0 + 1, j0 + 1) - at(i0, j0 + 1)) * sx;
    return a + (b - a) * sy;
}
float CornerTexture(float x, float y, int corners, uint32_t seed, uint32_t inner) {
    return 0.65f * CornerNoise(x, y, 8, corners, seed, inner) + 0.35f * CornerNoise(x, y, 4, corners, seed + 7, inner + 7);
}

/// A ground tile with the given corners and look. `look` also picks what lies on the tile; the
/// small things stay clear of its sides.
Pixels GroundTile(const Ground& g, int corners, int look, uint32_t groundSeed) {
    Canvas c(T, T);
    const std::string name = g.name;
    const uint32_t inner = groundSeed * 977 + static_cast<uint32_t>(corners) * 131 + static_cast<uint32_t>(look) * 17 + 5;
    const uint32_t seed = inner + 3;  // where the small things lie
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f, u = Smooth(0.f, 1.f, fx / T), v = Smooth(0.f, 1.f, fy / T);
            const float n = CornerTexture(fx, fy, corners, groundSeed, inner);
            // The second kind round its corners, its border wandering with a noise of its own.
            const float top = CornerKind(corners, 0) + (CornerKind(corners, 1) - CornerKind(corners, 0)) * u;
            const float bottom = CornerKind(corners, 2) + (CornerKind(corners, 3) - CornerKind(corners, 2)) * u;
            const float wander = CornerNoise(fx, fy, 8, corners, groundSeed + 50, inner + 50) - 0.5f;
            const float second = Smooth(0.3f, 0.7f, top + (bottom - top) * v + wander * 0.8f);
            const Col first = Mix(Mix(g.dark, g.base, Smooth(0.2f, 0.55f, n)), g.light, Smooth(0.62f, 0.95f, n) * 0.7f);
            const Col other = Mix(Mix(g.dark2, g.base2, Smooth(0.2f, 0.55f, n)), g.light2, Smooth(0.62f, 0.95f, n) * 0.7f);
            c.Over(x, y, Mix(first, other, second));
        }
    if (name == "plaza") {
        // Cobbles: rounded stones in rows, offset every other row; they wrap at the sides.
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) {
                const float cx = k * 8 + (row % 2) * 4 + 4 + (Hash01(k, row, seed) - 0.5f) * 1.5f, cy = row * 8 + 4;
                const Col stone = Mix(g.base, Hash01(k, row, seed + 3) > 0.5f ? g.light : g.dark, 0.55f);
                for (float ox : {-32.f, 0.f, 32.f})
                    c.Fill([=](float x, float y) { return Box(x, y, cx + ox - 3.3f, cy - 3.1f, cx + ox + 3.3f, cy + 3.1f, 2.2f); },
                           [=](float, float y) { return Mix(stone, g.light, (cy - y) / 10 + 0.1f); });
            }
        return c.px;
    }
    // Where a small thing lies: inside, `margin` pixels clear of the sides.
    auto spot = [&](int i, uint32_t salt, float margin) {
        return std::pair<float, float>{margin + Hash01(i, 1, seed + salt) * (T - 2 * margin), margin + Hash01(i, 2, seed + salt) * (T - 2 * margin)};
    };
    // Grass tufts: short strokes that lean a little, from none to a few, more on the richer looks.
    const int tufts = static_cast<int>(g.tufts * (Hash01(0, 0, seed) * 2.5f + look * 1.5f));
    for (int i = 0; i < tufts; ++i) {
        auto [x, y] = spot(i, 10, 4);
        y = std::max(y, 6.f);
        const Col col = Mix(g.base, Hash01(i, 2, seed) > 0.5f ? g.dark : g.light, 0.55f);
        const float lean = (Hash01(i, 3, seed) - 0.5f) * 1.5f;
        for (int s = -1; s <= 1; ++s)
            c.Fill([=](float px, float py) { return Segment(px, py, x + s * 1.1f, y, x + s * 1.8f + lean, y - 2.8f + std::abs(s) * 0.6f, 0.4f); },
                   col, 0.8f);
    }
    auto flower = [&](float x, float y, Col col) {
        for (int p = 0; p < 4; ++p) {
            const float a = p * kPi / 2 + 0.4f;
            c.Fill([=](float px, float py) { return Circle(px, py, x + std::cos(a) * 1.3f, y + std::sin(a) * 1.3f, 1.1f); }, col, 0.7f);
        }
        c.Fill([=](float px, float py) { return Circle(px, py, x, y, 0.8f); }, Hex(0xf0b030), 0.7f);
    };
    auto pebble = [&](float x, float y, Col col, float size) {
        c.Fill([=](float px, float py) { return Ellipse(px, py, x, y + 0.8f * size, 2.2f * size, 1.2f * size); }, Alpha(Hex(0x000000), 0.18f), 1);
        c.Fill([=](float px, float py) { return Ellipse(px, py, x, y, 2.0f * size, 1.4f * size); },
               [=](float, float py) { return Mix(Shade(col, 1.15f), Shade(col, 0.8f), (py - y + 1.4f * size) / (2.8f * size)); }, 0.8f);
    };
    if (look < 2) {
        // A sparkle on the snow, a speck of ash in the dark lands, now and then.
        if (look == 1 && (name == "snow" || name == "dark"))
            for (int i = 0; i < 3; ++i) {
                const auto [x, y] = spot(i, 20, 3);
                c.Fill([=](float px, float py) { return Circle(px, py, x, y, 0.6f); }, name == "snow" ? Alpha(Hex(0xffffff), 0.9f) : Alpha(g.dot2, 0.8f), 0.6f);
            }
        return c.px;
    }
    if (name == "snow") {
        if (look == 2) {
            // A drift: a soft ridge the wind left, lit on its top and shaded below.
            const auto [x, y] = spot(0, 30, 11);
            const float len = 6 + Hash01(0, 4, seed) * 4, tilt = (Hash01(0, 5, seed) - 0.5f) * 0.5f;
            c.Fill([=](float px, float py) { return Ellipse(px, py - tilt * (px - x), x, y + 1.2f, len, 1.6f); }, Alpha(Hex(0x9fb6cf), 0.35f), 1.5f);
            c.Fill([=](float px, float py) { return Ellipse(px, py - tilt * (px - x), x, y, len * 0.9f, 1.3f); }, Alpha(Hex(0xffffff), 0.9f), 1.2f);
        } else {
            // A twig or a stone looking out of the snow.
            const auto [x, y] = spot(0, 31, 8);
            if (Hash01(0, 6, seed) > 0.5f) {
                c.Fill([=](float px, float py) { return Segment(px, py, x - 3, y + 1, x + 3, y - 1.5f, 0.5f); }, Hex(0x6a5040), 0.7f);
                c.Fill([=](float px, float py) { return Segment(px, py, x + 0.5f, y, x + 1.5f, y - 2.5f, 0.4f); }, Hex(0x6a5040), 0.7f);
            } else {
                pebble(x, y, Hex(0x8a8e98), 1.f);
                c.Fill([=](float px, float py) { return std::max(Ellipse(px, py, x, y, 2.0f, 1.4f), py - y + 0.3f); }, Alpha(Hex(0xffffff), 0.85f), 0.7f);
            }
        }
        return c.px;
    }
    if (name == "meadow") {
        // Flowers: one, or a few together.
        const int count = look == 2 ? 1 : 3;
        const auto [x0, y0] = spot(0, 40, 7);
        for (int i = 0; i < count; ++i)
            flower(x0 + (i ? (Hash01(i, 7, seed) - 0.5f) * 9 : 0), y0 + (i ? (Hash01(i, 8, seed) - 0.5f) * 7 : 0), Hash01(i, 5, seed) > 0.45f ? g.dot1 : g.dot2);
    } else if (name == "forest") {
        // Fallen leaves, a small flower among them, and a twig on the richest look.
        if (look == 2) {
            const auto [x, y] = spot(0, 46, 7);
            flower(x, y, Hash01(0, 12, seed) > 0.4f ? g.dot1 : g.dot2);
        }
        for (int i = 0; i < (look == 2 ? 2 : 4); ++i) {
            const auto [x, y] = spot(i, 41, 5);
            const float a = Hash01(i, 9, seed) * kPi;
            const Col leaf = Mix(Hex(0xa0703a), Hex(0xc9a04a), Hash01(i, 10, seed));
            c.Fill([=](float px, float py) {
                const float dx = px - x, dy = py - y, rx = dx * std::cos(a) + dy * std::sin(a), ry = -dx * std::sin(a) + dy * std::cos(a);
                return Ellipse(rx, ry, 0, 0, 1.6f, 0.9f);
            }, Alpha(leaf, 0.9f), 0.7f);
        }
        if (look == 3) {
            const auto [x, y] = spot(0, 42, 8);
            c.Fill([=](float px, float py) { return Segment(px, py, x - 4, y + 1, x + 4, y - 1, 0.55f); }, Hex(0x5a4028), 0.7f);
        }
    } else if (name == "marsh") {
        // A little wet hollow, or a few brighter shoots.
        const auto [x, y] = spot(0, 43, 9);
        if (look == 2) {
            c.Fill([=](float px, float py) { return Ellipse(px, py, x, y, 4.5f, 2.2f); }, Alpha(Hex(0x4a5a30), 0.45f), 1.5f);
            c.Fill([=](float px, float py) { return Ellipse(px, py, x - 0.5f, y - 0.4f, 2.2f, 0.9f); }, Alpha(Hex(0x9fc0c0), 0.35f), 1);
        } else {
            for (int i = 0; i < 3; ++i) {
                const float sx = x + (i - 1) * 1.6f;
                c.Fill([=](float px, float py) { return Segment(px, py, sx, y + 2, sx + (i - 1) * 0.8f, y - 3.5f, 0.45f); }, g.dot1, 0.7f);
            }
        }
    } else {
        // Pebbles in the hills and the dark lands; the dark lands' sometimes glint.
        const int count = look == 2 ? 2 : 3;
        for (int i = 0; i < count; ++i) {
            const auto [x, y] = spot(i, 44, 6);
            pebble(x, y, Hash01(i, 5, seed) > 0.45f ? g.dot2 : Shade(g.dark, 0.9f), 0.7f + Hash01(i, 11, seed) * 0.5f);
        }
        if (name == "dark" && look == 3) {
            const auto [x, y] = spot(0, 45, 6);
            c.Fill([=](float px, float py) { return Circle(px, py, x, y, 3); }, Alpha(g.dot1, 0.25f), 2);
            c.Fill([=](float px, float py) { return Circle(px, py, x, y, 0.8f); }, Hex(0xc9a0ff), 0.6f);
        }
    }
    return c.px;
}

// ------------------------------------------------------------------ corner tiles

/// 0 outside the overlay, 1 inside: the corners blended, with a wander that is 0 at the sides
/// (none at all with seed 0).
float CornerField(int mask, float x, float y, uint32_t seed) {
    const float u = x / T, v = y / T;
    const float tl = mask & 1 ? 1.f : 0.f, tr = mask & 2 ? 1.f : 0.f, bl = mask & 4 ? 1.f : 0.f, br = mask & 8 ? 1.f : 0.f;
    const float top = tl + (tr - tl) * u, bottom = bl + (br - bl) * u;
    float f = top + (bottom - top) * v;
    // Sharpen so that a single corner makes a rounded patch rather than a triangle.
    const float taper = 16 * u * (1 - u) * v * (1 - v);
    if (seed) f += (TileNoise(x, y, seed) - 0.5f) * 0.45f * taper;
    return f;
}

/// The slope of the corners blended with smooth steps instead of straight lines, per pixel
/// (x right, y down). It is level at every side of the tile, so a shading taken from it fades
/// out at the sides and meets its neighbour's, whatever that tile's corners are.
std::pair<float, float> CornerSlope(int mask, float x, float y) {
    const float u = x / T, v = y / T;
    const float tl = mask & 1 ? 1.f : 0.f, tr = mask & 2 ? 1.f : 0.f, bl = mask & 4 ? 1.f : 0.f, br = mask & 8 ? 1.f : 0.f;
    auto step = [](float t) { return t * t * (3 - 2 * t); };
    auto stepSlope = [](float t) { return 6 * t * (1 - t); };
    const float su = step(u), sv = step(v);
    const float du = ((tr - tl) * (1 - sv) + (br - bl) * sv) * stepSlope(u) / T;
    const float dv = ((bl + (br - bl) * su) - (tl + (tr - tl) * su)) * stepSlope(v) / T;
    return {du, dv};
}

enum class Overlay { Water, Ice, Tar, Road, Cobble, Rock, SnowRock, DarkRock, SnowPath, AshPath };

/// `fieldSeed` (default: `seed`) wanders the edge; the rest of the look comes from `seed`. Tiles
/// of one field seed share the edge's shape inside the tile, which the blends between two looks
/// need. `kinds` (with all four corners in) gives the middle of a large water or rock a texture
/// of its own that still meets its neighbours (see Noise), so that it does not show its tile.
Pixels CornerTile(Overlay kind, int mask, uint32_t seed, uint32_t fieldSeed = 0, int kinds = 0) {
    Canvas c(T, T);
    const uint32_t inner = seed * 613 + static_cast<uint32_t>(kinds) * 37 + 11;
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float f = CornerField(mask, fx, fy, fieldSeed ? fieldSeed : seed);
            const float n = TileNoise(fx, fy, seed + 99, kinds, inner);
            Col out{0, 0, 0, 0};
            switch (kind) {
                case Overlay::Water:
                case Overlay::Ice:
                case Overlay::Tar: {
                    const Col deep = kind == Overlay::Water ? Hex(0x2f7fc4) : kind == Overlay::Ice ? Hex(0x9fc9e6) : Hex(0x2b2238);
                    const Col shallow = kind == Overlay::Water ? Hex(0x5fb3e3) : kind == Overlay::Ice ? Hex(0xcfe6f5) : Hex(0x4a3a5e);
                    const Col rim = kind == Overlay::Water ? Hex(0xe3d39c) : kind == Overlay::Ice ? Hex(0xf4f9fc) : Hex(0x3a3346);
                    // Waves: soft bands that repeat across tiles.
                    const float wave = 0.5f + 0.5f * std::sin((fx + 2 * std::sin(fy * 2 * kPi / T) * 3) * 2 * kPi / 16 + fy * 2 * kPi / 32);
                    Col water = Mix(shallow, deep, Smooth(0.52f, 0.95f, f));
                    if (kind != Overlay::Ice) water = Mix(water, Shade(water, 1.18f), Smooth(0.75f, 1.f, wave) * 0.35f * (0.6f + n));
                    else water = Mix(water, Hex(0xffffff), Smooth(0.7f, 0.9f, n) * 0.5f);
                    if (f > 0.5f) {
                        out = water;
                        // A light foam line along the shore.
                        const float foam = 1 - Smooth(0.0f, 0.06f, std::fabs(f - 0.545f));
                        if (kind == Overlay::Water) out = Mix(out, Hex(0xf2fbff), foam * 0.55f);
                    } else {
                        // Wet sand fading into the ground.
                        out = Alpha(Mix(rim, Shade(rim, 0.82f), Smooth(0.3f, 0.5f, f) + (n - 0.5f) * 0.3f), Smooth(0.33f, 0.44f, f));
                    }
                    break;
                }
                case Overlay::Road:
                case Overlay::SnowPath:
                case Overlay::AshPath:
                case Overlay::Cobble: {
                    const Col base = kind == Overlay::Road       ? Hex(0xc49a62)
                                     : kind == Overlay::SnowPath ? Hex(0xc3cfdc)
                                     : kind == Overlay::AshPath  ? Hex(0x3e3848)
                                                                 : Hex(0xb9ad98);
                    const Col edge = kind == Overlay::Road       ? Hex(0x9a7444)
                                     : kind == Overlay::SnowPath ? Hex(0xa9b8c9)
                                     : kind == Overlay::AshPath  ? Hex(0x2c2836)
                                                                 : Hex(0x8f8470);
                    Col road = Mix(Shade(base, 0.9f), Shade(base, 1.08f), n);
                    if (kind == Overlay::Cobble) {
                        // Round stones of uneven size: the nearest of jittered points (repeating
                        // every tile), with dark joints where two stones meet.
                        float d1 = 1e9f, d2 = 1e9f;
                        uint32_t stone = 0;
                        const int gx = static_cast<int>(fx / 8), gy = static_cast<int>(fy / 8);
                        for (int oy = -1; oy <= 1; ++oy)
                            for (int ox = -1; ox <= 1; ++ox) {
                                const int cx = gx + ox, cy = gy + oy, wx = (cx + 4) % 4, wy = (cy + 4) % 4;
                                const float px = cx * 8 + 2 + Hash01(wx, wy, 21) * 4, py = cy * 8 + 2 + Hash01(wx, wy, 22) * 4;
                                const float d = std::hypot(fx - px, fy - py);
                                if (d < d1) d2 = d1, d1 = d, stone = Hash(wx, wy, 23);
                                else if (d < d2) d2 = d;
                            }
                        road = Shade(road, 0.88f + (stone & 255) / 255.f * 0.22f);
                        road = Mix(road, Shade(road, 1.12f), Smooth(2.5f, 0.f, d1) * 0.5f);
                        road = Mix(Shade(road, 0.68f), road, Smooth(0.4f, 1.6f, d2 - d1));
                    } else if (Hash01(x, y, seed) > 0.985f) {
                        road = Shade(road, 0.75f);
                    }
                    out = Alpha(Mix(edge, road, Smooth(0.5f, 0.6f, f)), Smooth(0.4f, 0.5f, f));
                    break;
                }
                case Overlay::Rock:
                case Overlay::SnowRock:
                case Overlay::DarkRock: {
                    const Col base = kind == Overlay::DarkRock ? Hex(0x3a3347) : kind == Overlay::SnowRock ? Hex(0x7d8796) : Hex(0x8f8273);
                    // A ridge lit from the top left: the faces whose slope looks that way are
                    // lit, those looking the other way in shade, and the flat top between the
                    // rims is neither. The slope is the smooth one, level at the tile's sides,
                    // so the light fades out there and never stops at a tile's side (from the
                    // corners alone: the wander would light every tile in the same spots).
                    const auto [du, dv] = CornerSlope(mask, fx, fy);
                    const float light = std::clamp((du + dv) * T / 1.5f, -1.f, 1.f);
                    Col rock = Mix(Shade(base, 0.8f), Shade(base, 1.15f), n);
                    rock = Mix(rock, light > 0 ? Shade(base, 1.35f) : Shade(base, 0.6f), std::fabs(light) * 0.6f);
                    // Cracks, on a lattice that repeats with the tile.
                    const float crack = std::fabs(Noise(fx / 6.4f, fy / 6.4f, 5, seed + 5, kinds, inner + 5) - 0.5f);
                    rock = Mix(Shade(rock, 0.7f), rock, Smooth(0.02f, 0.06f, crack));
                    if (kind == Overlay::SnowRock) {
                        // Snow lies on the top and on the faces towards the light, a little
                        // greyer than the snow around, and leaves the shaded faces bare; a thin
                        // dark rim keeps the rock's outline against the snow.
                        const float cover = std::clamp(0.88f * (1 - Smooth(0.f, 0.5f, -light)) + 0.12f * Smooth(0.05f, 0.5f, light), 0.f, 1.f);
                        const Col snow = Mix(Hex(0xd3dee9), Hex(0xf4f8fc), Smooth(0.3f, 0.8f, n) * 0.7f + std::max(light, 0.f) * 0.3f);
                        rock = Mix(rock, snow, cover);
                        rock = Mix(Shade(base, 0.75f), rock, Smooth(0.5f, 0.62f, f));
                    }
                    if (f > 0.5f) {
                        out = rock;
                    } else {
                        // A soft shadow where the rock meets the ground.
                        out = Alpha(Hex(0x000000), 0.3f * Smooth(0.3f, 0.5f, f));
                    }
                    break;
                }
            }
            c.Over(x, y, out);
        }
    return c.px;
}

// ------------------------------------------------------------------ trees and plants

/// A tree 32x64: the top half above the hero, the bottom half (trunk) below.
Pixels TreePicture(int kind, uint32_t seed) {
    Canvas c(T, 2 * T);
    const float cx = 16, base = 60;
    c.Fill([=](float x, float y) { return Ellipse(x, y, cx, base - 1, 11, 3.5f); }, Alpha(Hex(0x000000), 0.28f), 2);
    if (kind == 3) {  // a dead tree of the dark lands
        const Col bark = Hex(0x2a2430);
        c.Fill([=](float x, float y) { return Segment(x, y, cx, base - 2, cx + 1, base - 30, 2.6f); }, bark);
        c.Fill([=](float x, float y) { return Segment(x, y, cx + 1, base - 22, cx + 9, base - 34, 1.4f); }, bark);
        c.Fill([=](float x, float y) { return Segment(x, y, cx, base - 26, cx - 8, base - 40, 1.3f); }, bark);
        c.Fill([=](float x, float y) { return Segment(x, y, cx + 1, base - 30, cx + 2, base - 46, 1.1f); }, bark);
        c.Fill([=](float x, float y) { return Segment(x, y, cx - 5, base - 34, cx - 11, base - 35, 0.8f); }, bark);
        return c.px;
    }
    const Col trunk = Hex(0x7a5232);
    c.Fill([=](float x, float y) { return Box(x, y, cx - 2.6f, base - 16, cx + 2.6f, base - 1, 1.2f); },
           [=](float x, float) { return Mix(Shade(trunk, 1.2f), Shade(trunk, 0.7f), (x - cx + 3) / 6); });
    if (kind == 0) {  // a round leafy tree
        const Col leaf = Hex(0x3f9a45), lit = Hex(0x7fd06a), dark = Hex(0x23602d);
        const std::array<std::array<float, 3>, 5> blobs{{{cx, 26, 11}, {cx - 7, 32, 8}, {cx + 7, 32, 8}, {cx - 3, 20, 7}, {cx + 4, 21, 7}}};
        for (const auto& b : blobs)
            c.Fill([=](float x, float y) { return Circle(x, y, b[0], b[1] + 1.5f, b[2]); }, dark);
        for (const auto& b : blobs)
            c.Fill([=](float x, float y) { return Circle(x, y, b[0], b[1], b[2] - 0.5f); }, [=](float x, float y) {
                const float t = std::hypot(x - b[0] + 3, y - b[1] + 3) / (b[2] + 3);
                return Mix(Mix(lit, leaf, Smooth(0.1f, 0.7f, t)), dark, Smooth(0.75f, 1.2f, t) * 0.6f + (TileNoise(x, y, seed) - 0.5f) * 0.3f);
            });
    } else {  // a pine, snowy in the north
        const Col needle = kind == 2 ? Hex(0x2f6b55) : Hex(0x2d7a4a), lit = kind == 2 ? Hex(0x4f8f77) : Hex(0x4fa866);
        for (int tier = 0; tier < 3; ++tier) {
            const float top = 6 + tier * 11, bottom = top + 22, half = 8 + tier * 3.2f;
            c.Fill([=](float x, float y) { return Triangle(x, y, cx, top, cx - half, bottom, cx + half, bottom); },
                   [=](float x, float y) { return Mix(lit, needle, (x - cx + half) / (2 * half) + (y - top) / 60); });
            if (kind == 2)
                c.Fill([=](float x, float y) {
                    return std::max(Triangle(x, y, cx, top, cx - half, bottom, cx + half, bottom), y - (top + 8 + std::sin(x) * 1.2f));
                }, Hex(0xf4f9ff));
        }
    }
    return c.px;
}

Pixels Plant(const std::string& kind, uint32_t seed) {
    Canvas c(T, T);
    auto shadow = [&](float w) { c.Fill([=](float x, float y) { return Ellipse(x, y, 16, 27, w, 2.5f); }, Alpha(Hex(0x000000), 0.22f), 1.5f); };
    if (kind == "bush" || kind == "snowbush") {
        shadow(11);
        const Col leaf = Hex(0x3f8f3f), lit = Hex(0x78c25e);
        for (const auto& blob : std::array<std::array<float, 3>, 3>{{{11, 20, 7}, {21, 20, 7}, {16, 15, 8}}}) {
            const float x0 = blob[0], y0 = blob[1], r = blob[2];
            c.Fill([=](float x, float y) { return Circle(x, y, x0, y0, r); },
                   [=](float x, float y) { return Mix(lit, leaf, std::hypot(x - x0 + 2, y - y0 + 3) / (r + 3)); });
        }
        if (kind == "snowbush")
            c.Fill([=](float x, float y) { return std::max(Circle(x, y, 16, 15, 8), y - 13.5f); }, Hex(0xf6fbff));
    } else if (kind == "stone" || kind == "darkstone") {
        shadow(9);
        const Col s = kind == "stone" ? Hex(0x9a948a) : Hex(0x4a4258);
        c.Fill([](float x, float y) { return Ellipse(x, y, 16, 21, 9, 6.5f); }, [=](float, float y) { return Mix(Shade(s, 1.3f), Shade(s, 0.75f), (y - 14) / 13); });
        c.Fill([](float x, float y) { return Ellipse(x, y, 13, 18, 3, 1.6f); }, Alpha(Hex(0xffffff), 0.25f));
    } else if (kind == "reeds") {
        for (int i = 0; i < 7; ++i) {
            const float x = 7 + i * 3 + (Hash01(i, 1, seed) - 0.5f) * 2, top = 6 + Hash01(i, 2, seed) * 8;
            c.Fill([=](float px, float py) { return Segment(px, py, x, 28, x + (i - 3) * 0.6f, top, 0.7f); }, Hex(0x6f8f3a), 0.8f);
            if (i % 2 == 0) c.Fill([=](float px, float py) { return Ellipse(px, py, x + (i - 3) * 0.6f, top + 2, 1.3f, 3); }, Hex(0x7a5232));
        }
    } else if (kind == "mushroom" || kind == "glowshroom") {
        shadow(6);
        const Col cap = kind == "mushroom" ? Hex(0xd8453a) : Hex(0x9a62e0);
        c.Fill([](float x, float y) { return Box(x, y, 14.5f, 18, 17.5f, 26, 1); }, Hex(0xf0e6d0));
        c.Fill([](float x, float y) { return std::max(Circle(x, y, 16, 19, 7), y - 19); }, cap);
        for (const auto& spot : std::array<std::array<float, 2>, 3>{{{-3, -3}, {2, -5}, {4, -2}}}) {
            const float dx = spot[0], dy = spot[1];
            c.Fill([=](float x, float y) { return Circle(x, y, 16 + dx, 19 + dy, 1.1f); }, Hex(0xffffff));
        }
        if (kind == "glowshroom") c.Fill([](float x, float y) { return Circle(x, y, 16, 17, 12); }, Alpha(Hex(0xb78cff), 0.15f), 6);
    } else if (kind == "flowers") {
        for (int i = 0; i < 5; ++i) {
            const float x = 7 + Hash01(i, 3, seed) * 18, y = 10 + Hash01(i, 4, seed) * 14;
            c.Fill([=](float px, float py) { return Segment(px, py, x, y, x, y + 6, 0.5f); }, Hex(0x3f8f3f), 0.8f);
            const Col petal = i % 3 == 0 ? Hex(0xff7aa8) : i % 3 == 1 ? Hex(0xffd84a) : Hex(0xffffff);
            for (int p = 0; p < 5; ++p) {
                const float a = p * 2 * kPi / 5;
                c.Fill([=](float px, float py) { return Circle(px, py, x + std::cos(a) * 1.6f, y + std::sin(a) * 1.6f, 1.3f); }, petal, 0.7f);
            }
            c.Fill([=](float px, float py) { return Circle(px, py, x, y, 0.9f); }, Hex(0xe08a20), 0.7f);
        }
    } else if (kind.rfind("herb", 0) == 0) {
        // Three looks of the healing herb: broad leaves, a tall stem with buds, a low rosette.
        const int look = kind == "herb" ? 0 : kind == "herb2" ? 1 : 2;
        shadow(7);
        const Col leaf = Hex(0x3aa55a), lit = Hex(0x8fe07a);
        const int leaves = look == 2 ? 7 : 5;
        for (int i = 0; i < leaves; ++i) {
            const float a = kPi * (0.15f + 0.7f * i / (leaves - 1)), len = look == 1 ? 13.f : 10.f - (look == 2) * 3;
            const float ex = 16 - std::cos(a) * len, ey = 26 - std::sin(a) * len;
            c.Fill([=](float x, float y) { return Segment(x, y, 16, 26, ex, ey, look == 0 ? 2.6f : 1.9f); },
                   [=](float x, float y) { return Mix(leaf, lit, 1 - std::hypot(x - ex, y - ey) / len); });
        }
        const Col bud = look == 0 ? Hex(0xff6f91) : look == 1 ? Hex(0x7fb8ff) : Hex(0xffe066);
        c.Fill([=](float x, float y) { return Circle(x, y, 16, look == 1 ? 9.f : 14.f, 2.4f); }, bud);
        c.Fill([=](float x, float y) { return Circle(x, y, 15.3f, look == 1 ? 8.2f : 13.2f, 0.9f); }, Alpha(Hex(0xffffff), 0.8f));
    } else if (kind == "log") {
        shadow(12);
        c.Fill([](float x, float y) { return Box(x, y, 5, 17, 27, 25, 3.5f); }, [](float, float y) { return Mix(Hex(0x9a6a3e), Hex(0x5a3a22), (y - 17) / 8); });
        c.Fill([](float x, float y) { return Ellipse(x, y, 26, 21, 2.6f, 4); }, Hex(0xd9b27a));
    } else if (kind == "bones") {
        c.Fill([](float x, float y) { return Segment(x, y, 9, 22, 22, 17, 1.3f); }, Hex(0xe8e0cc));
        c.Fill([](float x, float y) { return Circle(x, y, 22, 23, 3.2f); }, Hex(0xe8e0cc));
        c.Fill([](float x, float y) { return Circle(x, y, 21, 22.5f, 0.8f); }, Hex(0x2a2430));
    }
    return c.px;
}

// ------------------------------------------------------------------ town, people, things

/// A building of w x h tiles: walls, a roof, a door at the bottom middle.
Pixels Building(int w, int h, Col wall, Col roof, const std::string& sign, uint32_t seed) {
    const float W = w * T, H = h * T;
    Canvas c(w * T, h * T);
    const float roofBottom = H * 0.52f, doorW = 12;
    c.Fill([=](float x, float y) { return Box(x, y, 6, H - 10, W - 6, H - 1, 4); }, Alpha(Hex(0x000000), 0.25f), 3);
    c.Fill([=](float x, float y) { return Box(x, y, 8, roofBottom - 6, W - 8, H - 6, 1); }, [=](float x, float y) {
        const float plank = std::fmod(y, 7.f) < 0.9f ? 0.85f : 1.f;
        return Shade(Mix(Shade(wall, 1.08f), Shade(wall, 0.86f), (x - 8) / (W - 16) * 0.5f + TileNoise(std::fmod(x, 32.f), std::fmod(y, 32.f), seed) * 0.3f), plank);
    });
    // Roof: a gable in tiles, darker rows.
    c.Fill([=](float x, float y) { return std::max(Triangle(x, y, W / 2, 2, 1, roofBottom + 2, W - 1, roofBottom + 2), -(y - 1)); },
           [=](float x, float y) {
               const float row = std::fmod(y, 6.f) < 1.2f ? 0.78f : 1.f;
               const float side = x < W / 2 ? 1.1f : 0.9f;
               return Shade(roof, row * side * (0.92f + 0.16f * Hash01(static_cast<int>(x / 6), static_cast<int>(y / 6), seed)));
           });
    c.Fill([=](float x, float y) { return Segment(x, y, 1, roofBottom + 2, W - 1, roofBottom + 2, 1.4f); }, Shade(roof, 0.6f));
    // Door and windows.
    c.Fill([=](float x, float y) { return Box(x, y, W / 2 - doorW / 2, H - 24, W / 2 + doorW / 2, H - 6, 3); }, Hex(0x5a3a22));
    c.Fill([=](float x, float y) { return Circle(x, y, W / 2 + 3, H - 15, 1); }, Hex(0xf0c040));
    for (float wx : {W * 0.22f, W * 0.78f}) {
        c.Fill([=](float x, float y) { return Box(x, y, wx - 6, H - 25, wx + 6, H - 15, 1.5f); }, Hex(0x5a3a22));
        c.Fill([=](float x, float y) { return Box(x, y, wx - 4.5f, H - 23.5f, wx + 4.5f, H - 16.5f, 1); }, Hex(0xffe9a0));
        c.Fill([=](float x, float y) { return Segment(x, y, wx, H - 24, wx, H - 16, 0.5f); }, Hex(0x5a3a22));
    }
    // A sign over the door.
    if (!sign.empty()) {
        const float sy = roofBottom - 1;
        c.Fill([=](float x, float y) { return Box(x, y, W / 2 - 9, sy - 6, W / 2 + 9, sy + 6, 2); }, Hex(0x7a5232));
        c.Fill([=](float x, float y) { return Box(x, y, W / 2 - 7.5f, sy - 4.5f, W / 2 + 7.5f, sy + 4.5f, 1.5f); }, Hex(0xe9d3a0));
        const float cx = W / 2, cy = sy;
        if (sign == "anvil") {
            c.Fill([=](float x, float y) { return std::min(Box(x, y, cx - 5, cy - 3, cx + 5, cy - 0.5f, 0.5f), Box(x, y, cx - 2, cy - 1, cx + 2, cy + 3, 0.5f)); }, Hex(0x3a3a44));
        } else if (sign == "sword") {
            c.Fill([=](float x, float y) { return std::min(Segment(x, y, cx - 4, cy + 3, cx + 4, cy - 3, 0.8f), Segment(x, y, cx - 4, cy - 1, cx - 1, cy + 2, 0.8f)); }, Hex(0x4a4a58));
        } else if (sign == "coin") {
            c.Fill([=](float x, float y) { return Circle(x, y, cx, cy, 3.5f); }, Hex(0xf0c040));
        } else if (sign == "gem") {
            c.Fill([=](float x, float y) { return Triangle(x, y, cx, cy + 4, cx - 4, cy - 1, cx + 4, cy - 1); }, Hex(0xb05ae0));
            c.Fill([=](float x, float y) { return Box(x, y, cx - 4, cy - 3.5f, cx + 4, cy - 1, 0.5f); }, Hex(0xd89af0));
        } else if (sign == "bag") {
            c.Fill([=](float x, float y) { return Circle(x, y, cx, cy + 1, 3.5f); }, Hex(0x9a6a3e));
            c.Fill([=](float x, float y) { return Box(x, y, cx - 1.5f, cy - 4, cx + 1.5f, cy - 1.5f, 0.5f); }, Hex(0x9a6a3e));
        }
    }
    if (sign == "anvil") {  // the forge's chimney with a glow
        c.Fill([=](float x, float y) { return Box(x, y, W * 0.72f, 4, W * 0.72f + 9, 22, 1); }, Hex(0x6a5a52));
        c.Fill([=](float x, float y) { return Circle(x, y, W * 0.72f + 4.5f, 2, 4); }, Alpha(Hex(0xd0d0d0), 0.7f), 2);
    }
    return c.px;
}

struct Person {
    const char* name;
    Col robe, hair;
    int extra;  ///< 0 none, 1 staff, 2 sword, 3 pack, 4 cart, 5 hat, 6 three small figures
};

Pixels Figure(const Person& p) {
    Canvas c(T, T);
    auto one = [&](float cx, float s, Col robe, Col hair) {
        c.Fill([=](float x, float y) { return Ellipse(x, y, cx, 29, 6.5f * s, 2.2f * s); }, Alpha(Hex(0x000000), 0.28f), 1.5f);
        c.Fill([=](float x, float y) { return Box(x, y, cx - 6 * s, 29 - 16 * s, cx + 6 * s, 29, 4 * s); },
               [=](float x, float) { return Mix(Shade(robe, 1.15f), Shade(robe, 0.8f), (x - cx + 6 * s) / (12 * s)); });
        c.Fill([=](float x, float y) { return Circle(x, y, cx, 29 - 20 * s, 5.2f * s); }, Hex(0xf2c9a0));
        c.Fill([=](float x, float y) { return std::max(Circle(x, y, cx, 29 - 21 * s, 5.6f * s), y - (29 - 21.5f * s)); }, hair);
        c.Fill([=](float x, float y) { return Circle(x, y, cx - 1.8f * s, 29 - 19.5f * s, 0.7f * s); }, Hex(0x2a2430));
        c.Fill([=](float x, float y) { return Circle(x, y, cx + 1.8f * s, 29 - 19.5f * s, 0.7f * s); }, Hex(0x2a2430));
    };
    if (p.extra == 6) {
        one(8, 0.7f, Hex(0x5aa05a), Hex(0x6a4a2a));
        one(24, 0.7f, Hex(0xd0a040), Hex(0x2a2430));
        one(16, 0.78f, Hex(0x4a8ad0), Hex(0xe0c070));
        return c.px;
    }
    one(16, 1, p.robe, p.hair);
    switch (p.extra) {
        case 1:
            c.Fill([](float x, float y) { return Segment(x, y, 25, 29, 25, 6, 0.9f); }, Hex(0x7a5232));
            c.Fill([](float x, float y) { return Circle(x, y, 25, 5, 2.4f); }, Hex(0x7fd8ff));
            break;
        case 2:
            c.Fill([](float x, float y) { return Segment(x, y, 24, 27, 28, 9, 0.9f); }, Hex(0xd0d4e0));
            c.Fill([](float x, float y) { return Segment(x, y, 21.5f, 24, 26.5f, 25, 0.8f); }, Hex(0x7a5232));
            break;
        case 3:
            c.Fill([](float x, float y) { return Box(x, y, 19, 12, 27, 24, 2); }, Hex(0x9a6a3e));
            break;
        case 4:
            c.Fill([](float x, float y) { return Box(x, y, 20, 18, 31, 26, 1); }, Hex(0xa07040));
            c.Fill([](float x, float y) { return Circle(x, y, 25.5f, 27.5f, 2.5f); }, Hex(0x3a2a20));
            break;
        case 5:
            c.Fill([](float x, float y) { return std::min(Ellipse(x, y, 16, 8, 8, 2), Box(x, y, 12, 1, 20, 8, 1.5f)); }, Hex(0x6a3a8a));
            break;
        default: break;
    }
    return c.px;
}

Pixels Chest(int grade) {
    Canvas c(T, T);
    const std::array<Col, 6> wood{Hex(0), Hex(0x9a6a3e), Hex(0x7a6a5a), Hex(0x8a9ab0), Hex(0xc9962e), Hex(0x6a3fa0)};
    const std::array<Col, 6> band{Hex(0), Hex(0x5a3a22), Hex(0x4a4a52), Hex(0xe0e8f0), Hex(0xfff0a0), Hex(0xd8b0ff)};
    const Col w = wood[grade], b = band[grade];
    c.Fill([](float x, float y) { return Ellipse(x, y, 16, 27, 12, 2.8f); }, Alpha(Hex(0x000000), 0.3f), 1.5f);
    c.Fill([](float x, float y) { return Box(x, y, 5, 14, 27, 27, 2); }, [=](float, float y) { return Mix(w, Shade(w, 0.7f), (y - 14) / 13); });
    c.Fill([](float x, float y) { return Box(x, y, 5, 8, 27, 15, 4); }, [=](float, float y) { return Mix(Shade(w, 1.25f), w, (y - 8) / 7); });
    for (float bx : {9.f, 23.f}) c.Fill([=](float x, float y) { return Box(x, y, bx - 1.3f, 8, bx + 1.3f, 27, 0.5f); }, b);
    c.Fill([](float x, float y) { return Box(x, y, 14, 14, 18, 19, 1); }, b);
    c.Fill([](float x, float y) { return Circle(x, y, 16, 16.5f, 0.9f); }, Hex(0x2a2430));
    if (grade >= 4) c.Fill([](float x, float y) { return Circle(x, y, 16, 12, 15); }, Alpha(grade == 4 ? Hex(0xffe070) : Hex(0xc99aff), 0.16f), 6);
    return c.px;
}

Pixels Thing(const std::string& kind) {
    Canvas c(T, T);
    if (kind == "board") {  // the quest board
        for (float px : {7.f, 25.f}) c.Fill([=](float x, float y) { return Box(x, y, px - 1.3f, 10, px + 1.3f, 30, 0.5f); }, Hex(0x5a3a22));
        c.Fill([](float x, float y) { return Box(x, y, 3, 4, 29, 22, 1.5f); }, Hex(0x9a6a3e));
        c.Fill([](float x, float y) { return Box(x, y, 5, 6, 27, 20, 1); }, Hex(0x7a5232));
        for (const auto& note : std::array<std::array<float, 2>, 4>{{{7, 7.5f}, {16, 8.5f}, {11, 13.5f}, {20, 13}}}) {
            const float x0 = note[0], y0 = note[1];
            c.Fill([=](float x, float y) { return Box(x, y, x0, y0, x0 + 6, y0 + 5.5f, 0.5f); }, Hex(0xf4ead0));
        }
        c.Fill([](float x, float y) { return Circle(x, y, 23, 8.8f, 1); }, Hex(0xd04040));
    } else if (kind == "camp") {  // where a band stands: trampled ground and its banner
        c.Fill([](float x, float y) { return Ellipse(x, y, 16, 24, 14, 6); }, Alpha(Hex(0x5a4030), 0.35f), 3);
        c.Fill([](float x, float y) { return Segment(x, y, 26, 27, 26, 5, 0.8f); }, Hex(0x5a3a22));
        c.Fill([](float x, float y) { return Triangle(x, y, 26.5f, 5, 26.5f, 13, 17, 9); }, Hex(0xc03a3a));
    } else if (kind == "well") {
        c.Fill([](float x, float y) { return Ellipse(x, y, 16, 26, 12, 3); }, Alpha(Hex(0x000000), 0.3f), 1.5f);
        c.Fill([](float x, float y) { return Box(x, y, 5, 15, 27, 27, 4); }, [](float, float y) { return Mix(Hex(0xb0a898), Hex(0x7a7466), (y - 15) / 12); });
        c.Fill([](float x, float y) { return Ellipse(x, y, 16, 15.5f, 9, 3); }, Hex(0x2f6fa8));
        for (float px : {6.f, 26.f}) c.Fill([=](float x, float y) { return Box(x, y, px - 1, 2, px + 1, 16, 0.3f); }, Hex(0x5a3a22));
        c.Fill([](float x, float y) { return Triangle(x, y, 16, -1, 3, 6, 29, 6); }, Hex(0xb0473a));
    } else if (kind == "waystone") {  // stands beside a zone's gate
        c.Fill([](float x, float y) { return Ellipse(x, y, 16, 28, 8, 2.4f); }, Alpha(Hex(0x000000), 0.3f), 1.5f);
        c.Fill([](float x, float y) { return Box(x, y, 10, 6, 22, 29, 4); }, [](float x, float) { return Mix(Hex(0xb8b4c0), Hex(0x7a7688), (x - 10) / 12); });
        c.Fill([](float x, float y) { return Circle(x, y, 16, 14, 3); }, Hex(0x7fd8ff));
        c.Fill([](float x, float y) { return Circle(x, y, 16, 14, 8); }, Alpha(Hex(0x7fd8ff), 0.25f), 4);
    } else if (kind == "fence") {
        c.Fill([](float x, float y) { return Box(x, y, -1, 15, 33, 18, 0.5f); }, Hex(0x9a6a3e));
        c.Fill([](float x, float y) { return Box(x, y, -1, 22, 33, 25, 0.5f); }, Hex(0x8a5a32));
        for (float px : {6.f, 22.f}) c.Fill([=](float x, float y) { return Box(x, y, px - 1.8f, 11, px + 1.8f, 28, 0.8f); }, Hex(0x7a5232));
    } else if (kind == "lamp") {
        c.Fill([](float x, float y) { return Segment(x, y, 16, 29, 16, 8, 1.1f); }, Hex(0x3a3a44));
        c.Fill([](float x, float y) { return Box(x, y, 12.5f, 3, 19.5f, 10, 1.5f); }, Hex(0xffe39a));
        c.Fill([](float x, float y) { return Circle(x, y, 16, 6.5f, 10); }, Alpha(Hex(0xffe39a), 0.2f), 5);
    } else if (kind == "crate") {
        c.Fill([](float x, float y) { return Box(x, y, 6, 10, 26, 29, 1); }, Hex(0xa07448));
        c.Fill([](float x, float y) { return std::min(Segment(x, y, 7, 11, 25, 28, 0.9f), Segment(x, y, 25, 11, 7, 28, 0.9f)); }, Hex(0x7a5232));
    }
    return c.px;
}

/// A bridge over a river running north to south: 5 cells long, 2 tall (a deck and its rails).
Pixels Bridge(bool broken) {
    Canvas c(5 * T, 2 * T);
    const float y0 = 18, y1 = 46;
    c.Fill([=](float x, float y) { return Box(x, y, 2, y1 - 2, 158, y1 + 5, 3); }, Alpha(Hex(0x000000), 0.3f), 3);
    for (int i = 0; i < 30; ++i) {
        const float x0 = 4 + i * 5.1f;
        if (broken && (i == 13 || i == 14 || i == 17)) continue;
        const float sag = broken && i > 11 && i < 19 ? 2.5f : 0;
        c.Fill([=](float x, float y) { return Box(x, y, x0, y0 + sag, x0 + 4.4f, y1 + sag, 0.8f); }, [=](float, float y) {
            return Mix(Hex(0xb88a56), Hex(0x8a6038), (y - y0) / (y1 - y0) + Hash01(i, 0, 7) * 0.2f);
        });
    }
    for (float ry : {y0 - 2, y1 + 1}) {
        if (broken) {
            c.Fill([=](float x, float y) { return Box(x, y, 2, ry - 1.5f, 64, ry + 1.5f, 1); }, Hex(0x6a4a2a));
            c.Fill([=](float x, float y) { return Box(x, y, 100, ry - 1.5f, 158, ry + 1.5f, 1); }, Hex(0x6a4a2a));
        } else {
            c.Fill([=](float x, float y) { return Box(x, y, 2, ry - 1.5f, 158, ry + 1.5f, 1); }, Hex(0x6a4a2a));
        }
        for (float px : {4.f, 40.f, 80.f, 120.f, 156.f})
            if (!broken || px < 64 || px > 100) c.Fill([=](float x, float y) { return Circle(x, y, px, ry, 2.6f); }, Hex(0x5a3a22));
    }
    return c.px;
}

Pixels Solid(Col c) {
    Pixels p(T, T, Pack(c));
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(RPG_DEFAULT_DATA_DIR) + "/maps";

    // Grounds: a row of sixteen corner tiles for each look ("meadow_<corners>_<look>"); the
    // town's plaza, paved, has its looks alone.
    Sheet ground{"ground"};
    for (size_t g = 0; g < kGrounds.size(); ++g) {
        const bool paved = std::string(kGrounds[g].name) == "plaza";
        for (int look = 0; look < kGroundLooks; ++look)
            for (int corners = 0; corners < (paved ? 1 : 16); ++corners)
                ground.Add(GroundTile(kGrounds[g], corners, look, GroundSeed(g)),
                           std::string(kGrounds[g].name) + "_" + (paved ? "" : std::to_string(corners) + "_") + std::to_string(look),
                           paved ? json::object() : json{{"mask", corners}}, "ground");
    }

    // Edges: sixteen corner tiles per overlay. Water and rock block the way where three or
    // four corners are in; a road never does.
    Sheet edges{"edges"};
    const std::array<std::pair<Overlay, const char*>, 10> overlays{{{Overlay::Water, "water"}, {Overlay::Ice, "ice"}, {Overlay::Tar, "tar"},
                                                                   {Overlay::Road, "road"}, {Overlay::Cobble, "cobble"}, {Overlay::Rock, "rock"},
                                                                   {Overlay::SnowRock, "snowrock"}, {Overlay::DarkRock, "darkrock"},
                                                                   {Overlay::SnowPath, "snowpath"}, {Overlay::AshPath, "ashpath"}}};
    for (size_t k = 0; k < overlays.size(); ++k)
        for (int mask = 0; mask < 16; ++mask) {
            const int corners = __builtin_popcount(mask);
            const Overlay o = overlays[k].first;
            const bool blocks = o != Overlay::Road && o != Overlay::Cobble && o != Overlay::SnowPath && o != Overlay::AshPath;
            json extra = {{"mask", mask}};
            if (blocks) extra["solid"] = corners >= 3;
            edges.Add(CornerTile(overlays[k].first, mask, static_cast<uint32_t>(k * 101 + 13)),
                      std::string(overlays[k].second) + "_" + std::to_string(mask), extra, overlays[k].second);
        }
    // The middles of lakes and ridges: water and rock with all four corners in, in fifteen more
    // textures by the kinds of their corners ("rock_15_<kinds>"; kinds 0 is the plain "rock_15").
    for (size_t k = 0; k < overlays.size(); ++k) {
        const Overlay o = overlays[k].first;
        if (o == Overlay::Road || o == Overlay::Cobble || o == Overlay::SnowPath || o == Overlay::AshPath) continue;
        for (int kinds = 1; kinds < 16; ++kinds)
            edges.Add(CornerTile(o, 15, static_cast<uint32_t>(k * 101 + 13), 0, kinds), std::string(overlays[k].second) + "_15_" + std::to_string(kinds),
                      {{"mask", 15}, {"kinds", kinds}, {"solid", true}}, overlays[k].second);
    }

    // Blends across the zone borders, where the look of one zone meets the next one's in a pass
    // or along a ridge: the tile turns from the look of the zone north (or west) of the border at
    // its top (or left) side into the look of the zone south (or east) at the other side. The
    // world generator lays them on the first row (or column) past a border whose two zones look
    // different; these are the borders of the world's six zones. A ground's blend is laid by its
    // corners like the ground itself: "<north>~<south>_v_<corners>" turns the first ground's tile
    // of those corners into the second's.
    Sheet blends{"blends"};
    auto blend = [](const Pixels& a, const Pixels& b, bool across) {
        Pixels out(T, T, 0);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                const float t = Smooth(0.f, static_cast<float>(T), (across ? x : y) + 0.5f);
                const Col p = Unpack(a.At(x, y)), q = Unpack(b.At(x, y));
                const float alpha = p.a + (q.a - p.a) * t;
                Col m{0, 0, 0, alpha};
                if (alpha > 0) {
                    const float wp = p.a * (1 - t) / alpha, wq = q.a * t / alpha;
                    m = {p.r * wp + q.r * wq, p.g * wp + q.g * wq, p.b * wp + q.b * wq, alpha};
                }
                out.rgba[static_cast<size_t>(y) * T + x] = Pack(m);
            }
        return out;
    };
    auto groundIndex = [](const std::string& name) {
        for (size_t g = 0; g < kGrounds.size(); ++g)
            if (name == kGrounds[g].name) return g;
        std::fprintf(stderr, "tilegen: no ground %s\n", name.c_str());
        std::exit(1);
    };
    auto overlayIndex = [&](const std::string& name) {
        for (size_t k = 0; k < overlays.size(); ++k)
            if (name == overlays[k].second) return k;
        std::fprintf(stderr, "tilegen: no overlay %s\n", name.c_str());
        std::exit(1);
    };
    struct Border {
        const char* first;   ///< north or west
        const char* second;  ///< south or east
        bool across;         ///< the border runs north-south: the blend goes left to right
    };
    for (const Border& b : std::array<Border, 7>{{{"snow", "hills", false}, {"dark", "marsh", false}, {"hills", "meadow", false},
                                                  {"marsh", "forest", false}, {"snow", "dark", true}, {"hills", "marsh", true},
                                                  {"meadow", "forest", true}}}) {
        const size_t g1 = groundIndex(b.first), g2 = groundIndex(b.second);
        for (int corners = 0; corners < 16; ++corners)
            blends.Add(blend(GroundTile(kGrounds[g1], corners, 0, GroundSeed(g1)), GroundTile(kGrounds[g2], corners, 0, GroundSeed(g2)), b.across),
                       std::string(b.first) + "~" + b.second + (b.across ? "_h_" : "_v_") + std::to_string(corners), {{"mask", corners}}, "ground");
    }
    for (const Border& b : std::array<Border, 5>{{{"snowrock", "rock", false}, {"darkrock", "rock", false}, {"snowrock", "darkrock", true},
                                                  {"snowpath", "road", false}, {"snowpath", "ashpath", true}}}) {
        const size_t k1 = overlayIndex(b.first), k2 = overlayIndex(b.second);
        const uint32_t seed1 = static_cast<uint32_t>(k1 * 101 + 13), seed2 = static_cast<uint32_t>(k2 * 101 + 13);
        const bool rock = overlays[k1].first == Overlay::SnowRock || overlays[k1].first == Overlay::DarkRock || overlays[k1].first == Overlay::Rock;
        for (int mask = 0; mask < 16; ++mask) {
            json extra = {{"mask", mask}};
            if (rock) extra["solid"] = __builtin_popcount(mask) >= 3;
            // Both looks with the first one's edge, so the edge does not blur where they mix.
            blends.Add(blend(CornerTile(overlays[k1].first, mask, seed1), CornerTile(overlays[k2].first, mask, seed2, seed1), b.across),
                       std::string(b.first) + "~" + b.second + (b.across ? "_h_" : "_v_") + std::to_string(mask), extra,
                       std::string(b.first) + "~" + b.second);
        }
    }

    // Nature: trees in two halves (the top is drawn over the hero), plants and stones.
    Sheet nature{"nature"};
    const std::array<const char*, 4> trees{"oak", "pine", "snowpine", "deadtree"};
    for (size_t k = 0; k < trees.size(); ++k) {
        Canvas whole(T, 2 * T);
        whole.px = TreePicture(static_cast<int>(k), static_cast<uint32_t>(k + 40));
        nature.Add(whole.Cut(0, 0), std::string(trees[k]) + "_top", json::object(), "canopy");
        nature.Add(whole.Cut(0, 1), std::string(trees[k]) + "_trunk", {{"solid", true}}, "tree");
    }
    for (const char* p : {"bush", "snowbush", "stone", "darkstone", "reeds", "mushroom", "glowshroom", "flowers", "log", "bones"})
        nature.Add(Plant(p, 77), p, std::string(p) == "bush" || std::string(p) == "snowbush" || std::string(p) == "stone" ||
                                            std::string(p) == "darkstone" || std::string(p) == "log"
                                        ? json{{"solid", true}}
                                        : json::object(),
                   "decor");
    for (const char* h : {"herb", "herb2", "herb3"}) nature.Add(Plant(h, 5), h, {{"herb", h}}, "herb");

    // The town: buildings cut into tiles, things, people and chests. A building's top row is its
    // roof's ridge: the hero may walk there, behind the building, and the map draws that row
    // over him; the rows below are solid.
    Sheet town{"town"};
    struct House {
        const char* name;
        int w, h;
        Col wall, roof;
        const char* sign;
    };
    const std::array<House, 7> houses{{{"forge", 3, 3, Hex(0x9a8a7a), Hex(0x5a5a6a), "anvil"},
                                       {"barracks", 4, 3, Hex(0xb09a7a), Hex(0x8a3a3a), "sword"},
                                       {"rareshop", 3, 3, Hex(0xc8b8d8), Hex(0x5a3a8a), "gem"},
                                       {"shop", 3, 3, Hex(0xd8c090), Hex(0x3a7a4a), "coin"},
                                       {"buyer", 3, 3, Hex(0xd0b088), Hex(0x2f5f8a), "bag"},
                                       {"house", 3, 3, Hex(0xe0cfa8), Hex(0xb0553a), ""},
                                       {"cottage", 2, 2, Hex(0xd8c8a0), Hex(0x8a6a3a), ""}}};
    for (const auto& h : houses) {
        Canvas pic(h.w * T, h.h * T);
        pic.px = Building(h.w, h.h, h.wall, h.roof, h.sign, 3);
        for (int r = 0; r < h.h; ++r)
            for (int col = 0; col < h.w; ++col)
                town.Add(pic.Cut(col, r), std::string(h.name) + "_" + std::to_string(col) + "_" + std::to_string(r),
                         r == 0 ? json::object() : json{{"solid", true}}, "building");
    }
    for (const char* t : {"board", "camp", "well", "waystone", "fence", "lamp", "crate"})
        town.Add(Thing(t), t, std::string(t) == "fence" || std::string(t) == "well" || std::string(t) == "crate" ? json{{"solid", true}} : json::object(),
                 "thing");
    const std::array<Person, 10> people{{{"guide", Hex(0x3a6ad0), Hex(0xe8e8f0), 1},
                                         {"beginners", Hex(0), Hex(0), 6},
                                         {"trainer", Hex(0xb03a3a), Hex(0x3a2a20), 2},
                                         {"gambler", Hex(0x7a3aa0), Hex(0x2a2430), 5},
                                         {"merchant", Hex(0xd08a2a), Hex(0x6a4a2a), 4},
                                         {"villager1", Hex(0x4a9a6a), Hex(0xa06a3a), 0},
                                         {"villager2", Hex(0xc05a7a), Hex(0xe0c070), 0},
                                         {"villager3", Hex(0x6a7a8a), Hex(0x2a2430), 3},
                                         {"smith", Hex(0x5a4a4a), Hex(0x2a2430), 0},
                                         {"orc", Hex(0x4a7a2a), Hex(0x2a3a1a), 2}}};
    for (const auto& p : people) town.Add(Figure(p), p.name, json::object(), "person");
    for (int g = 1; g <= 5; ++g) town.Add(Chest(g), "chest_" + std::to_string(g), {{"grade", g}}, "chest");

    // The bridge: one picture, intact and broken.
    Sheet bridge{"bridge"};
    bridge.tileW = 5 * T;
    bridge.tileH = 2 * T;
    bridge.Add(Bridge(false), "bridge", json::object(), "bridge");
    bridge.Add(Bridge(true), "bridge_broken", json::object(), "bridge");

    // Marks for the editor and the game's rules, in hidden layers: the zone of a cell, a cell
    // kept open (under the bridge) or closed.
    Sheet marks{"marks"};
    const std::array<uint32_t, 7> zoneColours{0, 0x74c05a, 0x2d7a4a, 0x5fb3e3, 0xd0b060, 0xe0ecf4, 0x6a5a8a};
    for (int z = 1; z <= 6; ++z) marks.Add(Solid(Hex(zoneColours[z], 0.45f)), "zone_" + std::to_string(z), {{"zone", z}}, "zone");
    marks.Add(Solid(Hex(0x40ff40, 0.45f)), "open", {{"solid", false}}, "mark");
    marks.Add(Solid(Hex(0xff4040, 0.45f)), "closed", {{"solid", true}}, "mark");
    {
        // The fog over what the hero has not seen: dark, a little cloudy, seamless.
        Canvas fog(T, T);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) fog.Over(x, y, Alpha(Mix(Hex(0x141622), Hex(0x2a2d40), TileNoise(x + 0.5f, y + 0.5f, 404)), 0.94f));
        marks.Add(fog.px, "fog", json::object(), "fog");
    }

    for (const Sheet* s : {&ground, &edges, &nature, &town, &bridge, &marks, &blends})
        if (!s->Write(dir)) {
            std::fprintf(stderr, "tilegen: cannot write %s in %s\n", s->name.c_str(), dir.c_str());
            return 1;
        }
    std::printf("tilegen: wrote ground, edges, nature, town, bridge, marks and blends to %s\n", dir.c_str());
    return 0;
}

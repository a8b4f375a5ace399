// Writes the world map, data/maps/world.tmj, from the tile sets tilegen wrote beside it:
//
//   worldgen [MAP_DIR] [SEED]      (default: data/maps of the source tree, seed 1)
//
// The same seed writes the same file. The world is six zones of 64x64 cells in two columns:
//
//     5 snow     | 6 dark lands
//     4 hills    | 3 river and marsh
//     1 meadow   | 2 forest            (the town stands in zone 1)
//
// Rock ridges part the zones; a road runs 1 -> 2 -> 3 -> 4 -> 5 -> 6 through one pass in each
// ridge, where a zone gate stands on either side. Bands stand beside the roads, stronger the
// farther they are from the town on foot; chests lie off the road, better in the later zones.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Random.h"

using nlohmann::json;
using platform::Random;

namespace {

constexpr int W = 128, H = 192, T = 32;
constexpr int kZoneSide = 64;
constexpr int kPassDepth = 5;  ///< a pass reaches this many cells either side of its ridge's middle

// ------------------------------------------------------------------ tile sets

struct Tileset {
    std::string file;
    int firstGid = 1;
    int count = 0;
    std::map<std::string, int> byName;  ///< name -> local id
    std::map<int, bool> solid;          ///< local id -> solid, where the tile says
    int tileW = T, tileH = T;
};

struct Tiles {
    std::vector<Tileset> sets;
    std::map<std::string, uint32_t> gid;  ///< tile name -> map id
    std::map<uint32_t, bool> solid;
    std::map<uint32_t, std::pair<int, int>> size;
    std::map<uint32_t, std::string> nameOf;  ///< map id -> tile name

    bool Load(const std::string& dir) {
        int next = 1;
        for (const char* name : {"ground", "edges", "nature", "town", "bridge", "marks", "blends"}) {
            std::ifstream in(dir + "/" + name + ".tsj");
            if (!in) {
                std::fprintf(stderr, "worldgen: no %s/%s.tsj (run tilegen first)\n", dir.c_str(), name);
                return false;
            }
            const json j = json::parse(in);
            Tileset ts;
            ts.file = std::string(name) + ".tsj";
            ts.firstGid = next;
            ts.count = j.at("tilecount").get<int>();
            ts.tileW = j.at("tilewidth").get<int>();
            ts.tileH = j.at("tileheight").get<int>();
            for (const auto& t : j.at("tiles")) {
                const int id = t.at("id").get<int>();
                for (const auto& p : t.at("properties")) {
                    if (p.at("name") == "name") ts.byName[p.at("value").get<std::string>()] = id;
                    if (p.at("name") == "solid") ts.solid[id] = p.at("value").get<bool>();
                }
            }
            for (const auto& [n, id] : ts.byName) {
                gid[n] = static_cast<uint32_t>(ts.firstGid + id);
                nameOf[static_cast<uint32_t>(ts.firstGid + id)] = n;
                size[static_cast<uint32_t>(ts.firstGid + id)] = {ts.tileW, ts.tileH};
            }
            for (const auto& [id, s] : ts.solid) solid[static_cast<uint32_t>(ts.firstGid + id)] = s;
            next += ts.count;
            sets.push_back(ts);
        }
        return true;
    }
    uint32_t operator[](const std::string& name) const {
        auto it = gid.find(name);
        if (it == gid.end()) {
            std::fprintf(stderr, "worldgen: no tile named %s\n", name.c_str());
            std::exit(1);
        }
        return it->second;
    }
};

// ------------------------------------------------------------------ the world being made

enum class Terrain : uint8_t { Ground, Water, Rock, Road, Plaza };

struct Cell {
    int c = 0, r = 0;
    bool operator==(const Cell&) const = default;
};

int Idx(int c, int r) { return r * W + c; }
bool In(int c, int r) { return c >= 0 && r >= 0 && c < W && r < H; }

int ZoneOf(int c, int r) {
    const bool right = c >= kZoneSide;
    const int band = r / kZoneSide;  // 0 top, 2 bottom
    if (band == 2) return right ? 2 : 1;
    if (band == 1) return right ? 3 : 4;
    return right ? 6 : 5;
}

struct Zone {
    const char* ground;
    const char* water;
    const char* rock;
    const char* road;
    std::vector<std::string> trees;
    float treeDensity;
    std::vector<std::string> decor;  ///< walkable decorations
    std::vector<std::string> props;  ///< solid decorations
};

const std::array<Zone, 7> kZones{{
    {},
    {"meadow", "water", "rock", "road", {"oak"}, 0.035f, {"flowers", "flowers", "mushroom"}, {"bush", "stone"}},
    {"forest", "water", "rock", "road", {"pine", "pine", "oak"}, 0.20f, {"mushroom", "flowers", "log"}, {"bush", "log", "stone"}},
    {"marsh", "water", "rock", "road", {"oak", "pine"}, 0.05f, {"reeds", "reeds", "flowers"}, {"bush", "log"}},
    {"hills", "water", "rock", "road", {"oak", "pine"}, 0.03f, {"flowers", "stone"}, {"stone", "stone", "bush"}},
    {"snow", "ice", "snowrock", "snowpath", {"snowpine"}, 0.09f, {}, {"snowbush", "stone"}},
    {"dark", "tar", "darkrock", "ashpath", {"deadtree"}, 0.06f, {"bones", "glowshroom", "glowshroom"}, {"darkstone", "darkstone"}},
}};

/// The look of a cell's ground, rock or road (`look`): its zone's, or, on the first row (or
/// column) past a zone border whose two zones look different, the blend from the look beyond
/// the border into its own ("<beyond>~<own>_v", or "_h" across a north-south border), so that
/// the ridges and the roads through the passes do not change their look along a straight line.
std::string LookAt(int c, int r, const char* Zone::*look) {
    const char* own = kZones[ZoneOf(c, r)].*look;
    std::string beyond, axis;
    if (r > 0 && r % kZoneSide == 0) beyond = kZones[ZoneOf(c, r - 1)].*look, axis = "_v";
    else if (c == kZoneSide) beyond = kZones[ZoneOf(c - 1, r)].*look, axis = "_h";
    if (beyond.empty() || beyond == own) return own;
    return beyond + "~" + own + axis;
}

struct Object {
    int id = 0;
    std::string name, type, layer;
    std::string shape = "rect";  ///< rect, point, tile
    float x = 0, y = 0, w = 0, h = 0;  ///< map pixels (tile objects: bottom-left)
    uint32_t gid = 0;
    bool visible = true;
    json props = json::array();
    void Prop(const std::string& n, const json& v, const std::string& t = "") {
        const std::string kind = !t.empty() ? t : v.is_boolean() ? "bool" : v.is_number_integer() ? "int" : v.is_number() ? "float" : "string";
        props.push_back({{"name", n}, {"type", kind}, {"value", v}});
    }
};

class World {
public:
    explicit World(const Tiles& tiles) : tiles_(tiles) {
        for (auto* l : {&ground, &water, &roads, &paving, &rocks, &decor, &buildings, &trees, &canopy, &roofs, &zoneMap, &passage})
            l->assign(W * H, 0);
        terrain.assign(W * H, Terrain::Ground);
        reserved.assign(W * H, 0);
    }

    const Tiles& tiles_;
    std::vector<Terrain> terrain;
    std::vector<uint8_t> reserved;  ///< kept free of trees and things (roads, passes, town)
    /// `paving`: the town's cobbles, over the roads, so that a road's edge and the square's
    /// can share a cell.
    std::vector<uint32_t> ground, water, roads, paving, rocks, decor, buildings, trees, canopy, roofs, zoneMap, passage;
    std::vector<Object> objects;
    int nextId = 1;

    Terrain& At(int c, int r) { return terrain[Idx(c, r)]; }
    void Set(int c, int r, Terrain t) {
        if (In(c, r)) At(c, r) = t;
    }
    Object& Add(Object o) {
        o.id = nextId++;
        objects.push_back(std::move(o));
        return objects.back();
    }
    /// A tile object standing on cell (c, r): its picture's bottom-left on the cell's bottom-left,
    /// centred across the cell.
    Object& AddTileObject(const std::string& layer, const std::string& name, const std::string& type, const std::string& tile, float c,
                          float r) {
        Object o;
        o.layer = layer;
        o.name = name;
        o.type = type;
        o.shape = "tile";
        o.gid = tiles_[tile];
        const auto [tw, th] = tiles_.size.at(o.gid);
        o.w = static_cast<float>(tw);
        o.h = static_cast<float>(th);
        o.x = (c + 0.5f) * T - o.w / 2;
        o.y = (r + 1) * T;
        return Add(o);
    }
    Object& AddPoint(const std::string& layer, const std::string& name, const std::string& type, float c, float r) {
        Object o;
        o.layer = layer;
        o.name = name;
        o.type = type;
        o.shape = "point";
        o.x = (c + 0.5f) * T;
        o.y = (r + 0.5f) * T;
        return Add(o);
    }
    Object& AddRect(const std::string& layer, const std::string& name, const std::string& type, float c0, float r0, float cols, float rows) {
        Object o;
        o.layer = layer;
        o.name = name;
        o.type = type;
        o.x = c0 * T;
        o.y = r0 * T;
        o.w = cols * T;
        o.h = rows * T;
        return Add(o);
    }

    // ---- corner tiles from the terrain: a corner is in when two or more of its cells are.
    uint32_t CornerTile(Terrain t, int c, int r, const std::string& family) {
        auto in = [&](int vc, int vr) {
            int n = 0;
            for (int dr = -1; dr <= 0; ++dr)
                for (int dc = -1; dc <= 0; ++dc) {
                    const int cc = std::clamp(vc + dc, 0, W - 1), rr = std::clamp(vr + dr, 0, H - 1);
                    n += terrain[Idx(cc, rr)] == t;
                }
            return n >= 2;
        };
        const int mask = (in(c, r) ? 1 : 0) | (in(c + 1, r) ? 2 : 0) | (in(c, r + 1) ? 4 : 0) | (in(c + 1, r + 1) ? 8 : 0);
        return mask == 0 ? 0 : tiles_[family + "_" + std::to_string(mask)];
    }

    bool Solid(int c, int r) const {
        if (!In(c, r)) return true;
        bool solid = false;
        for (const auto* l : {&ground, &water, &roads, &paving, &rocks, &decor, &buildings, &trees, &canopy, &roofs, &passage}) {
            const uint32_t g = (*l)[Idx(c, r)];
            if (!g) continue;
            if (auto it = tiles_.solid.find(g); it != tiles_.solid.end()) solid = it->second;
        }
        return solid;
    }

    /// Steps on foot from a cell to every cell (-1: cannot be reached).
    std::vector<int> Distances(Cell from) const {
        std::vector<int> d(W * H, -1);
        std::deque<Cell> q{from};
        d[Idx(from.c, from.r)] = 0;
        while (!q.empty()) {
            const Cell p = q.front();
            q.pop_front();
            for (auto [dc, dr] : std::array<std::pair<int, int>, 4>{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}}) {
                const int c = p.c + dc, r = p.r + dr;
                if (!In(c, r) || d[Idx(c, r)] >= 0 || Solid(c, r)) continue;
                d[Idx(c, r)] = d[Idx(p.c, p.r)] + 1;
                q.push_back({c, r});
            }
        }
        return d;
    }
};

float Noise1(int i, int seed) {
    // A smooth wobble along a line from the seeded random source: a few sines.
    static std::map<int, std::array<float, 6>> waves;
    auto& w = waves[seed];
    if (w[0] == 0) {
        for (auto& v : w) v = Random::Range(0.5f, 3.0f);
    }
    return std::sin(i * 0.11f * w[0] + w[1]) * 0.6f + std::sin(i * 0.23f * w[2] + w[3]) * 0.3f + std::sin(i * 0.5f * w[4] + w[5]) * 0.1f;
}

/// A road two cells wide from a to b through the waypoints, wandering a little.
void Road(World& w, const std::vector<Cell>& points, Terrain kind = Terrain::Road, int width = 2) {
    for (size_t i = 1; i < points.size(); ++i) {
        const Cell a = points[i - 1], b = points[i];
        const int steps = std::max(std::abs(b.c - a.c), std::abs(b.r - a.r)) * 2 + 1;
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / steps;
            const float c = a.c + (b.c - a.c) * t, r = a.r + (b.r - a.r) * t;
            for (int dc = 0; dc < width; ++dc)
                for (int dr = 0; dr < width; ++dr) {
                    const int cc = static_cast<int>(std::floor(c)) + dc - width / 2 + 1, rr = static_cast<int>(std::floor(r)) + dr - width / 2 + 1;
                    if (!In(cc, rr)) continue;
                    if (w.At(cc, rr) != Terrain::Plaza) w.Set(cc, rr, kind);
                    w.reserved[Idx(cc, rr)] = 1;
                }
        }
    }
}

void Blob(World& w, float cc, float cr, float rc, float rr, Terrain t, int seed, bool overRoads = false) {
    for (int r = static_cast<int>(cr - rr - 3); r <= cr + rr + 3; ++r)
        for (int c = static_cast<int>(cc - rc - 3); c <= cc + rc + 3; ++c) {
            if (!In(c, r)) continue;
            const float a = std::atan2(r - cr, c - cc);
            const float k = 1 + 0.25f * std::sin(a * 3 + seed) + 0.15f * std::sin(a * 5 + seed * 2);
            if (std::hypot((c - cc) / rc, (r - cr) / rr) <= k && (overRoads || !w.reserved[Idx(c, r)])) w.Set(c, r, t);
        }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(RPG_DEFAULT_DATA_DIR) + "/maps";
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    Random::Seed(seed);
    Tiles tiles;
    if (!tiles.Load(dir)) return 1;
    World w(tiles);

    // ---- the ridges: the world's rim and the walls between zones, with six passes.
    struct Pass {
        int from, to;
        bool vertical;  ///< the wall runs north-south (the pass goes east-west)
        int line;       ///< the wall's middle: a column (vertical) or a row
        int at;         ///< the pass's first row (vertical) or column
    };
    const std::array<Pass, 5> passes{{{1, 2, true, 64, 160}, {2, 3, false, 128, 96}, {3, 4, true, 64, 96}, {4, 5, false, 64, 30}, {5, 6, true, 64, 30}}};
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            const int rim = 2 + static_cast<int>(1.5f + Noise1(c + r, 1));
            if (c < rim || r < rim || c >= W - rim || r >= H - rim) w.Set(c, r, Terrain::Rock);
        }
    for (int i = 0; i < H; ++i) {  // north-south walls on column 64
        const int half = 2 + static_cast<int>(std::round(1.2f + Noise1(i, 2)));
        for (int c = 64 - half; c < 64 + half; ++c) w.Set(c, i, Terrain::Rock);
    }
    for (int i = 0; i < W; ++i)  // east-west walls on rows 64 and 128
        for (int line : {64, 128}) {
            const int half = 2 + static_cast<int>(std::round(1.2f + Noise1(i + line, 3)));
            for (int r = line - half; r < line + half; ++r) w.Set(i, r, Terrain::Rock);
        }
    // The passes: three cells wide, a road through, a gate on each side.
    std::vector<std::pair<Cell, Cell>> passEnds;  // (end in `from`, end in `to`)
    for (const auto& p : passes) {
        const int depth = kPassDepth;
        Cell a, b;  // road cells at either end
        if (p.vertical) {
            const bool east = ZoneOf(p.line + 2, p.at) == p.to;
            for (int r = p.at; r < p.at + 3; ++r)
                for (int c = p.line - depth; c < p.line + depth; ++c) w.Set(c, r, Terrain::Ground), w.reserved[Idx(c, r)] = 1;
            a = {east ? p.line - depth : p.line + depth - 1, p.at + 1};
            b = {east ? p.line + depth - 1 : p.line - depth, p.at + 1};
        } else {
            const bool north = ZoneOf(p.at, p.line - 2) == p.to;
            for (int c = p.at; c < p.at + 3; ++c)
                for (int r = p.line - depth; r < p.line + depth; ++r) w.Set(c, r, Terrain::Ground), w.reserved[Idx(c, r)] = 1;
            a = {p.at + 1, north ? p.line + depth - 1 : p.line - depth};
            b = {p.at + 1, north ? p.line - depth : p.line + depth - 1};
        }
        passEnds.push_back({a, b});
        Road(w, {a, b});
    }

    // ---- the town of zone 1: a paved square, its houses, a river with a bridge to the east.
    const Cell townDot{28, 161};
    for (int r = 154; r <= 167; ++r)
        for (int c = 20; c <= 35; ++c) {
            const int dc = std::min(c - 20, 35 - c), dr = std::min(r - 154, 167 - r);
            if (dc + dr >= 2) w.Set(c, r, Terrain::Plaza), w.reserved[Idx(c, r)] = 1;
        }
    for (int r = 131; r < H - 3; ++r) {  // the river, wandering a little
        const int c0 = 52 + static_cast<int>(std::round(Noise1(r, 4) * 1.2f));
        for (int c = c0; c < c0 + 3; ++c) w.Set(c, r, Terrain::Water), w.reserved[Idx(c, r)] = 1;
    }
    // The bridge's road: the square to the bridge, over it, on to the pass.
    for (int c = 36; c <= 58; ++c)
        for (int r = 161; r <= 162; ++r) {
            if (w.At(c, r) != Terrain::Water) w.Set(c, r, Terrain::Road);
            w.reserved[Idx(c, r)] = 1;
        }
    Road(w, {{58, 162}, passEnds[0].first});

    // ---- roads through the other zones, pass to pass.
    Road(w, {passEnds[0].second, {78, 170}, {88, 150}, {97, 138}, passEnds[1].first});
    Road(w, {passEnds[1].second, {100, 110}, {84, 104}, {70, 98}, passEnds[2].first});
    Road(w, {passEnds[2].second, {48, 102}, {38, 86}, {31, 74}, passEnds[3].first});
    Road(w, {passEnds[3].second, {24, 50}, {40, 36}, {52, 32}, passEnds[4].first});
    Road(w, {passEnds[4].second, {80, 26}, {94, 40}, {108, 22}});
    // Small roads that lead the eye: from the town's square to the meadows.
    Road(w, {{20, 155}, {16, 152}, {14, 141}, {24, 134}});
    Road(w, {{28, 167}, {30, 180}, {44, 184}});

    // ---- water and rock by zone: ponds, a marsh, a river, outcrops, a frozen lake, tar pools.
    Blob(w, 12, 136, 4, 3, Terrain::Water, 1);
    Blob(w, 84, 182, 5, 3, Terrain::Water, 2);
    Blob(w, 108, 148, 6, 4, Terrain::Water, 3);
    for (int r = 66; r < 126; ++r) {  // zone 3's river, down its east side
        const int c0 = 112 + static_cast<int>(std::round(Noise1(r, 5) * 2));
        for (int c = c0; c < c0 + 4; ++c)
            if (!w.reserved[Idx(c, r)]) w.Set(c, r, Terrain::Water);
    }
    for (int k = 0; k < 9; ++k)
        Blob(w, Random::Range(70.f, 106.f), Random::Range(70.f, 122.f), Random::Range(2.f, 4.5f), Random::Range(1.5f, 3.f), Terrain::Water, 10 + k);
    for (int k = 0; k < 10; ++k)
        Blob(w, Random::Range(6.f, 58.f), Random::Range(68.f, 122.f), Random::Range(1.5f, 4.f), Random::Range(1.5f, 3.f), Terrain::Rock, 30 + k);
    Blob(w, 15, 16, 8, 6, Terrain::Water, 40);
    for (int k = 0; k < 5; ++k)
        Blob(w, Random::Range(6.f, 58.f), Random::Range(6.f, 58.f), Random::Range(1.5f, 3.f), Random::Range(1.5f, 2.5f), Terrain::Rock, 50 + k);
    for (int k = 0; k < 7; ++k)
        Blob(w, Random::Range(70.f, 122.f), Random::Range(6.f, 58.f), Random::Range(2.f, 4.f), Random::Range(1.5f, 3.f), Terrain::Water, 60 + k);
    Blob(w, 100, 12, 4, 3, Terrain::Rock, 70);

    // The bridge's cells stay open over the water.
    for (int c = 50; c <= 56; ++c)
        for (int r = 161; r <= 162; ++r) w.passage[Idx(c, r)] = tiles["open"];

    // ---- the town's buildings (tiles, solid) and their places
    struct House {
        const char* tiles;
        int w, h, c, r;
        const char* tag;  ///< the place at its door ("" for a home)
        const char* name;
    };
    const std::array<House, 9> houses{{{"forge", 3, 3, 17, 150, "Forge", "Forge"},
                                       {"barracks", 4, 3, 21, 150, "Barracks", "Barracks"},
                                       {"rareshop", 3, 3, 26, 150, "SellerOfRarity", "SellerOfRarity"},
                                       {"shop", 3, 3, 30, 150, "Seller", "Seller"},
                                       {"buyer", 3, 3, 34, 150, "Buyer", "Buyer"},
                                       {"house", 3, 3, 14, 156, "", ""},
                                       {"house", 3, 3, 14, 161, "", ""},
                                       {"cottage", 2, 2, 38, 156, "", ""},
                                       {"cottage", 2, 2, 38, 164, "", ""}}};
    for (const auto& h : houses) {
        for (int r = 0; r < h.h; ++r)
            for (int c = 0; c < h.w; ++c) {
                // The roof's top row is drawn over the figures walking behind the building.
                auto& layer = r == 0 ? w.roofs : w.buildings;
                layer[Idx(h.c + c, h.r + r)] = tiles[std::string(h.tiles) + "_" + std::to_string(c) + "_" + std::to_string(r)];
                w.reserved[Idx(h.c + c, h.r + r)] = 1;
            }
        // Keep the door clear, and pave the way from it to the square.
        const float doorC = h.c + h.w / 2.f - 0.5f;
        const Cell door{static_cast<int>(doorC + 0.5f), h.r + h.h};
        const Cell square{std::clamp(door.c, 22, 33), std::clamp(door.r, 155, 166)};
        Road(w, {door, {door.c, square.r}, square}, Terrain::Plaza);
        w.reserved[Idx(static_cast<int>(doorC), h.r + h.h)] = 1;
        w.reserved[Idx(static_cast<int>(doorC + 0.5f), h.r + h.h)] = 1;
        if (*h.tag) {
            Object& o = w.AddPoint("Town", h.name, "map_place", doorC, h.r + h.h + 0.2f);
            o.Prop("tag", h.tag);
            o.Prop("radius", 50.0);
        }
    }
    {
        Object& board = w.AddTileObject("Town", "QuestBoard", "map_place", "board", 26, 156);
        board.Prop("tag", "Qests");
        board.Prop("radius", 25.0);
    }
    for (auto [c, r, t] : std::array<std::tuple<int, int, const char*>, 12>{{{28, 158, "well"}, {20, 156, "lamp"}, {35, 156, "lamp"},
                                                                             {20, 165, "lamp"}, {35, 165, "lamp"}, {25, 153, "crate"},
                                                                             {37, 153, "crate"}, {30, 168, "fence"}, {31, 168, "fence"},
                                                                             {33, 168, "fence"}, {34, 168, "fence"}, {40, 160, "lamp"}}}) {
        w.decor[Idx(c, r)] = tiles[t];
        w.reserved[Idx(c, r)] = 1;
    }
    // People of the town.
    struct Person {
        const char* name;
        const char* tag;
        const char* tile;
        float c, r;
    };
    const std::array<Person, 8> people{{{"Guide", "Guide", "guide", 25, 161},
                                        {"StarterPawns", "PawnsJoin", "beginners", 22, 158},
                                        {"BattleTrainer", "BattleTrainer", "trainer", 32, 166},
                                        {"Npc1", "Npc1", "gambler", 21, 164},
                                        {"Npc2", "Npc2", "merchant", 33, 157},
                                        {"Npc3", "Npc3", "villager1", 24, 165},
                                        {"Npc4", "Npc4", "villager2", 30, 156},
                                        {"Npc5", "Npc5", "villager3", 18, 167}}};
    for (const auto& p : people) {
        Object& o = w.AddTileObject("Town", p.name, "map_person", p.tile, p.c, p.r);
        o.Prop("tag", p.tag);
        o.Prop("radius", 25.0);
        w.reserved[Idx(static_cast<int>(p.c), static_cast<int>(p.r))] = 1;
    }
    w.AddPoint("Town", "TownDot", "", townDot.c, townDot.r);
    const std::array<Cell, 5> guidePlaces{{{25, 161}, {23, 159}, {29, 163}, {46, 160}, {27, 157}}};
    for (size_t i = 0; i < guidePlaces.size(); ++i)
        w.AddPoint("Town", "GuidePlace" + std::to_string(i), "", guidePlaces[i].c, guidePlaces[i].r).Prop("index", static_cast<int>(i));
    {
        Object& chest = w.AddTileObject("Town", "GuideChest", "map_chest", "chest_1", 29, 164);
        chest.Prop("ChestOnMap.GuideChest", true);
        chest.Prop("ChestOnMap.ChestRarity", 1);
    }
    // The bridge, its trigger, and what the course puts there when the bridge breaks.
    {
        Object& intact = w.AddTileObject("Town", "BridgeObj", "", "bridge", 53, 161.5f);
        intact.y = 163 * T;  // the deck over rows 161 and 162
        intact.Prop("order", -92);
        // Its prefab closes the gap with a collider, which takes part only while it is shown.
        Object& broken = w.AddTileObject("Town", "BridgeObjCloser", "map_broken_bridge", "bridge_broken", 53, 161.5f);
        broken.y = 163 * T;
        broken.visible = false;
        broken.Prop("order", -92);
        // Put on the bridge's first planks once the seed has placed the rest (see the ford).
        Object& trigger = w.AddRect("Town", "OrcTrigger", "map_trigger", 48, 161, 1, 2);
        trigger.Prop("tag", "OrcTrigger");
    }

    // ---- gates: one on either side of every pass, each sending the hero past the other.
    for (size_t i = 0; i < passes.size(); ++i) {
        const Pass& p = passes[i];
        const auto [a, b] = passEnds[i];
        auto gateAt = [&](Cell end, int from, int to, Cell arrive) {
            const std::string layer = "Zone" + std::to_string(from);
            const std::string dest = "Arrive" + std::to_string(to) + "From" + std::to_string(from);
            Object& arrival = w.AddPoint("Zone" + std::to_string(to), dest, "", arrive.c, arrive.r);
            Object& g = p.vertical ? w.AddRect(layer, "Gate" + std::to_string(from) + "To" + std::to_string(to), "map_gate", end.c, p.at, 1, 3)
                                   : w.AddRect(layer, "Gate" + std::to_string(from) + "To" + std::to_string(to), "map_gate", p.at, end.r, 3, 1);
            g.Prop("NextZone.nextZone", to);
            g.Prop("NextZone.NextPosition", arrival.id, "object");
            // Waystones flank the gate on its own side.
            if (p.vertical) {
                w.decor[Idx(end.c, p.at - 1)] = tiles["waystone"];
                w.decor[Idx(end.c, p.at + 3)] = tiles["waystone"];
            } else {
                w.decor[Idx(p.at - 1, end.r)] = tiles["waystone"];
                w.decor[Idx(p.at + 3, end.r)] = tiles["waystone"];
            }
        };
        // The arrival is three cells past the other gate, on the road.
        auto past = [&](Cell end, Cell other) {
            const int dc = (end.c > other.c) - (end.c < other.c), dr = (end.r > other.r) - (end.r < other.r);
            return Cell{end.c + dc * 3, end.r + dr * 3};
        };
        gateAt(a, p.from, p.to, past(b, a));
        gateAt(b, p.to, p.from, past(a, b));
    }

    // ---- tile layers from the terrain
    // Lays a cell's water, rock and road tiles from the terrain; again for the changes made
    // once the tile layers are laid.
    auto retile = [&](int c, int r) {
        w.water[Idx(c, r)] = w.CornerTile(Terrain::Water, c, r, kZones[ZoneOf(c, r)].water);
        w.rocks[Idx(c, r)] = w.CornerTile(Terrain::Rock, c, r, LookAt(c, r, &Zone::rock));
        w.roads[Idx(c, r)] = w.CornerTile(Terrain::Road, c, r, LookAt(c, r, &Zone::road));
        w.paving[Idx(c, r)] = w.CornerTile(Terrain::Plaza, c, r, "cobble");
    };
    // The ground is laid by its corners (see tilegen): every corner of the map is one of its
    // ground's two kinds, drawn from a source of its own so that the world's other draws stay as
    // they were. The second kind is likelier in slow waves across the world, so that its patches
    // gather in places.
    std::mt19937_64 cornerDraws(seed * 7919 + 17);
    std::vector<uint8_t> secondKind(static_cast<size_t>(W + 1) * (H + 1));
    for (int r = 0; r <= H; ++r)
        for (int c = 0; c <= W; ++c) {
            const float wave = std::sin(c * 0.23f + std::sin(r * 0.11f) * 1.7f) * std::cos(r * 0.19f - c * 0.05f);
            secondKind[static_cast<size_t>(r) * (W + 1) + c] = Random::Unit(cornerDraws) < 0.45f + 0.3f * wave;
        }
    auto corners = [&](int c, int r) {
        auto at = [&](int vc, int vr) { return secondKind[static_cast<size_t>(vr) * (W + 1) + vc]; };
        return std::to_string(at(c, r) | at(c + 1, r) << 1 | at(c, r + 1) << 2 | at(c + 1, r + 1) << 3);
    };
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            const int z = ZoneOf(c, r);
            // Most ground is bare; now and then something small lies on it.
            const float v = Random::Range(0.f, 1.f);
            const int look = v < 0.55f ? 0 : v < 0.8f ? 1 : v < 0.92f ? 2 : 3;
            const std::string ground = LookAt(c, r, &Zone::ground);
            w.ground[Idx(c, r)] = tiles[ground + "_" + corners(c, r) + (ground == kZones[z].ground ? "_" + std::to_string(look) : "")];
            w.zoneMap[Idx(c, r)] = tiles["zone_" + std::to_string(z)];
            retile(c, r);
        }
    // ---- trees and decorations, clear of roads, water, rock and the town
    for (int r = 1; r < H - 1; ++r)
        for (int c = 0; c < W; ++c) {
            if (w.At(c, r) != Terrain::Ground || w.reserved[Idx(c, r)] || w.At(c, r - 1) != Terrain::Ground) continue;
            bool nearRoad = false;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (In(c + dc, r + dr) && (w.reserved[Idx(c + dc, r + dr)] || w.At(c + dc, r + dr) != Terrain::Ground)) nearRoad = true;
            const Zone& z = kZones[ZoneOf(c, r)];
            const float roll = Random::Range(0.f, 1.f);
            // Trees gather in groves: denser where a slow wave is high.
            const float grove = 0.5f + 0.5f * std::sin(c * 0.21f + std::sin(r * 0.13f) * 2) * std::cos(r * 0.17f);
            if (!nearRoad && !w.trees[Idx(c, r)] && !w.canopy[Idx(c, r)] && roll < z.treeDensity * (0.4f + 1.2f * grove) &&
                !w.trees[Idx(c, r - 1)] && (c == 0 || !w.trees[Idx(c - 1, r)])) {
                const std::string kind = z.trees[Random::Range(0, static_cast<int>(z.trees.size()))];
                w.trees[Idx(c, r)] = tiles[kind + "_trunk"];
                w.canopy[Idx(c, r - 1)] = tiles[kind + "_top"];
            } else if (!w.decor[Idx(c, r)] && !w.trees[Idx(c, r)] && roll > 0.95f) {
                const bool solidOne = !nearRoad && roll > 0.985f;
                const auto& from = solidOne ? z.props : z.decor;
                if (!from.empty()) w.decor[Idx(c, r)] = tiles[from[Random::Range(0, static_cast<int>(from.size()))]];
            }
        }
    // Boulders on the ridges, so that rock is not one flat mass.
    for (int r = 1; r < H - 1; ++r)
        for (int c = 1; c < W - 1; ++c) {
            bool inside = true;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) inside = inside && w.At(c + dc, r + dr) == Terrain::Rock;
            if (inside && Random::Range(0.f, 1.f) < 0.07f) w.decor[Idx(c, r)] = tiles[ZoneOf(c, r) == 6 ? "darkstone" : "stone"];
        }
    // Reeds at the water's edge.
    for (int r = 1; r < H - 1; ++r)
        for (int c = 1; c < W - 1; ++c)
            if (w.At(c, r) == Terrain::Ground && !w.reserved[Idx(c, r)] && !w.decor[Idx(c, r)] && !w.trees[Idx(c, r)] &&
                (w.At(c + 1, r) == Terrain::Water || w.At(c - 1, r) == Terrain::Water) && ZoneOf(c, r) <= 3 && Random::Range(0.f, 1.f) < 0.3f)
                w.decor[Idx(c, r)] = tiles["reeds"];

    // ---- bands, chests and herbs where the hero can walk to, away from each other
    const std::vector<int> dist = w.Distances(townDot);
    std::vector<Cell> taken{townDot};
    for (const auto& o : w.objects) taken.push_back({static_cast<int>(o.x / T), static_cast<int>((o.y - 1) / T)});
    auto freeCell = [&](int zone, int minGap, int minTown, int maxRoad, int minRoad) -> std::optional<Cell> {
        for (int attempt = 0; attempt < 4000; ++attempt) {
            const int zc = (zone == 2 || zone == 3 || zone == 6) ? 64 : 0;
            const int zr = zone <= 2 ? 128 : zone <= 4 ? 64 : 0;
            const Cell p{zc + Random::Range(6, 58), zr + Random::Range(6, 58)};
            if (dist[Idx(p.c, p.r)] < 0 || w.Solid(p.c, p.r) || w.reserved[Idx(p.c, p.r)] || w.decor[Idx(p.c, p.r)] || w.canopy[Idx(p.c, p.r)])
                continue;
            if (std::hypot(p.c - townDot.c, p.r - townDot.r) < minTown) continue;
            bool clear = true;
            for (int dr = -1; dr <= 1 && clear; ++dr)
                for (int dc = -1; dc <= 1 && clear; ++dc) clear = !w.Solid(p.c + dc, p.r + dr);
            if (!clear) continue;
            if (std::any_of(taken.begin(), taken.end(), [&](Cell t) { return std::hypot(t.c - p.c, t.r - p.r) < minGap; })) continue;
            int road = 99;
            for (int dr = -maxRoad; dr <= maxRoad; ++dr)
                for (int dc = -maxRoad; dc <= maxRoad; ++dc)
                    if (In(p.c + dc, p.r + dr) && w.At(p.c + dc, p.r + dr) == Terrain::Road) road = std::min(road, std::max(std::abs(dc), std::abs(dr)));
            if (road > maxRoad || road < minRoad) continue;
            taken.push_back(p);
            return p;
        }
        return std::nullopt;
    };
    struct Band {
        Cell at;
        int zone;
        size_t object;
    };
    std::vector<Band> bands;
    const std::array<int, 7> bandsInZone{0, 5, 7, 8, 8, 8, 8};
    for (int z = 1; z <= 6; ++z)
        for (int k = 0; k < bandsInZone[z]; ++k) {
            const auto p = freeCell(z, 7, 16, 5, 2);
            if (!p) continue;
            w.AddTileObject("Zone" + std::to_string(z), "Band" + std::to_string(z) + "_" + std::to_string(k + 1), "map_band", "camp", p->c, p->r);
            bands.push_back({*p, z, w.objects.size() - 1});
        }
    // Levels by the walk from the town: the farther, the stronger. A band of level L has L
    // pawns a slot, as many as a hero of level L may lead, so the bands by the town are of
    // level 1 and 2: a new hero, who leads one pawn a slot, can beat them and grow.
    for (const auto& b : bands) {
        const int steps = dist[Idx(b.at.c, b.at.r)];
        const int low = std::clamp(steps / 16, 1, 30);
        const int high = low + (low < 3 ? 1 : 2);
        w.objects[b.object].Prop("EnemyOnMap.RangeLvl", "[" + std::to_string(low) + ", " + std::to_string(high) + "]");
    }
    {
        // The course's orc, shown only when the bridge breaks.
        Object& orc = w.AddTileObject("Zone1", "OrcPawn", "map_band", "orc", 49, 164);
        orc.visible = false;
        orc.Prop("EnemyOnMap.traningOrc", true);
        orc.Prop("EnemyOnMap.RangeLvl", "[1, 1]");
    }
    const std::array<std::vector<int>, 7> chestGrades{{{}, {1, 1}, {1, 2, 2}, {2, 3, 3}, {3, 3, 4}, {4, 4, 5}, {4, 5, 5}}};
    for (int z = 1; z <= 6; ++z)
        for (size_t k = 0; k < chestGrades[z].size(); ++k) {
            const auto p = freeCell(z, 6, 14, 12, 4);
            if (!p) continue;
            const int g = chestGrades[z][k];
            Object& o = w.AddTileObject("Zone" + std::to_string(z), "Chest" + std::to_string(z) + "_" + std::to_string(k + 1), "map_chest",
                                        "chest_" + std::to_string(g), p->c, p->r);
            o.Prop("ChestOnMap.ChestRarity", g);
        }
    for (int z = 1; z <= 6; ++z)
        for (int k = 0; k < 5; ++k) {
            const auto p = freeCell(z, 4, 6, 10, 1);
            if (!p) continue;
            const std::array<const char*, 3> looks{"herb", "herb2", "herb3"};
            w.AddTileObject("Zone" + std::to_string(z), "Herb" + std::to_string(z) + "_" + std::to_string(k + 1), "map_herb",
                            looks[Random::Range(0, 3)], p->c, p->r);
        }

    // ---- the old bridge's fall, laid last so that it moves nothing the seed placed before it:
    // the ford, where the south road crosses the river and comes back up its far bank to the
    // pass road (the way east once the bridge has fallen); what stood on its cells makes way.
    {
        // The bridge's trigger on its first planks: the hero stops close enough for the whole
        // bridge to be clear of the fog while it falls.
        for (auto& o : w.objects)
            if (o.name == "OrcTrigger") o.x = 51 * T;
        // The orc scouts' place on this bank, below the bridge's end, stays clear.
        w.decor[Idx(49, 164)] = w.trees[Idx(49, 164)] = w.canopy[Idx(49, 163)] = 0;
        if (w.trees[Idx(49, 165)]) w.trees[Idx(49, 165)] = w.canopy[Idx(49, 164)] = 0;
        Road(w, {{44, 184}, {58, 184}, {58, 164}});
        for (int r = 162; r <= 188; ++r)
            for (int c = 42; c <= 61; ++c) {
                if (!In(c, r)) continue;
                retile(c, r);
                if (w.At(c, r) != Terrain::Road) continue;
                w.decor[Idx(c, r)] = 0;
                if (w.trees[Idx(c, r)]) w.trees[Idx(c, r)] = 0, w.canopy[Idx(c, r - 1)] = 0;
                if (In(c, r + 1) && w.trees[Idx(c, r + 1)]) w.trees[Idx(c, r + 1)] = 0, w.canopy[Idx(c, r)] = 0;
            }
    }

    // ---- the zone borders sealed, laid last too: the hero changes zone only through a gate,
    // for a zone's things are shown only while he is in it. Each pass is walled on both sides
    // from gate to gate (two cells thick, so that the wall's ends are solid rock too), and
    // every cell along a border outside the passes is rock, whatever a road, a ford or a pond
    // made of it.
    {
        std::vector<uint8_t> corridor(W * H, 0), wall(W * H, 0);
        for (const auto& p : passes)
            for (int along = p.line - kPassDepth; along < p.line + kPassDepth; ++along)
                for (int across = p.at - 2; across < p.at + 5; ++across) {
                    const int c = p.vertical ? along : across, r = p.vertical ? across : along;
                    const bool inside = across >= p.at && across < p.at + 3;
                    const bool betweenGates = along > p.line - kPassDepth && along < p.line + kPassDepth - 1;
                    if (!In(c, r)) continue;
                    if (inside) corridor[Idx(c, r)] = 1;
                    else if (betweenGates) wall[Idx(c, r)] = 1;
                }
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                const bool border = (c == kZoneSide - 1 || c == kZoneSide) || (r % kZoneSide == kZoneSide - 1 && r < H - 1) ||
                                    (r % kZoneSide == 0 && r > 0);
                if (border && !corridor[Idx(c, r)]) wall[Idx(c, r)] = 1;
            }
        std::vector<Cell> sealed;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c)
                if (wall[Idx(c, r)] && w.At(c, r) != Terrain::Rock) {
                    w.Set(c, r, Terrain::Rock);
                    sealed.push_back({c, r});
                    // Nothing walkable stays on the new rock.
                    w.decor[Idx(c, r)] = 0;
                    if (w.trees[Idx(c, r)]) w.trees[Idx(c, r)] = 0, w.canopy[Idx(c, r - 1)] = 0;
                }
        for (const Cell s : sealed)
            for (int r = s.r - 1; r <= s.r + 1; ++r)
                for (int c = s.c - 1; c <= s.c + 1; ++c)
                    if (In(c, r)) retile(c, r);
        std::printf("worldgen: %zu cells sealed along the zone borders\n", sealed.size());
    }

    // ---- the middles of lakes and ridges, laid last: a corner of the map where four cells of
    // one water or rock meet, all four corners in, is of a kind drawn at random, and a cell whose
    // corners are not all of the first kind takes the middle of its kinds (see tilegen), so that
    // a large water or rock does not show its tile either. Every corner draws, so that a change
    // of the map draws the rest of it as before.
    for (auto* layer : {&w.water, &w.rocks}) {
        std::vector<uint8_t> kind(static_cast<size_t>(W + 1) * (H + 1), 0);
        auto middle = [&](uint32_t g) {
            const auto it = tiles.nameOf.find(g);
            return it != tiles.nameOf.end() && it->second.size() > 3 && it->second.ends_with("_15") && tiles.gid.count(it->second + "_1");
        };
        for (int vr = 1; vr < H; ++vr)
            for (int vc = 1; vc < W; ++vc) {
                const bool second = Random::Unit(cornerDraws) < 0.5f;
                const uint32_t g = (*layer)[Idx(vc - 1, vr - 1)];
                if (middle(g) && (*layer)[Idx(vc, vr - 1)] == g && (*layer)[Idx(vc - 1, vr)] == g && (*layer)[Idx(vc, vr)] == g)
                    kind[static_cast<size_t>(vr) * (W + 1) + vc] = second;
            }
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                auto at = [&](int vc, int vr) { return kind[static_cast<size_t>(vr) * (W + 1) + vc]; };
                const int kinds = at(c, r) | at(c + 1, r) << 1 | at(c, r + 1) << 2 | at(c + 1, r + 1) << 3;
                if (kinds) (*layer)[Idx(c, r)] = tiles[tiles.nameOf.at((*layer)[Idx(c, r)]) + "_" + std::to_string(kinds)];
            }
    }

    // ---- the map file
    auto layer = [&](int id, const char* name, const std::vector<uint32_t>& data, bool visible, std::optional<int> order = std::nullopt,
                     float opacity = 1) {
        json l = {{"id", id}, {"name", name}, {"type", "tilelayer"}, {"x", 0}, {"y", 0}, {"width", W}, {"height", H},
                  {"opacity", opacity}, {"visible", visible}, {"data", data}};
        if (order) l["properties"] = json::array({{{"name", "order"}, {"type", "int"}, {"value", *order}}});
        return l;
    };
    json layers = json::array();
    int lid = 1;
    layers.push_back(layer(lid++, "Ground", w.ground, true));
    layers.push_back(layer(lid++, "Water", w.water, true));
    layers.push_back(layer(lid++, "Roads", w.roads, true));
    layers.push_back(layer(lid++, "Paving", w.paving, true));
    layers.push_back(layer(lid++, "Rocks", w.rocks, true));
    layers.push_back(layer(lid++, "Decor", w.decor, true));
    layers.push_back(layer(lid++, "Buildings", w.buildings, true));
    layers.push_back(layer(lid++, "Trees", w.trees, true));
    for (const std::string name : {"Town", "Zone1", "Zone2", "Zone3", "Zone4", "Zone5", "Zone6"}) {
        json objs = json::array();
        for (const auto& o : w.objects) {
            if (o.layer != name) continue;
            json j = {{"id", o.id}, {"name", o.name}, {"type", o.type}, {"x", o.x}, {"y", o.y}, {"width", o.w}, {"height", o.h},
                      {"rotation", 0}, {"visible", o.visible}};
            if (o.shape == "point") j["point"] = true;
            if (o.shape == "tile") j["gid"] = o.gid;
            if (!o.props.empty()) {
                // By name, as the editor writes them.
                json props = o.props;
                std::sort(props.begin(), props.end(), [](const json& x, const json& y) { return x.at("name") < y.at("name"); });
                j["properties"] = props;
            }
            objs.push_back(j);
        }
        json l = {{"id", lid++}, {"name", name}, {"type", "objectgroup"}, {"draworder", "topdown"}, {"x", 0}, {"y", 0},
                  {"opacity", 1}, {"visible", true}, {"objects", objs}};
        if (name != "Town") l["properties"] = json::array({{{"name", "zone"}, {"type", "int"}, {"value", std::stoi(name.substr(4))}}});
        layers.push_back(l);
    }
    layers.push_back(layer(lid++, "Canopy", w.canopy, true, 50));
    layers.push_back(layer(lid++, "Roofs", w.roofs, true, 50));
    {
        // The fog, whole at first; hidden in the file, so that the editor shows the world. The
        // map's fog shows it and clears it around the hero.
        json fog = layer(lid++, "Fog", std::vector<uint32_t>(W * H, tiles["fog"]), false, 60);
        fog["properties"].push_back({{"name", "merge"}, {"type", "bool"}, {"value", false}});
        fog["properties"].push_back({{"name", "fog"}, {"type", "bool"}, {"value", true}});
        layers.push_back(fog);
    }
    layers.push_back(layer(lid++, "ZoneMap", w.zoneMap, false, std::nullopt, 0.5f));
    layers.push_back(layer(lid++, "Passage", w.passage, false, std::nullopt, 0.5f));
    json sets = json::array();
    for (const auto& ts : tiles.sets) sets.push_back({{"firstgid", ts.firstGid}, {"source", ts.file}});
    const json map = {{"type", "map"},
                      {"version", "1.8"},
                      {"tiledversion", "1.8.2"},
                      {"orientation", "orthogonal"},
                      {"renderorder", "right-down"},
                      {"infinite", false},
                      {"compressionlevel", -1},
                      {"width", W},
                      {"height", H},
                      {"tilewidth", T},
                      {"tileheight", T},
                      {"backgroundcolor", "#2a2a35"},
                      {"nextlayerid", lid},
                      {"nextobjectid", w.nextId},
                      {"properties", json::array({{{"name", "seed"}, {"type", "int"}, {"value", seed}}})},
                      {"tilesets", sets},
                      {"layers", layers}};
    std::ofstream out(dir + "/world.tmj");
    out << map.dump() << "\n";
    if (!out) {
        std::fprintf(stderr, "worldgen: cannot write %s/world.tmj\n", dir.c_str());
        return 1;
    }
    std::printf("worldgen: wrote %s/world.tmj (seed %llu): %zu bands, %zu objects\n", dir.c_str(), static_cast<unsigned long long>(seed),
                bands.size() + 1, w.objects.size());
    return 0;
}

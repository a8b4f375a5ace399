// The shipped corner tiles (shores, roads, rocks) and the blends between two zones' looks meet
// their neighbours without a seam: wherever two tiles can lie side by side on the map (their
// shared corners are the same), the pixels on either side of the line between them are alike.
// A look that depends on the whole tile instead of its corners shows as a square on the map.
// Open ground is laid by corners as well, so that it never shows its tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Art.h"
#include "platform/Log.h"
#include "platform/TiledMap.h"

using nlohmann::json;

namespace {

constexpr int T = 32;
const std::string kMaps = std::string(RPG_DEFAULT_DATA_DIR) + "/maps/";

/// The tiles of a sheet by name, each cut out of the sheet's picture.
std::map<std::string, platform::Pixels> LoadSheet(const std::string& name) {
    std::map<std::string, platform::Pixels> out;
    std::ifstream in(kMaps + name + ".tsj");
    if (!in) return out;
    const json ts = json::parse(in);
    const platform::Pixels sheet = platform::Art::LoadPng(kMaps + ts.at("image").get<std::string>());
    const int columns = ts.at("columns").get<int>();
    for (const auto& t : ts.at("tiles")) {
        const int id = t.at("id").get<int>();
        for (const auto& p : t.at("properties")) {
            if (p.at("name") != "name") continue;
            platform::Pixels tile(T, T, 0);
            for (int y = 0; y < T; ++y)
                for (int x = 0; x < T; ++x) tile.rgba[static_cast<size_t>(y) * T + x] = sheet.At((id % columns) * T + x, (id / columns) * T + y);
            out[p.at("value").get<std::string>()] = tile;
        }
    }
    return out;
}

/// How far apart two pixels look, 0..1: the largest difference of a channel taken with its
/// alpha (what the pixel adds over the ground).
float Apart(uint32_t a, uint32_t b) {
    float most = 0;
    const float aa = (a & 255) / 255.f, ab = (b & 255) / 255.f;
    for (int shift : {24, 16, 8}) {
        const float ca = ((a >> shift) & 255) / 255.f * aa, cb = ((b >> shift) & 255) / 255.f * ab;
        most = std::max(most, std::fabs(ca - cb));
    }
    return std::max(most, std::fabs(aa - ab));
}

/// The mean difference of neighbouring pixels inside a tile, side by side (across) or one
/// above the other: how much the picture changes from one pixel to the next by itself.
float Grain(const platform::Pixels& tile, bool across) {
    float sum = 0;
    for (int i = 0; i < T; ++i)
        for (int j = 0; j + 1 < T; ++j) sum += across ? Apart(tile.At(j, i), tile.At(j + 1, i)) : Apart(tile.At(i, j), tile.At(i, j + 1));
    return sum / (T * (T - 1));
}

/// How much more the pixels differ along the line between `first` and `second` (`second` to
/// the right of `first`, across, or below it) than neighbouring pixels inside them do.
float Seam(const platform::Pixels& first, const platform::Pixels& second, bool across) {
    float sum = 0;
    for (int i = 0; i < T; ++i)
        sum += across ? Apart(first.At(T - 1, i), second.At(0, i)) : Apart(first.At(i, T - 1), second.At(i, 0));
    return sum / T - 2 * std::max(Grain(first, across), Grain(second, across));
}

// Corner bits: 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right.
bool FitAcross(int left, int right) { return ((left >> 1) & 1) == (right & 1) && ((left >> 3) & 1) == ((right >> 2) & 1); }
bool FitBelow(int top, int bottom) { return ((top >> 2) & 1) == (bottom & 1) && ((top >> 3) & 1) == ((bottom >> 1) & 1); }

/// A seam stands out by more than this beyond twice the tiles' own grain. (The cobbles come
/// closest, at 0.026: their joints run near the tiles' sides; a rock lit by the whole tile
/// stood out by 0.09, a snowy one by 0.3.)
constexpr float kSeam = 0.04f;
/// The middles of water and rock differ from each other in their texture alone, whose seam
/// shows at less (the rock's texture broken at a side stood out by 0.012 to 0.04).
constexpr float kTextureSeam = 0.01f;

struct Worst {
    float apart = 0;
    std::string where;
    void Take(float a, const std::string& w) {
        if (a > apart) apart = a, where = w;
    }
};

}  // namespace

TEST(TileSeamTest, CornerTilesOfEveryFamilyMeetTheirNeighboursWithoutASeam) {
    platform::Log::SetMuted(true);
    const auto edges = LoadSheet("edges");
    ASSERT_FALSE(edges.empty());
    struct Piece {
        std::string name;
        int mask, kinds;
    };
    for (const char* family : {"water", "ice", "tar", "road", "cobble", "rock", "snowrock", "darkrock", "snowpath", "ashpath"}) {
        // The sixteen corner tiles, and for water and rock the middles of other corner kinds,
        // which meet the others where their shared corners are of the first kind.
        std::vector<Piece> pieces;
        for (int mask = 0; mask < 16; ++mask) pieces.push_back({std::string(family) + "_" + std::to_string(mask), mask, 0});
        const bool middles = std::string(family).find("path") == std::string::npos && family != std::string("road") && family != std::string("cobble");
        for (int kinds = 1; middles && kinds < 16; ++kinds) pieces.push_back({std::string(family) + "_15_" + std::to_string(kinds), 15, kinds});
        Worst worst, middle;
        for (const Piece& a : pieces)
            for (const Piece& b : pieces) {
                ASSERT_TRUE(edges.count(a.name) && edges.count(b.name)) << a.name << " or " << b.name << " is missing";
                Worst& into = a.kinds || b.kinds ? middle : worst;
                if (FitAcross(a.mask, b.mask) && FitAcross(a.kinds, b.kinds)) into.Take(Seam(edges.at(a.name), edges.at(b.name), true), a.name + " | " + b.name);
                if (FitBelow(a.mask, b.mask) && FitBelow(a.kinds, b.kinds)) into.Take(Seam(edges.at(a.name), edges.at(b.name), false), a.name + " over " + b.name);
            }
        EXPECT_LT(worst.apart, kSeam) << family << ": " << worst.where;
        EXPECT_LT(middle.apart, kTextureSeam) << family << ": " << middle.where;
    }
}

TEST(TileSeamTest, BlendsMeetBothZonesLooksAndEachOther) {
    platform::Log::SetMuted(true);
    const auto edges = LoadSheet("edges");
    const auto ground = LoadSheet("ground");
    const auto blends = LoadSheet("blends");
    ASSERT_FALSE(blends.empty());
    struct Case {
        const char* first;   // north or west of the border
        const char* second;  // south or east
        bool across;         // a north-south border: the blend runs left to right
    };
    // Corner families: the blend lies between the first family's tiles and the second's, and
    // beside blends of the same border along it.
    for (const Case& c : {Case{"snowrock", "rock", false}, Case{"darkrock", "rock", false}, Case{"snowrock", "darkrock", true},
                          Case{"snowpath", "road", false}, Case{"snowpath", "ashpath", true}}) {
        const std::string blend = std::string(c.first) + "~" + c.second + (c.across ? "_h_" : "_v_");
        Worst worst;
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b) {
                const std::string na = blend + std::to_string(a), nb = blend + std::to_string(b);
                ASSERT_TRUE(blends.count(na)) << na << " is missing";
                const bool before = c.across ? FitAcross(a, b) : FitBelow(a, b);  // first family, then the blend
                const bool along = c.across ? FitBelow(a, b) : FitAcross(a, b);
                if (before) {
                    worst.Take(Seam(edges.at(std::string(c.first) + "_" + std::to_string(a)), blends.at(nb), c.across), c.first + ("_" + std::to_string(a)) + " | " + nb);
                    worst.Take(Seam(blends.at(na), edges.at(std::string(c.second) + "_" + std::to_string(b)), c.across), na + " | " + c.second + "_" + std::to_string(b));
                }
                if (along) worst.Take(Seam(blends.at(na), blends.at(nb), !c.across), na + " beside " + nb);
            }
        EXPECT_LT(worst.apart, kSeam) << blend << ": " << worst.where;
    }
    // Grounds: the blend of given corners after the first ground's tiles of every look that fit
    // before it, the second ground's after it, and beside blends of the same border along it.
    for (const Case& c : {Case{"snow", "hills", false}, Case{"dark", "marsh", false}, Case{"hills", "meadow", false}, Case{"marsh", "forest", false},
                          Case{"snow", "dark", true}, Case{"hills", "marsh", true}, Case{"meadow", "forest", true}}) {
        const std::string blend = std::string(c.first) + "~" + c.second + (c.across ? "_h_" : "_v_");
        Worst worst;
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b) {
                const std::string na = blend + std::to_string(a), nb = blend + std::to_string(b);
                ASSERT_TRUE(blends.count(na)) << na << " is missing";
                if (c.across ? FitAcross(a, b) : FitBelow(a, b))
                    for (int look = 0; look < 4; ++look) {
                        const std::string first = std::string(c.first) + "_" + std::to_string(a) + "_" + std::to_string(look);
                        const std::string second = std::string(c.second) + "_" + std::to_string(b) + "_" + std::to_string(look);
                        ASSERT_TRUE(ground.count(first) && ground.count(second)) << first << " or " << second << " is missing";
                        worst.Take(Seam(ground.at(first), blends.at(nb), c.across), first + " | " + nb);
                        worst.Take(Seam(blends.at(na), ground.at(second), c.across), na + " | " + second);
                    }
                if (c.across ? FitBelow(a, b) : FitAcross(a, b)) worst.Take(Seam(blends.at(na), blends.at(nb), !c.across), na + " beside " + nb);
            }
        EXPECT_LT(worst.apart, kSeam) << blend << ": " << worst.where;
    }
}

// Open ground is laid by corners too: any two of a ground's tiles, of any looks, whose shared
// corners agree meet without a seam (the things lying on a tile stay clear of its sides).
TEST(TileSeamTest, GroundTilesOfEveryLookMeetWhereverTheirCornersAgree) {
    platform::Log::SetMuted(true);
    const auto ground = LoadSheet("ground");
    ASSERT_FALSE(ground.empty());
    for (const char* name : {"meadow", "forest", "marsh", "hills", "snow", "dark"}) {
        auto tile = [&](int corners, int look) { return std::string(name) + "_" + std::to_string(corners) + "_" + std::to_string(look); };
        Worst worst;
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b)
                for (int la = 0; la < 4; ++la)
                    for (int lb = 0; lb < 4; ++lb) {
                        const std::string na = tile(a, la), nb = tile(b, lb);
                        ASSERT_TRUE(ground.count(na) && ground.count(nb)) << na << " or " << nb << " is missing";
                        if (FitAcross(a, b)) worst.Take(Seam(ground.at(na), ground.at(nb), true), na + " | " + nb);
                        if (FitBelow(a, b)) worst.Take(Seam(ground.at(na), ground.at(nb), false), na + " over " + nb);
                    }
        EXPECT_LT(worst.apart, kSeam) << name << ": " << worst.where;
    }
}

// The world as it is laid: wherever two ground tiles lie side by side their shared corners
// agree, and so do the corner kinds of the middles of water and rock; every zone's ground shows
// all sixteen corner combinations, and the world's middles all their kinds (ground laid with one
// tile, or with tiles of one set of sides, shows its tile as a grid of squares).
TEST(TileSeamTest, TheWorldAgreesAtEveryCornerAndVariesInEveryZone) {
    platform::Log::SetMuted(true);
    const platform::TiledMap map = platform::TiledMap::Load(kMaps + "world.tmj");
    const platform::TiledLayer* zones = map.FindLayer("ZoneMap");
    ASSERT_TRUE(zones);
    const int w = map.width(), h = map.height();
    auto at = [&](const platform::TiledLayer* layer, const char* key, int c, int r, int otherwise) {
        return map.TileProperties(layer->gids[static_cast<size_t>(r) * w + c]).value(key, otherwise);
    };
    for (const auto& [name, key] : {std::pair{"Ground", "mask"}, std::pair{"Water", "kinds"}, std::pair{"Rocks", "kinds"}}) {
        const platform::TiledLayer* layer = map.FindLayer(name);
        ASSERT_TRUE(layer) << name;
        const bool ground = std::string(name) == "Ground";
        std::map<int, std::set<int>> seen;
        std::string unfit;
        int unfitCount = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const int m = at(layer, key, c, r, ground ? -1 : 0);
                const std::string cell = "(" + std::to_string(c) + ", " + std::to_string(r) + ")";
                ASSERT_GE(m, 0) << "the ground at " << cell << " is not laid by corners";
                seen[at(zones, "zone", c, r, 0)].insert(m);
                const bool across = c + 1 == w || FitAcross(m, at(layer, key, c + 1, r, 0));
                const bool below = r + 1 == h || FitBelow(m, at(layer, key, c, r + 1, 0));
                if ((!across || !below) && !unfitCount++) unfit = cell + (across ? " and the cell below" : " and the cell to its right");
            }
        EXPECT_EQ(unfitCount, 0) << name << ": first at " << unfit;
        std::set<int> all;
        for (int z = 1; z <= 6; ++z) {
            if (ground) {
                EXPECT_EQ(seen[z].size(), 16u) << "the ground in zone " << z;
            }
            all.insert(seen[z].begin(), seen[z].end());
        }
        EXPECT_EQ(all.size(), 16u) << name;
    }
}

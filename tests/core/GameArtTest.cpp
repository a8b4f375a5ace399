// The game's own pictures: every rarity grade of the item catalogue has a card frame of its own,
// and the pictures reach the renderer through the platform's picture lookup.
#include <gtest/gtest.h>

#include "core/Catalogues.h"
#include "core/GameArt.h"
#include "platform/Art.h"

using core::GameArt;
using platform::Art;
using platform::Pixels;

namespace {

/// How many pixels of two pictures of one size differ clearly (any channel by more than 24).
int Differing(const Pixels& a, const Pixels& b) {
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int ca = (a.rgba[i] >> shift) & 255, cb = (b.rgba[i] >> shift) & 255;
            if (std::abs(ca - cb) > 24) {
                ++n;
                break;
            }
        }
    return n;
}

/// The picture with its colour taken out: opacity and brightness only.
std::vector<int> Shape(const Pixels& p) {
    std::vector<int> out;
    for (uint32_t c : p.rgba) out.push_back((c & 255) > 128 ? 1 + (((c >> 24) + ((c >> 16) & 255) + ((c >> 8) & 255)) > 600) : 0);
    return out;
}

}  // namespace

TEST(GameArtTest, EveryGradeOfTheItemCatalogueHasAFrameOfItsOwn) {
    const auto& list = core::Catalogues::Get().itemsList;
    ASSERT_GE(list.rarityFrame.size(), 8u);
    std::vector<Pixels> frames;
    for (size_t g = 0; g < list.rarityFrame.size(); ++g) {
        EXPECT_EQ(GameArt::FrameGrade(list.rarityFrame[g]), static_cast<int>(g)) << list.rarityFrame[g];
        frames.push_back(Art::Generate(list.rarityFrame[g]));
        ASSERT_EQ(frames.back().w, 128);
        EXPECT_GT(frames.back().slice, 0) << "frames stretch 9-sliced";
    }
    for (size_t a = 0; a < frames.size(); ++a)
        for (size_t b = a + 1; b < frames.size(); ++b)
            EXPECT_GT(Differing(frames[a], frames[b]), 400) << "grades " << a << " and " << b << " look alike";
    // The top grades differ in their ornaments too, not only in colour: a mythic or legendary
    // card never reads as a heroic one recoloured.
    for (size_t g : {5u, 6u}) EXPECT_NE(Shape(frames[g]), Shape(frames[4])) << "grade " << g;
    EXPECT_NE(Shape(frames[5]), Shape(frames[6]));
}

TEST(GameArtTest, FrameNamesByNumberAndByGradeName) {
    const struct {
        const char* name;
        int grade;
    } cases[] = {{"frame_0", 0},      {"frame_7", 7},     {"frame_Legendary", 6}, {"frame_mythic", 5},
                 {"frame_heroic", 4}, {"frame_", -1},     {"frame_golden", -1},   {"frame_-1", -1},
                 {"frame_99999", -1}, {"icon_sword", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(GameArt::FrameGrade(c.name), c.grade) << c.name;
}

TEST(GameArtTest, TheGamesPicturesReachThePlatformsLookup) {
    for (const char* name : {"pawn_3", "token_moon_7", "frame_6", "icon_ring", "tile_grass", "logo", "coin"}) {
        const Pixels drawn = GameArt::Draw(name);
        ASSERT_FALSE(drawn.empty()) << name;
        EXPECT_EQ(Art::Generate(name).rgba, drawn.rgba) << name;
    }
    // The widget skins and the placeholder stay the platform's own.
    for (const char* name : {"button", "panel", "no_such_picture"}) {
        EXPECT_TRUE(GameArt::Draw(name).empty()) << name;
        EXPECT_FALSE(Art::Generate(name).empty()) << name;
    }
}

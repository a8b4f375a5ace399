// The world map's own windows as a player meets them: the level-up window's height and the
// notes that come up together after a battle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Widget.h"
#include "MapFixture.h"

namespace {

using platform::ui::Rect;

class MapWindowsTest : public rpgtest::WorldMapFixture {
protected:
    Rect RectOf(const std::string& path) {
        platform::ui::Canvas::Layout(scene().ui());
        auto* w = Find(path);
        EXPECT_NE(w, nullptr) << path;
        return w ? w->rect : Rect{};
    }
};

TEST_F(MapWindowsTest, LevelUpWindowTakesTheHeightOfWhatItShows) {
    // The training sword is taken back only when the hero still has it: then the note shows.
    const struct {
        const char* equipped;
        bool note;
    } cases[] = {{"0;0;0;0;5;0;0;", true}, {"0;0;0;0;0;0;0;", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.equipped);
        FreshStore();
        Store().SetInt("Experience", 150);
        Store().SetBool("LvlUpBool", true);
        Store().SetString("Equiped_id", c.equipped);
        OpenMap();
        ASSERT_TRUE(Shown("LvlUpWindow"));
        ASSERT_EQ(Shown("MasterBlade"), c.note);
        const Rect window = RectOf("LvlUpWindow"), button = RectOf("LvlUpOk"), rewards = RectOf("GoldRewardText");
        EXPECT_LE(button.y + button.h, window.y + window.h) << "the button sits inside the card";
        // Whatever stands lowest above the button is close to it: no empty band between.
        float lowest = rewards.y + rewards.h;
        if (c.note) {
            const Rect note = RectOf("MasterBlade");
            EXPECT_GE(note.y, rewards.y + rewards.h) << "the note is below the rewards";
            EXPECT_LE(note.y + note.h, button.y) << "and above the button";
            lowest = note.y + note.h;
        }
        EXPECT_GE(button.y, lowest);
        EXPECT_LT(button.y - lowest, 40.f);
        Tap("LvlUpOk");
        EXPECT_FALSE(Shown("LvlUpWindow"));
    }
}

TEST_F(MapWindowsTest, ButtonsSitInsideTheirCards) {
    OpenMap();
    std::vector<std::string> cards = {"StrongEnemy", "LvlUpWindow", "NewPawns", "PlayerLogWindow"};
    auto* prompts = Find("Prompts");
    ASSERT_NE(prompts, nullptr);
    for (const auto& p : prompts->children) cards.push_back(p->name);
    platform::ui::Canvas::Layout(scene().ui());
    int buttons = 0;
    for (const auto& name : cards) {
        const auto* card = Find(name);
        ASSERT_NE(card, nullptr) << name;
        const Rect c = card->rect;
        for (const auto& w : card->children) {
            if (w->type != platform::ui::WidgetType::Button) continue;
            ++buttons;
            const Rect b = w->rect;
            EXPECT_TRUE(b.x >= c.x && b.y >= c.y && b.x + b.w <= c.x + c.w && b.y + b.h <= c.y + c.h)
                << name << "/" << w->name << " hangs over its card's edge";
        }
    }
    EXPECT_GT(buttons, 10);
}

TEST_F(MapWindowsTest, NewRecruitsNoteWaitsForTheLevelUpWindow) {
    // A level reached with no army and no coins: the level-up and the new recruits both come.
    Store().SetInt("Experience", 150);
    Store().SetBool("LvlUpBool", true);
    OpenMap();
    Advance(1.5f);
    EXPECT_TRUE(Shown("LvlUpWindow"));
    EXPECT_FALSE(Shown("NewPawns")) << "not over the level-up window";
    EXPECT_FALSE(Store().GetString("ReserveValue").empty()) << "the pawns are in the reserve already";
    Tap("LvlUpOk");
    EXPECT_TRUE(Shown("NewPawns"));
    Tap("NewPawnsOk");
    EXPECT_FALSE(Shown("NewPawns"));
}

}  // namespace

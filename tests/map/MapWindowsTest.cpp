// The world map's own windows as a player meets them: the level-up window's height, the
// notes that come up together after a battle, and the prompts and notes that leave the map's
// buttons in sight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/MapObjects.h"
#include "platform/Camera.h"
#include "platform/ui/Widget.h"
#include "MapFixture.h"

namespace {

using platform::ui::Rect;
using platform::ui::Widget;

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class MapWindowsTest : public rpgtest::WorldMapFixture {
protected:
    Rect RectOf(const std::string& path) {
        platform::ui::Canvas::Layout(scene().ui());
        auto* w = Find(path);
        EXPECT_NE(w, nullptr) << path;
        return w ? w->rect : Rect{};
    }
    /// The map's own buttons that show while no window is open (the top bar's, the shortcuts,
    /// the town and map buttons), each with its rectangle: whatever comes up over the map in
    /// passing must leave them in sight. The prompts' buttons and `besides` do not count.
    std::vector<const Widget*> HudButtons(const Widget* besides) {
        platform::ui::Canvas::Layout(scene().ui());
        std::vector<const Widget*> out;
        const Widget* prompts = Find("Prompts");
        std::vector<const Widget*> todo = {&scene().ui()};
        while (!todo.empty()) {
            const Widget* w = todo.back();
            todo.pop_back();
            if (!w->shown || w == prompts || w == besides) continue;
            if (w->type == platform::ui::WidgetType::Button) out.push_back(w);
            for (const auto& c : w->children) todo.push_back(c.get());
        }
        return out;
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

TEST_F(MapWindowsTest, APromptStandsClearOfTheTopOfTheScreensHud) {
    auto& m = OpenMap();
    ASSERT_FALSE(m.Enemys.empty());
    platform::Object* band = &m.Enemys[0]->object();
    auto& hero = *m.pc;
    Advance(1.1f);  // the hero's contacts are on
    hero.OnContact(*band);
    ASSERT_EQ(hero.AnyCollisionObject(), band);
    platform::Camera* cam = platform::Camera::Main(scene());
    ASSERT_NE(cam, nullptr);
    // The zone's name stays up here: the map hides it only for a band's bubble, in its update.
    const std::vector<std::string> hud = {"TopBar", "ZoneRibbon", "LevelBadge", "RecordsButton"};
    std::vector<Rect> keepOut;
    for (const auto& name : hud) {
        ASSERT_TRUE(Shown(name)) << name;
        keepOut.push_back(RectOf(name));
    }
    Widget* prompts = Find("Prompts");
    ASSERT_NE(prompts, nullptr);
    // Every prompt, its place anywhere on the screen and a little past its edges.
    for (const auto& shown : prompts->children) {
        SCOPED_TRACE(shown->name);
        for (const auto& p : prompts->children) p->shown = p == shown;
        for (float y = -40; y <= 1000; y += 40)
            for (float x = -40; x <= 580; x += 40) {
                band->SetPosition(cam->ScreenToWorld({x, y}));
                hero.LateUpdate();
                platform::ui::Canvas::Layout(scene().ui());
                const Rect b = shown->rect;
                SCOPED_TRACE(testing::Message() << "place on the screen at " << x << ", " << y);
                ASSERT_GE(b.x, 0.f);
                ASSERT_LE(b.x + b.w, platform::ui::Canvas::kWidth);
                for (size_t k = 0; k < hud.size(); ++k) ASSERT_FALSE(Overlap(b, keepOut[k])) << "over the " << hud[k];
            }
        // Where nothing is in the way the bubble stands centred over its place.
        band->SetPosition(cam->ScreenToWorld({300, 620}));
        hero.LateUpdate();
        EXPECT_NEAR(RectOf(shown->name).Centre().x, 300.f, 0.01f);
    }
}

TEST_F(MapWindowsTest, TheQuestAlertCoversNoneOfTheMapsButtons) {
    // A quest finished in the last battle: the alert comes up soon after the map opens.
    Store().SetString("AcceptedQuests", "0;3;8;4;9;10;");
    Store().SetString("ValueInQuest", "0;300;60;1;2;150;");
    Store().SetString("CurValueInQuest", "0;0;0;1;0;0;");
    Store().SetInt("NextQuestTime", 3600);
    OpenMap();
    Advance(3.f);
    const Widget* alerts = Find("QuestAlerts");
    ASSERT_NE(alerts, nullptr);
    ASSERT_EQ(alerts->children.size(), 1u);
    const Widget& alert = *alerts->children.front();
    ASSERT_TRUE(alert.VisibleInTree());
    const auto buttons = HudButtons(alerts);
    EXPECT_GE(buttons.size(), 6u) << "the pause, records, map, town and shortcut buttons";
    for (const Widget* b : buttons) EXPECT_FALSE(Overlap(alert.rect, b->rect)) << b->Path();
    EXPECT_FALSE(Overlap(alert.rect, RectOf("LevelBadge")));
}

}  // namespace

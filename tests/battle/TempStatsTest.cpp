// The turn's prediction of a stack's hit points and units: what the bars, texts and card show at
// once, what a count makes real, the records of the largest hits, and a stack's death.
#include <cmath>

#include "BattleFixture.h"

namespace battle::testing {
namespace {

/// A stack of 10 units of 10 hit points in each player slot 1 and enemy slot 1.
class TempStatsTest : public BattleFixture {
protected:
    // Hit points per unit are set after Open, which provides the match to write to, and before the
    // wait and StartMatch, so that 10 units add up to 100 points and a hit of 25 is a quarter of
    // the bar. Enemy slot 2 also gets 4 units of class 2, which the quest test hits through
    // Health(2).
    void SetUp() override {
        BattleFixture::SetUp();
        SetArmies({{{1, 10}, {0, 0}, {0, 0}}}, {{{1, 10}, {2, 4}, {0, 0}}});
        Open();
        match->classData[1].Hp = 10;
        Advance(1.3f);
        match->StartMatch();
        Frame();
    }
    // Stacks have global numbers: enemy slots 1 to 3 keep theirs, and player slots follow as 4 to
    // 6, so player slot 1 is number 4.
    TempStats& mine() { return Health(4); }
    TempStats& theirs() { return Health(1); }
    /// The floating texts under a widget.
    std::vector<const platform::ui::Widget*> Floating(const std::string& parent) const {
        // The order is that of the children, so back() is the newest number. The pointers are not
        // owned and die with their widgets; fetch them again after an Advance that may outlast the
        // text's life.
        std::vector<const platform::ui::Widget*> out;
        for (const auto& c : W(parent)->children)
            if (c->name == "DamageText" || c->name == "PawnDmg") out.push_back(c.get());
        return out;
    }
    // A badge may carry its number in a child named Value or in its own text; both forms are read
    // here.
    static std::string ValueText(const platform::ui::Widget& badge) {
        const auto* v = badge.Find("Value");
        return v ? v->text : badge.text;
    }
    // The value is in hit points, not a fraction, because the bar's maxValue is the full hit
    // points of the stack.
    float Bar(const std::string& name) const { return W(name)->value; }
};

// No TempHp call comes first, so this pins the values that the start of the battle alone fills in.
// The later tests measure their losses and heals from them.
TEST_F(TempStatsTest, TheFirstFillTakesTheStackAsItStarts) {
    EXPECT_EQ(mine().PredFullHp, 100);
    EXPECT_EQ(mine().PredQuant, 10);
    EXPECT_EQ(mine().OnePawnHp, 10);
    EXPECT_TRUE(ui->StatsLoaded);
    EXPECT_EQ(Text("GlobalSizeOnCard4"), "10");
    EXPECT_EQ(Text("GlobalSizeOnCardCircle4"), "10");
    EXPECT_EQ(W("PlayersIcon1")->picture, Pawn(4).FrontIcon);
    EXPECT_EQ(Text("HealthText4"), "100");
    EXPECT_EQ(W("ColorSlider4")->maxValue, 100);
}

// Covers both halves of a turn. TempHp moves only the prediction and its display; TakeDamage
// followed by DamagePawnAnim carries the prediction over to the pawn.
TEST_F(TempStatsTest, DamageCostsUnitsAtOnceAndTheCountMakesItReal) {
    mine().TempHp(-25);
    EXPECT_EQ(mine().PredFullHp, 75);
    EXPECT_EQ(mine().PredQuant, 8);  // ceil(75 / 10)
    // Quant is a signed difference from the units at the turn's start: 8 predicted less 10 gives
    // -2. The animation state and the badge take their direction from the same loss.
    EXPECT_EQ(mine().Quant, -2);
    EXPECT_EQ(W("Card4")->animState, "QuantDamageTake");
    EXPECT_EQ(Text("HealthText4"), "75");
    EXPECT_EQ(Bar("ColorSlider4"), 75);
    EXPECT_EQ(Bar("WhiteSlider4"), 100) << "the white trail stays at the last count";
    auto texts = Floating("HealthText4");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "-25");
    EXPECT_EQ(texts[0]->color, ui->damageOrHealColor[0]);
    EXPECT_EQ(Pawn(4).CurHp, 100) << "nothing is real before the count";

    // The two calls are made in this order throughout these tests. Afterwards the pawn holds 75
    // points and 8 units, the white bar has caught up, and the badge with the lost units hangs on
    // the card.
    mine().TakeDamage();
    mine().DamagePawnAnim();
    EXPECT_EQ(Pawn(4).CurHp, 75);
    EXPECT_EQ(Pawn(4).Quant, 8);
    EXPECT_EQ(Bar("WhiteSlider4"), 75);
    EXPECT_EQ(Text("GlobalSizeOnCard4"), "8");
    auto badges = Floating("Card4");
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_EQ(ValueText(*badges[0]), "-2");
    // Losing units is not a death: the flag is for a stack that reaches zero, and 8 units remain
    // here.
    EXPECT_FALSE(match->haveDeads);
}

// The change in units is net for the turn, not per hit. 100 - 25 + 12 is 87 points, which rounds
// up to 9 units, so the turn ends at -1 although the first hit alone cost 2.
TEST_F(TempStatsTest, HealingInTheSameTurnBringsAUnitBack) {
    mine().TempHp(-25);
    mine().TempHp(12);
    EXPECT_EQ(mine().PredFullHp, 87);
    EXPECT_EQ(mine().PredQuant, 9);
    EXPECT_EQ(mine().Quant, -1);
    EXPECT_EQ(mine().QuantFullDamage, -1);
    auto texts = Floating("HealthText4");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1]->text, "+12");
    EXPECT_EQ(texts[1]->color, ui->damageOrHealColor[1]);
    mine().TakeDamage();
    mine().DamagePawnAnim();
    EXPECT_EQ(ValueText(*Floating("Card4").back()), "-1");
}

// The layers depend on where the turn started, so the test first settles one turn at 60 points and
// then goes down to 50 and up to 80 in the next.
TEST_F(TempStatsTest, HealingAboveTheTurnStartShowsTheHealLayerOverTheColouredBar) {
    mine().TempHp(-40);
    mine().TakeDamage();  // the turn starts at 60
    mine().TakeDamageTxtHide();
    // The unit total is cleared by hand because no full settlement runs here; the second turn then
    // counts from the 6 units that 60 points make.
    mine().QuantFullDamage = 0;
    mine().TempHp(-10);
    mine().TempHp(30);
    EXPECT_EQ(mine().PredFullHp, 80);
    // The coloured bar stops at 60, the turn's start, though 80 is predicted. The stretch from 60
    // to 80 belongs to the healing bar alone.
    EXPECT_EQ(Bar("ColorSlider4"), 60);
    EXPECT_EQ(Bar("WhiteSlider24"), 60);
    EXPECT_EQ(Bar("HealingSlider4"), 80);
    EXPECT_EQ(mine().PredQuant, 8);
    // 80 points make 8 units against 6 at the turn's start, hence +2 and the healing animation,
    // even though the turn also contained a hit.
    EXPECT_EQ(mine().Quant, 2);
    EXPECT_EQ(W("Card4")->animState, "QuantHealTake");
}

// A heal that cannot move the bar must leave no trace: no floating text, no pending points and no
// change in units.
TEST_F(TempStatsTest, AHealAtFullHealthChangesNothing) {
    mine().TempHp(15);
    EXPECT_EQ(mine().PredFullHp, 100);
    EXPECT_EQ(mine().TakeHp, 0);
    EXPECT_TRUE(Floating("HealthText4").empty());
    EXPECT_EQ(Bar("ColorSlider4"), 100);
    EXPECT_EQ(Bar("HealingSlider4"), 100);
    EXPECT_EQ(mine().Quant, 0);
}

// 70 + 50 would be 120, so the heal is cut to the 30 points missing, and the text names those 30
// rather than the 50 asked for.
TEST_F(TempStatsTest, HealingPastFullStopsAtFull) {
    mine().TempHp(-30);
    mine().TempHp(50);
    EXPECT_EQ(mine().PredFullHp, 100);
    EXPECT_EQ(Floating("HealthText4").back()->text, "+30");
    EXPECT_EQ(mine().PredQuant, 10);
}

// The first hit leaves 70 points. The record is cleared after it, so the 70 found later can only
// come from the second hit.
TEST_F(TempStatsTest, DamagePastZeroCountsOnlyThePointsLeft) {
    theirs().TempHp(-30);
    store().SetInt("LogMaxGivedDamage", 0);
    theirs().TempHp(-500);
    EXPECT_EQ(theirs().PredFullHp, 0);
    EXPECT_EQ(Floating("HealthText1").back()->text, "-70");
    EXPECT_EQ(store().GetInt("LogMaxGivedDamage"), 70) << "the record takes the points left, not the hit";
    EXPECT_EQ(theirs().PredQuant, 0);
    // Already down this turn: another hit only refreshes the display.
    theirs().TempHp(-20);
    EXPECT_EQ(theirs().PredFullHp, 0);
    EXPECT_EQ(Floating("HealthText1").size(), 2u);
    EXPECT_EQ(Text("HealthText1"), "0");
}

// Both records start at 12, so each side gets one hit below the record and one above it. A record
// holds whole points with the fraction dropped: 20.7 is kept as 20, not 21. The hits on one stack
// add up to less than its 100 points, so none of them is cut short.
TEST_F(TempStatsTest, TheRecordsKeepTheLargestHitOfEachSide) {
    struct Case {
        int g;
        float hit;
        const char* key;
        int expected;
    };
    store().SetInt("LogMaxGivedDamage", 12);
    store().SetInt("LogMaxGettedDamage", 12);
    for (Case c : {Case{1, -5, "LogMaxGivedDamage", 12}, Case{1, -20.7f, "LogMaxGivedDamage", 20},
                   Case{4, -8, "LogMaxGettedDamage", 12}, Case{4, -33, "LogMaxGettedDamage", 33}}) {
        SCOPED_TRACE(c.hit);
        Health(c.g).TempHp(c.hit);
        EXPECT_EQ(store().GetInt(c.key), c.expected);
    }
    EXPECT_EQ(store().GetInt("LogMaxGivedDamage"), 20) << "hits on the player's side are not damage given";
}

/// Quests on the board, one per kind given, each far from its target; `Progress` reads them.
class TempStatsQuestTest : public TempStatsTest {
protected:
    // The three lists are parallel: one entry per quest, each ended by a semicolon, after a
    // leading entry 0 that is no quest. Board({2, 3}) stores the ids "0;2;3;" and the progress
    // "0;0;0;".
    void Board(std::initializer_list<int> kinds) {
        std::string ids = "0;", targets = "0;", progress = "0;";
        for (int k : kinds) {
            ids += std::to_string(k) + ";";
            targets += "9999;";
            progress += "0;";
        }
        store().SetString("AcceptedQuests", ids);
        store().SetString("ValueInQuest", targets);
        store().SetString("CurValueInQuest", progress);
        // Progress finds a quest by its place in this list, so the order must be that of the
        // stored lists. The vector takes copies, which outlive the braces at the call.
        kinds_ = kinds;
    }
    // Walks the stored list entry by entry and returns the number standing at the kind's place, or
    // -1 for a kind that is not on the board. It relies on each entry ending in a semicolon.
    int Progress(int kind) const {
        const std::string list = store().GetString("CurValueInQuest");
        size_t from = 0;
        for (size_t entry = 0; entry <= kinds_.size(); ++entry) {
            const size_t semi = list.find(';', from);
            // Entry 0 is skipped, so entry n belongs to kinds_[n - 1]; the check on entry also
            // keeps the index from going below zero.
            if (entry > 0 && kinds_.begin()[entry - 1] == kind) return std::stoi(list.substr(from, semi - from));
            from = semi + 1;
        }
        return -1;
    }
    std::vector<int> kinds_;
};

// Each amount is cut to whole points before it is added. The enemy stack loses 30.8 and then its
// last 69.2, exactly 100 together, but the quest counts 30 + 69 = 99.
TEST_F(TempStatsQuestTest, HealingDoneAndDamageGivenCountOnlyWhatTheBarMoved) {
    Board({2, 3});
    mine().TempHp(-25);
    EXPECT_EQ(Progress(3), 0) << "damage taken is not damage given";
    mine().TempHp(12);
    EXPECT_EQ(Progress(2), 12);
    mine().TempHp(50);  // 87 of 100: only 13 heal
    EXPECT_EQ(Progress(2), 25);
    theirs().TempHp(-30.8f);
    EXPECT_EQ(Progress(3), 30);
    theirs().TempHp(-500);  // 69.2 were left
    EXPECT_EQ(Progress(3), 99);
    theirs().TempHp(-20);  // already down this turn
    EXPECT_EQ(Progress(3), 99);
    Health(2).TempHp(-5);
    Health(2).TempHp(3);
    EXPECT_EQ(Progress(3), 104);
    EXPECT_EQ(Progress(2), 25) << "healing the enemy is no healing done";
}

// Kind 11 follows units of class 7 and kind 12 units of class 10, whichever side they fight on.
// Losing class 1 leaves the quest of kind 9 where it was.
TEST_F(TempStatsQuestTest, UnitsLostCountForTheirClassOnEitherSide) {
    Board({11, 12, 9});
    SetArmies({{{7, 4}, {0, 0}, {0, 0}}}, {{{10, 3}, {1, 5}, {0, 0}}});
    OpenLoaded();
    match->StartMatch();
    // Amounts are multiples of OnePawnHp, so the test does not depend on the hit points of the
    // class. Four units less 1.5 leave 2.5, shown as 3; one more makes 3.5, shown as 4.
    Health(4).TempHp(-1.5f * Health(4).OnePawnHp);  // 2.5 units left: one lost
    EXPECT_EQ(Progress(11), 1);
    Health(4).TempHp(Health(4).OnePawnHp);  // one back: nothing counted
    EXPECT_EQ(Progress(11), 1);
    theirs().TempHp(-10000);
    EXPECT_EQ(Progress(12), 3);
    Health(2).TempHp(-10000);
    EXPECT_EQ(Progress(9), 0) << "no quest counts that class";
}

TEST_F(TempStatsTest, AStackCountedAtZeroUnitsDiesTwoSecondsLater) {
    // Pulses from before this point are dropped, so the final check sees just those of this death.
    engine.vibrator->Clear();
    theirs().TempHp(-100);
    theirs().TakeDamage();
    theirs().DamagePawnAnim();
    // haveDeads and the zero count are set at the settlement, while isDead, Deads and the hidden
    // object follow with the death itself. The two waits bracket the 2 seconds: 1.8 is too early,
    // 2.2 is past it.
    EXPECT_TRUE(match->haveDeads);
    EXPECT_EQ(Pawn(1).Quant, 0);
    EXPECT_EQ(Text("GlobalSizeOnCard1"), "0");
    Advance(1.8f);
    EXPECT_FALSE(Pawn(1).isDead);
    Advance(0.4f);
    EXPECT_TRUE(Pawn(1).isDead);
    EXPECT_TRUE(match->Deads[1]);
    EXPECT_FALSE(Pawn(1).object().activeSelf());
    // Finishing it again does nothing.
    theirs().animDie();
    // One pulse in the list proves that the repeated animDie returned without a second effect.
    EXPECT_EQ(vibrator().pulses(), std::vector<long>{200});
}

TEST_F(TempStatsTest, FloatingNumbersGoAwayAfterTheirTime) {
    mine().TempHp(-10);
    EXPECT_EQ(Floating("HealthText4").size(), 1u);
    // The extra 0.1 s puts the check past the end of the life instead of on its last frame.
    Advance(ui->floatingTextLife + 0.1f);
    EXPECT_TRUE(Floating("HealthText4").empty());
}

// No hit comes before TakeDamage, so the anchor moves even in a turn without losses. The offset is
// added in world units before the projection, not in screen units after it.
TEST_F(TempStatsTest, TheAnchorMovesOverThePawnWhenTheTurnIsCounted) {
    mine().TakeDamage();
    platform::Vec2 expected;
    ASSERT_TRUE(ui->WorldToScreen(Pawn(4).object().position() + platform::Vec2{0, mine().yOffset}, expected));
    EXPECT_FLOAT_EQ(W("AnimDamageTxt4")->offset.x, expected.x);
    EXPECT_FLOAT_EQ(W("AnimDamageTxt4")->offset.y, expected.y);
}

}  // namespace
}  // namespace battle::testing

// The shared rules: currencies with their statistics, the level reward, both rarity tables at
// their band edges, and the number and time formats every screen shows.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/GlobalMethods.h"
#include "core/Signals.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Object.h"
#include "platform/Random.h"

using core::GlobalMethods;
using core::SaveStore;
using platform::Random;

namespace {

// The store is one shared instance for the whole process, so it is reset on both sides of each
// test: before, because the tests count on balances and totals starting at 0, and after, so that
// no balance or quest board leaks into another test.
class GlobalMethodsCurrency : public ::testing::Test {
protected:
    void SetUp() override { store.ResetToDefaults(); }
    void TearDown() override { store.ResetToDefaults(); }
    SaveStore& store = SaveStore::Instance();
};

}  // namespace

TEST_F(GlobalMethodsCurrency, GainsAndLossesMoveBalanceAndStatistics) {
    GlobalMethods::GetGold(100);
    GlobalMethods::LoseGold(30);
    // A gain of 0 must leave both the balance and the earned total as they were: 100 - 30 stays
    // 70, and the total stays 100.
    GlobalMethods::GetGold(0);
    EXPECT_EQ(store.GetInt("Coins"), 70);
    EXPECT_EQ(store.GetInt("LogGetFullGold"), 100);
    EXPECT_EQ(store.GetInt("LogLoseFullGold"), 30);

    GlobalMethods::GetCrystals(50);
    // Spending the exact balance brings it to 0, while the two totals only add up and keep their
    // 50 each.
    GlobalMethods::LoseCrystals(50);
    EXPECT_EQ(store.GetInt("Crystal"), 0);
    EXPECT_EQ(store.GetInt("LogGetFullCryst"), 50);
    EXPECT_EQ(store.GetInt("LogLoseFullCryst"), 50);
    // The coin keys are not touched by crystals, nor the crystal keys by coins.
    EXPECT_EQ(store.GetInt("Coins"), 70);
}

TEST_F(GlobalMethodsCurrency, LossesAreNotCheckedAndHugeGainsDoNotWrap) {
    // The balance simply goes below zero, so a caller that must refuse an unaffordable price has
    // to compare it with the balance first.
    GlobalMethods::LoseGold(40);
    EXPECT_EQ(store.GetInt("Coins"), -40);
    GlobalMethods::LoseCrystals(3);
    EXPECT_EQ(store.GetInt("Crystal"), -3);

    // Both ends of the int range are tried: INT_MAX - 5 plus 100 stays at INT_MAX, and INT_MIN + 1
    // minus 10 stays at INT_MIN. With wrapping, a huge fortune would turn into a debt.
    store.SetInt("Coins", INT_MAX - 5);
    GlobalMethods::GetGold(100);
    EXPECT_EQ(store.GetInt("Coins"), INT_MAX);
    store.SetInt("Crystal", INT_MIN + 1);
    GlobalMethods::LoseCrystals(10);
    EXPECT_EQ(store.GetInt("Crystal"), INT_MIN);
}

TEST_F(GlobalMethodsCurrency, QuestProgressStopsAtTheTargetAndRewritesTheWholeBoard) {
    struct Case {
        const char* name;
        const char *ids, *targets, *progress;  // the board before the report
        int quest, value;
        const char* progressAfter;
    };
    // A board is three parallel lists of six numbers, each number closed by a semicolon, and one
    // index means the same slot in all three. In the first case quest 4 reports 50: slot 1 goes
    // from 280 to 330 and is cut to 300, slot 4 from 3 to 53 and is cut to 15. In the huge report,
    // 59 + 2147483647 does not fit an int, yet the slot must end at its target of 60.
    const Case cases[] = {
        // Slot 1 reaches its target exactly; slot 4 holds the same quest and stops at 15.
        {"two slots of the reported quest", "0;4;9;2;4;7;", "0;300;6;10;15;4;", "0;280;0;0;3;0;", 4, 50,
         "0;300;0;0;15;0;"},
        {"a quest no slot holds", "0;4;9;2;12;7;", "0;300;6;10;15;4;", "0;1;2;3;4;5;", 13, 5, "0;1;2;3;4;5;"},
        {"a huge report", "0;8;9;2;12;7;", "0;60;6;10;15;4;", "0;59;0;0;0;0;", 8, 2147483647,
         "0;60;0;0;0;0;"},
        // Never written (no map has opened yet): five empty slots, nothing to advance.
        {"no board yet", "", "", "", 8, 100, "0;0;0;0;0;0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.SetString("AcceptedQuests", c.ids);
        store.SetString("ValueInQuest", c.targets);
        store.SetString("CurValueInQuest", c.progress);
        GlobalMethods::GetProgressInQuest(c.quest, c.value);
        EXPECT_EQ(store.GetString("CurValueInQuest"), c.progressAfter);
        // Ids and targets come back unchanged, except that an empty string is written out as six
        // zeros, so later readers find a full board.
        EXPECT_EQ(store.GetString("AcceptedQuests"), *c.ids ? c.ids : "0;0;0;0;0;0;");
        EXPECT_EQ(store.GetString("ValueInQuest"), *c.targets ? c.targets : "0;0;0;0;0;0;");
    }
}

TEST_F(GlobalMethodsCurrency, CoinsReportEarningAndSpendingQuests) {
    // Quest 8 counts gold earned, quest 10 gold spent; crystals count for neither.
    store.SetString("AcceptedQuests", "0;8;10;8;3;10;");
    // Earning 120 puts slot 1 at 120 of 500 and fills slot 3 at its target of 100. Spending 30
    // puts slot 2 at 30 of 500 and fills slot 5 at 20. Slot 4 holds quest 3 and stays at 0.
    store.SetString("ValueInQuest", "0;500;500;100;500;20;");
    store.SetString("CurValueInQuest", "0;0;0;0;0;0;");
    GlobalMethods::GetGold(120);
    GlobalMethods::LoseGold(30);
    GlobalMethods::GetCrystals(7);
    GlobalMethods::LoseCrystals(7);
    EXPECT_EQ(store.GetString("CurValueInQuest"), "0;120;30;100;0;20;");
}

namespace {
/// Stands in for the map controller's quest board: listens for quest progress as the map does
/// and counts its completion checks.
class BoardStandIn : public platform::Component {
public:
    int checks = 0;
    void Awake() override {
        progress = core::Signals::QuestProgress().Connect([this](int, int) { ++checks; });
    }
    // Held as a member so that the subscription ends with the component; the handler captures this
    // and must not be called after the board is gone.
    core::Signal<int, int>::Connection progress;
};
}  // namespace

TEST_F(GlobalMethodsCurrency, QuestProgressOnTheMapLetsTheBoardCheckForCompletedQuests) {
    platform::Engine engine;
    engine.OpenScene("Board", {{"objects", {{{"name", "Manager"}}}}});
    // The cast is valid because the object attached is the one made right here. The reference is
    // good only while this scene is open, so the count is read before the next scene opens.
    auto& board = static_cast<BoardStandIn&>(
        engine.scene()->Find("Manager")->Attach(std::make_unique<BoardStandIn>(), "OnMapManager"));
    GlobalMethods::GetProgressInQuest(3, 10);
    // Earning gold reports quest progress by itself, which makes the second check after the direct
    // report above. Neither needs an accepted quest on the board.
    GlobalMethods::GetGold(5);
    EXPECT_EQ(board.checks, 2);

    // A scene without a board (the battle) reports all the same; the map's board, gone with its
    // scene, no longer listens.
    engine.OpenScene("Battle", {{"objects", {{{"name", "Match"}}}}});
    EXPECT_NO_THROW(GlobalMethods::GetProgressInQuest(3, 10));
    EXPECT_EQ(core::Signals::QuestProgress().size(), 0u);
}

TEST(GlobalMethodsRules, RewardGoldByLevel) {
    // Levels 1 to 10 fit 35 + 10 per level, as in 35 + 50 = 85 at level 5. From level 11 the
    // reward is a flat 150, and at level 0 or below it is nothing.
    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {1, 45}, {5, 85}, {10, 135}, {11, 150}, {1000, 150}};
    for (auto [level, coins] : cases) EXPECT_EQ(GlobalMethods::RewardGold(level), coins) << level;
}

TEST(GlobalMethodsRules, RarityTablesAtEveryBandEdge) {
    struct Table {
        const char* name;
        int (*roll)(int);
        int bounds[3][4];  // highest roll of grades 1..4, per band 1-10, 11-20, 21-30
    };
    const Table tables[] = {
        {"general", GlobalMethods::RarityRoll, {{82, 92, 96, 99}, {65, 85, 93, 98}, {48, 78, 90, 97}}},
        {"ring 121", GlobalMethods::RarityRoll_121Ring, {{70, 85, 92, 98}, {41, 71, 87, 96}, {12, 57, 81, 94}}},
    };
    // Queues r as the next random draw, so the roll under test sees exactly that number.
    const auto rollWith = [](int (*roll)(int), int level, int r) {
        Random::Force({r});
        return roll(level);
    };
    // Each band is tried at its first and last level, and each bound at the roll itself and one
    // above. In the general table at level 20, a roll of 65 is grade 1 and 66 is grade 2, while 98
    // is grade 4 and 99 is grade 5.
    for (const Table& t : tables)
        for (int band = 0; band < 3; ++band)
            for (int level : {band * 10 + 1, band * 10 + 10}) {
                SCOPED_TRACE(std::string(t.name) + " level " + std::to_string(level));
                EXPECT_EQ(rollWith(t.roll, level, 1), 1);
                for (int grade = 1; grade <= 4; ++grade) {
                    const int top = t.bounds[band][grade - 1];
                    EXPECT_EQ(rollWith(t.roll, level, top), grade) << "roll " << top;
                    EXPECT_EQ(rollWith(t.roll, level, top + 1), grade + 1) << "roll " << top + 1;
                }
                EXPECT_EQ(rollWith(t.roll, level, 100), 5);
            }
    // Forced draws are shared state; any left over would decide rolls in later tests.
    Random::ClearForced();
}

TEST(GlobalMethodsRules, RarityOutsideTheLevelBandsIsGradeZeroAndStillDraws) {
    for (int level : {0, -1, 31, 1000}) {
        Random::Force({100, 100});
        EXPECT_EQ(GlobalMethods::RarityRoll(level), 0) << level;
        // The roll was taken, so the next one gets the second forced draw.
        EXPECT_EQ(GlobalMethods::RarityRoll_121Ring(1), 5) << level;
    }
    Random::ClearForced();
}

TEST(GlobalMethodsFormats, SuffixValue) {
    // Values are scaled by thousands first and rounded to two decimals afterwards, so 999999
    // becomes 1000K and does not move on to 1M. Trailing zeros are dropped, and a negative value
    // that rounds to zero loses its sign. The suffixes end at Oc, so 1e30 shows a bare 1.
    const std::pair<float, const char*> cases[] = {
        {0.f, "0"},          {0.5f, "0.5"},      {999.f, "999"},       {1000.f, "1K"},
        {1234.f, "1.23K"},   {1500000.f, "1.5M"}, {-2500.f, "-2.5K"},  {999999.f, "1000K"},
        {1005.f, "1.01K"},   {12.345f, "12.35"},  {-0.001f, "0"},      {2e9f, "2B"},
        {3.5e12f, "3.5T"},   {1e15f, "1Qd"},      {1e27f, "1Oc"},      {1e30f, "1"},
        {-0.f, "0"},         {-999.f, "-999"},    {-7.f, "-7"},        {999.5f, "999.5"},
    };
    for (auto [value, text] : cases) {
        EXPECT_EQ(GlobalMethods::GetSuffixValue(value), text) << value;
        EXPECT_EQ(GlobalMethods::GetSuffixValue2(value), text) << value;
    }
    // Not numbers never hang the loop that divides by a thousand.
    EXPECT_EQ(GlobalMethods::GetSuffixValue(std::numeric_limits<float>::infinity()), "\u221E");
    EXPECT_EQ(GlobalMethods::GetSuffixValue(-std::numeric_limits<float>::infinity()), "-\u221E");
    EXPECT_EQ(GlobalMethods::GetSuffixValue(std::nanf("")), "NaN");
}

TEST(GlobalMethodsFormats, FormatTime) {
    // Hours run on past 24 and may take three digits, and fractions of a second are cut, not
    // rounded. In a negative time each part carries its own sign: -3661 is -1 hour, -1 minute and
    // -1 second.
    const std::pair<float, const char*> cases[] = {
        {0.f, "00:00:00"},       {75.f, "00:01:15"},         {3600.f, "01:00:00"},
        {90000.f, "25:00:00"},   {360000.f, "100:00:00"},    {59.9f, "00:00:59"},
        {-5.f, "00:00:-05"},     {-3661.f, "-01:-01:-01"},   {std::nanf(""), "00:00:00"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(GlobalMethods::FormatTime(seconds), text) << seconds;
}

TEST(GlobalMethodsFormats, ClockValue) {
    // Only the largest unit is shown, cut to a whole number: 3599 seconds is 59 min. From 100
    // hours on the text stays at "100 h+". Of the negative times, -90 still shows its minute,
    // while -30 and -3600 come out as "--".
    const std::pair<float, const char*> cases[] = {
        {59.f, "59 sec"},    {60.f, "1 min"},     {3599.f, "59 min"},  {3600.f, "1 h"},
        {359999.f, "99 h"},  {360000.f, "100 h+"}, {-30.f, "--"},       {-90.f, "-1 min"},
        {-3600.f, "--"},     {18000.f, "5 h"},    {720.f, "12 min"},   {0.f, "0 sec"},
        {0.6f, "0 sec"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(GlobalMethods::GetClockValue(seconds), text) << seconds;
}

TEST(GlobalMethodsLevels, TheHerosLevelFollowsTheExperienceTables) {
    // Level k begins at 100, 260, 516, 925, ... (each step 1.6 times the last, truncated).
    const struct {
        // The steps are 100, 160, 256 and 409 (409.6 cut), which add up to 100, 260, 516 and 925.
        // Reaching a threshold exactly already gives the new level. The result stays between 1 and
        // maxLvl: 5000 is well past 925, where level 5 begins, yet gives 4 when maxLvl is 4.
        int experience, maxLvl, level;
    } cases[] = {
        {0, 10, 1},    {99, 10, 1},   {100, 10, 2},   {259, 10, 2},   {260, 10, 3},
        {516, 10, 4},  {924, 10, 4},  {925, 10, 5},   {-50, 10, 1},   {2147483647, 10, 10},
        {5000, 4, 4},  {5000, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalMethods::LevelOfExperience(c.experience, c.maxLvl), c.level) << c.experience << " of " << c.maxLvl;
}

// The end of a battle: rewards and losses, the rings that change them, the result windows, the
// experience bar, the keys handed to the map, the restart and the surrender.
#include <set>

#include "BattleFixture.h"
#include "core/GlobalMethods.h"

namespace battle::testing {
namespace {

using platform::Random;

// Each test opens a battle through the fixture, ends it by calling one of Match's ending methods
// directly, and reads back the store keys, window texts and visible panels. No turn is played in
// most tests: losses are set by writing a stack's Quant, so the numbers checked come from the
// ending alone. The store carries the result out of the battle, with CombatType telling the
// endings apart: 1 for a draw, 2 for a victory, 3 for a defeat and 4 for a surrender. Pawns 1 to 3
// are the enemy's stacks and 4 to 6 the player's, while the Slot keys 1 to 3 hold the player's
// army.
class OutcomeTest : public BattleFixture {
protected:
    /// A started battle (no turn yet) against a band of the given level.
    void StartBattle(int level, const std::string& equipment = "0", const Army& player = {{{1, 10}, {1, 10}, {1, 10}}},
                     const Army& enemy = {{{1, 10}, {1, 10}, {1, 10}}}) {
        // The level, the equipment and both armies must be in the store before OpenLoaded, because
        // the battle takes them from there while it loads.
        store().SetInt("AttackedEnemyLvl", level);
        store().SetString("Equiped_id", equipment);
        SetArmies(player, enemy);
        OpenLoaded();
        Tap("StartButton");
        // The start button schedules the first turn; cancelling it keeps the stacks as the test
        // sets them. Forced draws are then cleared, so that values forced later go to the ending
        // and not to something queued earlier.
        match->CancelInvoke("FirstTurn");
        Random::ClearForced();
    }
    /// A fresh store for the next case of a table (the tutorial done).
    static void Fresh() {
        // Without the reset, coins and experience of one case would be added to the next, and
        // exact totals could not be compared.
        store().ResetToDefaults();
        store().SetInt("Training", 10);
    }
    int Key(const std::string& k) const { return store().GetInt(k); }
    std::string Quant(int n) const { return "Slot_" + std::to_string(n) + "_quant"; }
    std::string Id(int n) const { return "Slot_" + std::to_string(n) + "_Id"; }
};

TEST_F(OutcomeTest, AVictoryPaysByTheBandsLevel) {
    struct Case {
        int level;
        const char* ring;
        std::initializer_list<int> draws;  // ingredient, its count, the rarity roll
        int coins, ingredient, count, crystal, crystals;
    };
    // The third draw picks the crystal: a roll of 82 still gives 11, 83 gives 12 and 100 gives 15.
    // Ring 120 turns one crystal into two and raises the coins of level 12 to 300, twice the 150
    // that the long haul test sees at that level without a bonus.
    for (const Case& c : {Case{1, "0", {4, 2, 100}, 45, 4, 2, 15, 1}, Case{1, "0", {1, 1, 82}, 45, 1, 1, 11, 1},
                          Case{2, "0", {3, 1, 83}, 55, 3, 1, 12, 1}, Case{12, "120", {4, 48, 1}, 300, 4, 48, 11, 2},
                          Case{12, "120", {1, 12, 100}, 300, 1, 12, 15, 2}}) {
        Fresh();
        // The ring is the sixth field of the equipment string, so the five fields before it have
        // to be there even when they are 0.
        StartBattle(c.level, std::string("0;0;0;0;0;") + c.ring + ";0;");
        Random::Force(c.draws);
        match->WinMatch();
        EXPECT_EQ(Key("Coins"), c.coins) << "level " << c.level;
        EXPECT_EQ(Key("RewardIngrId"), c.ingredient);
        EXPECT_EQ(Key("RewardIngrValue"), c.count);
        EXPECT_EQ(Key("RewardICrystId"), c.crystal);
        EXPECT_EQ(Key("RewardICrystValue"), c.crystals);
        // The kills logged on a victory follow the band's level, not its units: level 1 logs 3
        // although 30 enemies stood on the board.
        EXPECT_EQ(Key("LogKillPawns"), 3 * c.level);
        EXPECT_EQ(Key("Experience"), 15 * c.level);
        EXPECT_EQ(Key("CombatType"), 2);
        EXPECT_EQ(Text("Values1"), std::to_string(c.coins));
        EXPECT_EQ(Text("Values2"), std::to_string(c.count));
        EXPECT_TRUE(Shown("WindowWon"));
        EXPECT_FALSE(Shown("GameUi"));
    }
}

// The ingredient is always one of the forge's four, with ring 120 too: item 5 is the training
// sword, which does not stack.
TEST_F(OutcomeTest, TheDrawsStayInsideTheirRanges) {
    struct Case {
        const char* ring;
        int leastCount, mostCount;
    };
    // At level 7 the count runs from half the level, rounded down to 3, up to twice the level, 14.
    // With ring 120 both ends are doubled before rounding, giving 7 and 28.
    for (const Case c : {Case{"0", 3, 14}, Case{"120", 7, 28}}) {
        std::set<int> ingredients;
        for (int seed = 1; seed <= 40; ++seed) {
            Fresh();
            StartBattle(7, std::string("0;0;0;0;0;") + c.ring + ";0;");
            Random::Seed(static_cast<uint64_t>(seed));
            match->WinMatch();
            ingredients.insert(Key("RewardIngrId"));
            EXPECT_GE(Key("RewardIngrValue"), c.leastCount) << "ring " << c.ring;
            EXPECT_LE(Key("RewardIngrValue"), c.mostCount) << "ring " << c.ring;
            EXPECT_GE(Key("RewardICrystId"), 11);
            EXPECT_LE(Key("RewardICrystId"), 15);
        }
        // Comparing the whole set checks two things at once: no other item was drawn, and each of
        // the four turned up within the 40 seeds.
        EXPECT_EQ(ingredients, (std::set<int>{1, 2, 3, 4})) << "ring " << c.ring;
    }
}

TEST_F(OutcomeTest, TheLongHaulRingPaysForEveryEnemyUnitAfterTwentySteps) {
    const Army twelves{{{1, 12}, {1, 12}, {1, 12}}};
    // The bonus needs more than twenty steps, so 20 is the last count without it. At 21 the 36
    // enemy units add 5 coins each: 150 + 36 x 5 = 330.
    for (auto [steps, coins] : {std::pair{21, 330}, std::pair{20, 150}}) {
        Fresh();
        StartBattle(12, "0;0;0;0;0;129;0;", twelves, twelves);
        match->GameStep = steps;
        match->WinMatch();
        EXPECT_EQ(Key("Coins"), coins) << steps << " steps";
    }
}

TEST_F(OutcomeTest, ATrainingVictoryGivesOnlyExperience) {
    // This Training value makes it a tutorial battle, which is why the test waits for the start
    // instead of using StartBattle and its button.
    store().SetInt("Training", 5);
    SetArmies({{{1, 10}, {0, 0}, {0, 0}}}, {{{1, 3}, {0, 0}, {0, 0}}});
    OpenLoaded();
    Advance(4.f);  // the training battle starts by itself
    ASSERT_TRUE(match->MatchStarted());
    match->CancelInvoke("FirstTurn");
    match->WinMatch();
    EXPECT_EQ(Key("Experience"), 3);
    EXPECT_EQ(Key("Coins"), 0);
    for (const char* k : {"RewardIngrId", "RewardIngrValue", "RewardICrystId", "RewardICrystValue"}) EXPECT_EQ(Key(k), 0) << k;
    EXPECT_EQ(Text("Values0"), "3");
    for (const char* panel : {"Loot1", "Loot2", "Loot3"}) EXPECT_FALSE(Shown(panel)) << panel;
}

TEST_F(OutcomeTest, AVictoryKeepsTheSurvivorsAndClearsTheFallen) {
    // Stack 1 falls from 10 to 4, stack 2 is untouched and stack 3 loses all 6, so the log gets 6
    // + 0 + 6 = 12. Only the slot with no survivors loses its class id.
    StartBattle(2, "0", {{{1, 10}, {2, 5}, {3, 6}}});
    Pawn(4).Quant = 4;
    Pawn(6).Quant = 0;
    match->WinMatch();
    EXPECT_EQ(Key(Quant(1)), 4);
    EXPECT_EQ(Key(Quant(2)), 5);
    EXPECT_EQ(Key(Quant(3)), 0);
    EXPECT_EQ(Key(Id(3)), 0) << "a fallen stack's slot is emptied";
    EXPECT_EQ(Key(Id(1)), 1);
    EXPECT_EQ(Text("PawnValue1"), "-6");
    EXPECT_EQ(Text("PawnValue2"), "No losses");
    EXPECT_EQ(Text("PawnValue3"), "-6");
    EXPECT_EQ(Key("LogLosePawns"), 12);
}

// Ring 123 gives back half of the losses, rounded up, a destroyed stack's included.
TEST_F(OutcomeTest, MercyOnAVictoryGivesBackHalfTheLosses) {
    // Stack 1 loses 6 and gets 3 back: 4 + 3 = 7. Stack 2 loses 4 and gets 2 back: 1 + 2 = 3.
    // Stack 3 loses 5 and gets 3 back, so it returns from zero and its window line shows the net
    // loss of 2.
    StartBattle(2, "0;0;0;0;0;123;0;", {{{1, 10}, {2, 5}, {3, 5}}});
    Pawn(4).Quant = 4;
    Pawn(5).Quant = 1;
    Pawn(6).Quant = 0;
    match->WinMatch();
    EXPECT_EQ(Key(Quant(1)), 7);
    EXPECT_EQ(Key(Quant(2)), 3) << "one survivor of five gets half of the four lost back";
    EXPECT_EQ(Key(Quant(3)), 3);
    EXPECT_EQ(Key(Id(3)), 3) << "the class stays in its slot";
    EXPECT_EQ(Text("PawnValue1"), "-3");
    EXPECT_EQ(Text("PawnValue3"), "-2");
    EXPECT_EQ(Key("CombatType"), 2);
}

TEST_F(OutcomeTest, ADefeatLosesTheArmyButKeepsTheClasses) {
    // The whole army counts as lost, 10 + 5 = 15, even though no player stack was touched. Kills
    // are the enemy's real losses here, unlike on a victory. The third slot was empty from the
    // start, so its line is hidden.
    StartBattle(2, "0", {{{1, 10}, {2, 5}, {0, 0}}});
    Pawn(1).Quant = 4;  // the enemy lost 6 of its first stack
    match->LoseMatch();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Key(Quant(n)), 0);
    EXPECT_EQ(Key(Id(1)), 1);
    EXPECT_EQ(Key(Id(2)), 2);
    EXPECT_EQ(Text("PawnValueLose1"), "-10");
    EXPECT_EQ(Text("PawnValueLose2"), "-5");
    EXPECT_FALSE(Shown("PawnValueLose3"));
    EXPECT_EQ(Key("LogLosePawns"), 15);
    EXPECT_EQ(Key("LogKillPawns"), 6);
    EXPECT_EQ(Key("CombatType"), 3);
    EXPECT_TRUE(Shown("WindowLose"));
}

TEST_F(OutcomeTest, MercyOnADefeatKeepsHalf) {
    // Here the army itself is halved and rounded down, 7 to 3, but a stack of one keeps its unit.
    // A victory would instead round the returned part up.
    StartBattle(2, "0;0;0;0;0;123;0;", {{{1, 7}, {2, 1}, {0, 0}}});
    match->LoseMatch();
    EXPECT_EQ(Key(Quant(1)), 3);
    EXPECT_EQ(Key(Quant(2)), 1);
    EXPECT_EQ(Key(Quant(3)), 0);
    EXPECT_EQ(Text("PawnValueLose1"), "-4");
    EXPECT_EQ(Text("PawnValueLose2"), "No losses");
    EXPECT_EQ(Key("LogLosePawns"), 4);
}

TEST_F(OutcomeTest, EveryEndingHandsTheSwitchTheSpeedAndTheTimeToTheNextBattle) {
    for (int ending = 0; ending < 3; ++ending) {
        Fresh();
        store().SetInt("LastTimeScale", 2);
        // Starting from 100 shows that the battle's time is added to the stored total and does not
        // replace it.
        store().SetInt("FullMatchTime", 100);
        StartBattle(2);
        match->AutoOn();
        Advance(1.f);
        if (ending == 0) match->WinMatch();
        if (ending == 1) match->LoseMatch();
        if (ending == 2) match->DrawMatch();
        EXPECT_TRUE(store().GetBool("LastAutoBattle")) << ending;
        // The chosen speed stays in the store for the next battle, while the engine's own time
        // scale goes back to 1.
        EXPECT_EQ(Key("LastTimeScale"), 2);
        EXPECT_GE(Key("FullMatchTime"), 102) << "the time of this battle is added";
        EXPECT_EQ(engine.time.timeScale, 1.f) << "back to normal speed";
        EXPECT_TRUE(match->MatchOver);
    }
}

TEST_F(OutcomeTest, ADrawIsAnAbandonedBattleWithAFreeRestart) {
    StartBattle(3);
    match->DrawMatch();
    EXPECT_TRUE(Shown("WindowDraw"));
    EXPECT_EQ(match->CoinsToRestart, 0);
    EXPECT_EQ(Key("CombatType"), 1) << "the map counts it as abandoned";
    Tap("WindowDrawRestartBtn");
    EXPECT_TRUE(store().GetBool("MatchRestarted"));
    EXPECT_EQ(Key("Coins"), 0);
    EXPECT_EQ(engine.scene()->name(), "matchScene");
    // The restarted scene has the same name, so only a different Match object proves that a new
    // battle was opened.
    EXPECT_NE(engine.scene()->FindComponent<Match>(), match) << "a new battle";
}

TEST_F(OutcomeTest, ARestartAfterADefeatBringsTheArmyBackForItsPrice) {
    StartBattle(2);
    match->LoseMatch();
    ASSERT_EQ(Key(Quant(1)), 0);
    // Not enough coins: nothing happens.
    store().SetInt("Coins", 199);
    // The price is 200, so 199 is one coin short: the army stays at zero and the same Match goes
    // on.
    Tap("WindowLoseRestartBtn");
    EXPECT_EQ(Key(Quant(1)), 0);
    EXPECT_EQ(engine.scene()->FindComponent<Match>(), match);

    // 250 - 200 leaves 50, and the stacks return at the counts they had before the battle, not at
    // those the defeat stored.
    store().SetInt("Coins", 250);
    Tap("WindowLoseRestartBtn");
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Key(Quant(n)), 10);
    EXPECT_EQ(Key("Coins"), 50);
    EXPECT_TRUE(store().GetBool("MatchRestarted"));
    EXPECT_NE(engine.scene()->FindComponent<Match>(), match);
}

TEST_F(OutcomeTest, TheExperienceBarFillsThenOffersTheMap) {
    store().SetInt("Experience", 90);
    StartBattle(2);
    match->WinMatch();
    EXPECT_TRUE(store().GetBool("LvlUpBool")) << "90 + 30 reaches level 2";
    EXPECT_FALSE(Shown("OnMapBtn"));
    // The two advances bracket the moment playerWon turns true, between 1.4 and 1.6 seconds after
    // the victory. The map button appears only later, once the bar has had time to fill.
    Advance(1.4f);
    EXPECT_FALSE(match->playerWon);
    EXPECT_FALSE(Shown("OnMapBtn"));
    Advance(0.2f);
    EXPECT_TRUE(match->playerWon);
    Advance(3.f);
    EXPECT_TRUE(Shown("OnMapBtn"));
    EXPECT_EQ(Text("lvlText"), "Lvl: 2");
    Tap("OnMapBtn");
    EXPECT_EQ(core::GlobalMethods::scene, "Map");
    EXPECT_NE(engine.scene()->name(), "matchScene");
}

TEST_F(OutcomeTest, SurrenderGoesBackToTheMap) {
    StartBattle(2);
    match->AutoOn();
    match->surrenderMatch();
    EXPECT_EQ(Key("CombatType"), 4);
    EXPECT_TRUE(store().GetBool("LastAutoBattle"));
    // The result is stored at once, but the scene is checked only after a frame has run.
    Frame();
    EXPECT_NE(engine.scene()->name(), "matchScene");
}

}  // namespace
}  // namespace battle::testing

// Opening a battle: both armies from the store, the pre-battle screen, the experience tables and
// levels, the start that places the pawns, prices the restart and marks a battle under way, the
// battle clock and leaving.
#include <set>

#include "BattleFixture.h"

#include "core/GameTimer.h"
#include "core/GlobalMethods.h"

namespace battle::testing {
namespace {

// Checks what a battle takes from the store when it opens, what the start button then sets up, and
// what is written back on a pause, a quit or the way out. A test first writes experience, coins,
// equipment or armies to the store, then opens the battle, because those values are read while it
// loads. The pre-battle screen can be checked at that point; prices, rewards and pawn places exist
// only after a tap on the start button. The level tests skip the start and feed experience totals
// straight to CountLevel().
class MatchSetupTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        // Default armies for tests that do not care which they get: the player's classes 1, 2 and
        // 3 with 5, 4 and 3 units against three stacks of class 8. A test that needs others calls
        // SetArmies() again before it opens the battle.
        SetArmies({{{1, 5}, {2, 4}, {3, 3}}}, {{{8, 2}, {8, 2}, {8, 2}}});
    }
    // The total at which the top level is reached, 11255 with the present tables. The battle must
    // be open first: the table belongs to the match, and back() on an empty vector is undefined.
    int Top() const { return match->innerExp.back(); }
    /// Shows the level display for an experience total, as after a battle starts.
    void ShowExperience(int e) {
        // Only the match's own total is set; the stored experience stays as it was unless
        // CountLevel() lowers it at the top.
        match->curExp = static_cast<float>(e);
        match->CountLevel();
    }
};

TEST_F(MatchSetupTest, TheExperienceTablesGrowBySixTenths) {
    OpenLoaded();
    ASSERT_EQ(match->Maxlvl, 10);
    ASSERT_EQ(match->expToLevel.size(), 11u);
    ASSERT_EQ(match->innerExp.size(), 11u);
    // Entry k is the experience needed to get from level k - 1 to level k. Each step is 1.6 times
    // the one before with the fraction cut off, and the cut value feeds the next: 256 gives 409.6,
    // so 409, and 409 gives 654.4, so 654.
    const std::vector<int> steps{0, 0, 100, 160, 256, 409, 654, 1046, 1673, 2676, 4281};
    EXPECT_EQ(match->expToLevel, steps);
    int total = 0;
    for (size_t k = 2; k < steps.size(); ++k) {
        total += steps[k];
        // innerExp holds the running totals of those steps: 100, 260, 516 and so on up to 11255.
        EXPECT_EQ(match->innerExp[k], total) << k;
    }
    EXPECT_EQ(match->innerExp[0], 0);
    EXPECT_EQ(match->innerExp[1], 0);
}

TEST_F(MatchSetupTest, TheLevelDisplayShowsTheExperienceWithinTheLevel) {
    OpenLoaded();
    struct Case {
        int exp;
        int lvl;
        const char* lvlText;
        const char* expText;
        float barMax;
    };
    // Each pair lies on both sides of a level's edge: 259 is 159 into level 2, and 260 starts
    // level 3 at 0. At 7000, level 9 began at 6974, which leaves 26, and the step of 4281 is
    // shortened to 4.28K.
    const Case cases[] = {
        {0, 1, "Lvl: 1", "exp: 0 / 100", 100},     {99, 1, "Lvl: 1", "exp: 99 / 100", 100},
        {100, 2, "Lvl: 2", "exp: 0 / 160", 160},   {259, 2, "Lvl: 2", "exp: 159 / 160", 160},
        {260, 3, "Lvl: 3", "exp: 0 / 256", 256},   {7000, 9, "Lvl: 9", "exp: 26 / 4.28K", 4281},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exp);
        ShowExperience(c.exp);
        EXPECT_EQ(match->lvl, c.lvl);
        EXPECT_EQ(Text("lvlText"), c.lvlText);
        EXPECT_EQ(Text("expText"), c.expText);
        EXPECT_EQ(W("expSlider")->maxValue, c.barMax);
        // LevelOf() works out a level without touching the display and must agree with it.
        EXPECT_EQ(match->LevelOf(c.exp), c.lvl);
    }
}

TEST_F(MatchSetupTest, AtTheTopTheLevelReadsMaxAndTheExperienceIsLowered) {
    OpenLoaded();
    // Exactly the top, one point above it and far above it must all end alike: full bar, top level
    // and a total of 11255.
    for (int e : {Top(), Top() + 1, 50000}) {
        SCOPED_TRACE(e);
        // The store gets the same total first, so that the check below can see it lowered there as
        // well as in the match.
        store().SetInt("Experience", e);
        ShowExperience(e);
        EXPECT_EQ(Text("lvlText"), "Lvl: 10 (MAX)");
        EXPECT_EQ(Text("expText"), "exp: MAX");
        EXPECT_EQ(match->lvl, 10);
        EXPECT_EQ(match->VisibleExp, 4281);
        EXPECT_EQ(match->curExp, static_cast<float>(Top()));
        EXPECT_EQ(store().GetInt("Experience"), Top());
        EXPECT_EQ(match->LevelOf(e), 10);
    }
}

TEST_F(MatchSetupTest, ReachingANewLevelPlaysTheLevelAnimation) {
    OpenLoaded();
    ShowExperience(50);
    // Clears whatever the first display played, so that only a later change of level can set the
    // state again.
    W("lvlText")->Play("");
    ShowExperience(90);
    EXPECT_EQ(W("lvlText")->animState, "") << "the same level";
    ShowExperience(120);
    EXPECT_EQ(W("lvlText")->animState, "LvlTextAnim");
    W("lvlText")->Play("");
    // 11254 is the last total of level 9. The next point reaches level 10, where the text is the
    // special one for the top, and the animation must play there too.
    ShowExperience(Top() - 1);  // level 9: new again
    W("lvlText")->Play("");
    ShowExperience(Top());
    EXPECT_EQ(W("lvlText")->animState, "LvlTextAnim") << "from the level below the top to the top";
}

TEST_F(MatchSetupTest, AVictoryBringsFifteenPerEnemyLevelButNeverPassesTheTop) {
    struct Case {
        int experience;
        int enemyLvl;
        int plusExp;
    };
    // The reward is 15 times the enemy's level, cut to what is missing from 11255: level 2 would
    // bring 30, but 11240 has room for 15, 11254 for 1 and 11255 for none.
    for (Case c : {Case{0, 2, 30}, Case{500, 7, 105}, Case{11254, 2, 1}, Case{11255, 3, 0}, Case{11240, 2, 15}}) {
        SCOPED_TRACE(c.experience);
        store().SetInt("Experience", c.experience);
        store().SetInt("AttackedEnemyLvl", c.enemyLvl);
        OpenLoaded();
        Tap("StartButton");
        EXPECT_EQ(match->EnemyLvl, c.enemyLvl);
        EXPECT_EQ(match->PlusExp, c.plusExp);
        // The start only fixes the goal. The current total stays at the stored value, because the
        // points are added after a win.
        EXPECT_EQ(match->InnerWinExp, c.experience + c.plusExp);
        EXPECT_EQ(match->CoinsToRestart, 100 * c.enemyLvl);
        EXPECT_EQ(match->curExp, static_cast<float>(c.experience));
    }
}

TEST_F(MatchSetupTest, AVictoryAtTheTopEndsAtTheTopAndLeadsBackToTheMap) {
    // One point below the top gains that point; past the top (an old save) gains nothing and
    // keeps nothing above it. Either way the bar reaches its goal and the map button comes.
    for (int experience : {11254, 11255 + 400}) {
        SCOPED_TRACE(experience);
        store().SetInt("Experience", experience);
        OpenLoaded();
        Tap("StartButton");
        // The first turn is still scheduled after the start. Without the cancel it could begin
        // during the four seconds in which the victory plays.
        match->CancelInvoke("FirstTurn");
        // For the old save this is below the stored 11655: the goal is the top itself, not the
        // stored total plus a reward of nothing.
        EXPECT_EQ(match->InnerWinExp, Top());
        match->WinMatch();
        Advance(4.f);
        EXPECT_EQ(store().GetInt("Experience"), Top());
        EXPECT_EQ(Text("lvlText"), "Lvl: 10 (MAX)");
        EXPECT_TRUE(Shown("OnMapBtn"));
    }
}

TEST_F(MatchSetupTest, TheRestartPriceShowsTheCoinsOwnedAndWarnsWhenShort) {
    struct Case {
        int coins;
        const char* text;
        bool warned;
    };
    for (Case c : {Case{150, "150 / 200", true}, Case{200, "200 / 200", false}, Case{12500, "12.5K / 200", false}}) {
        SCOPED_TRACE(c.coins);
        store().SetInt("Coins", c.coins);
        OpenLoaded();
        // The usual colour is read before the start, since the start repaints the figures when the
        // coins fall short.
        const auto normal = W("CoinsToSurrenerTxt0")->color;
        Tap("StartButton");
        for (const char* name : {"CoinsToSurrenerTxt0", "CoinsToSurrenerTxt1"}) {
            EXPECT_EQ(Text(name), c.text);
            // Owning exactly the price is enough: 200 of 200 keeps the normal colour and 150 of
            // 200 gets the warning one.
            EXPECT_EQ(W(name)->color, c.warned ? ui->damageOrHealColor[2] : normal);
            EXPECT_TRUE(W(name)->parent->shown);
        }
        // The defeat and the draw window say what the figures are, and the words show and hide
        // with them.
        for (auto [labelName, figure] : {std::pair{"WindowLosePriceLabel", "CoinsToSurrenerTxt0"},
                                         std::pair{"WindowDrawPriceLabel", "CoinsToSurrenerTxt1"}}) {
            const auto* label = W(labelName);
            ASSERT_NE(label, nullptr) << labelName;
            EXPECT_TRUE(label->shown);
            // Label and figure share a parent panel, so hiding that panel takes both away and
            // neither can be left behind.
            EXPECT_EQ(label->parent, W(figure)->parent) << labelName;
        }
    }
}

TEST_F(MatchSetupTest, ATutorialBattleCostsNothingToRestartAndBringsThreePoints) {
    store().SetInt("Training", 9);
    store().SetInt("Coins", 0);
    // No start button is tapped here: with this training step the battle starts by itself within
    // the 5.2 seconds.
    Open();
    Advance(5.2f);
    ASSERT_TRUE(match->MatchStarted());
    EXPECT_EQ(match->CoinsToRestart, 0);
    EXPECT_EQ(match->PlusExp, 3);
    // With nothing to pay, the whole price panel is hidden in both windows instead of showing a
    // price of 0.
    EXPECT_FALSE(W("WindowLosePricePanel")->shown);
    EXPECT_FALSE(W("WindowDrawPricePanel")->shown);
}

TEST_F(MatchSetupTest, ThePreBattleScreenShowsBothArmiesAndWhatIsAtStake) {
    // 300 lies between 260, where level 3 begins, and 516, where level 4 does.
    store().SetInt("Experience", 300);  // level 3
    store().SetInt("AttackedEnemyLvl", 4);
    SetArmies({{{1, 5}, {2, 3}, {3, 0}}}, {{{8, 4}, {0, 0}, {6, 2}}});
    OpenLoaded();
    // The player's tiles show units against the hero's level, and 3 of 3 still counts as enough.
    // The enemy's tiles show the bare count.
    EXPECT_EQ(Text("MyArmyText1"), "5 / 3");
    EXPECT_EQ(W("MyArmyText1")->color, ui->damageOrHealColor[1]);
    EXPECT_EQ(Text("MyArmyText2"), "3 / 3");
    EXPECT_EQ(W("MyArmyText2")->color, ui->damageOrHealColor[1]);
    // This slot names class 3 but holds no units, so the count decides that it is empty, not the
    // class.
    EXPECT_FALSE(W("MyArmyText3")->shown);
    EXPECT_EQ(W("MyArmyImage1")->picture, core::Catalogues::Get().Class(1).Front);
    EXPECT_EQ(Text("EnemyArmyText1"), "4");
    EXPECT_FALSE(W("EnemyArmyText2")->shown);
    EXPECT_EQ(W("EnemyArmyImage3")->picture, core::Catalogues::Get().Class(6).Front);
    // A slot without units shows an empty tile, whatever class its key names.
    struct Tile {
        const char* tile;
        const char* portrait;
        bool empty;
    };
    for (Tile t : {Tile{"MyTile1", "MyArmyImage1", false}, Tile{"MyTile2", "MyArmyImage2", false},
                   Tile{"MyTile3", "MyArmyImage3", true}, Tile{"EnemyTile1", "EnemyArmyImage1", false},
                   Tile{"EnemyTile2", "EnemyArmyImage2", true}, Tile{"EnemyTile3", "EnemyArmyImage3", false}}) {
        SCOPED_TRACE(t.tile);
        EXPECT_EQ(W(t.portrait)->shown, !t.empty);
        EXPECT_EQ(W(std::string(t.tile) + "/Empty")->shown, t.empty);
    }
    EXPECT_EQ(Text("HeroLevelText"), "Hero level 3");
    // Both stakes follow from enemy level 4: 15 x 4 = 60 experience and 100 x 4 = 400 coins.
    EXPECT_EQ(Text("WinExpText"), "+60 exp");
    EXPECT_EQ(Text("RestartPriceText"), "400 coins");
}

TEST_F(MatchSetupTest, ACountBelowTheLevelIsShownInTheWarningColour) {
    store().SetInt("Experience", 600);  // level 4
    SetArmies({{{1, 2}, {0, 0}, {0, 0}}}, {{{8, 4}, {0, 0}, {0, 0}}});
    OpenLoaded();
    // 600 falls in level 4, which runs from 516 to 924, so 2 units are short of the 4 and get the
    // warning colour.
    EXPECT_EQ(Text("MyArmyText1"), "2 / 4");
    EXPECT_EQ(W("MyArmyText1")->color, ui->damageOrHealColor[2]);
}

TEST_F(MatchSetupTest, TheStartPlacesEveryPawnInItsRangeAtWholeNumbers) {
    struct Range {
        int x0, x1, y0, y1;
    };
    // Indexed by global number, so entry 0 is a blank. The lower bounds are included and the upper
    // ones are not, which gives each pawn 11 columns and 25 rows. Neighbouring columns lie at
    // least 21 apart, more than a pawn's width of 13, so pawns cannot be placed overlapping.
    const Range ranges[7] = {{},
                             {-37, -26, 31, 56},  {-6, 5, 31, 56},  {25, 36, 31, 56},
                             {-37, -26, -56, -31}, {-6, 5, -56, -31}, {25, 36, -56, -31}};
    std::set<std::pair<int, int>> seen;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        platform::Random::Seed(seed);
        OpenLoaded();
        // Depth is read before the start, because placing a pawn may change only x and y.
        const float depth = Pawn(1).object().local().z;
        Tap("StartButton");
        for (int g = 1; g <= 6; ++g) {
            SCOPED_TRACE(g);
            const auto p = Pawn(g).object().position();
            const auto& r = ranges[g];
            EXPECT_EQ(p.x, std::round(p.x));
            EXPECT_EQ(p.y, std::round(p.y));
            EXPECT_GE(p.x, r.x0);
            EXPECT_LT(p.x, r.x1);
            EXPECT_GE(p.y, r.y0);
            EXPECT_LT(p.y, r.y1);
            EXPECT_EQ(Pawn(g).object().local().z, depth);
            seen.insert({static_cast<int>(p.x), static_cast<int>(p.y)});
        }
    }
    // Twelve starts of six pawns make 72 places. A few may coincide, so the bound is well below 72
    // but far above the 6 that fixed places would give.
    EXPECT_GT(seen.size(), 40u) << "the places are drawn, not fixed";
}

TEST_F(MatchSetupTest, PawnsStayInsideTheWallsWithRoomToBounce) {
    OpenLoaded();
    const double halfW = engine.scene()->Value("boardHalfWidth"), halfH = engine.scene()->Value("boardHalfHeight");
    // The widest placement plus a pawn's radius, with a pawn's width to spare.
    EXPECT_GE(halfW, 37 + 6.5 + 2);
    EXPECT_GE(halfH, 56 + 6.5 + 2);
    Tap("StartButton");
    // The pawns get half a second to be simulated, so a wall that overlapped or displaced them
    // would show.
    Advance(0.5f);
    for (int g = 1; g <= 6; ++g) {
        const auto p = Pawn(g).object().position();
        EXPECT_LT(std::abs(p.x) + 6.5, halfW) << g;
        EXPECT_LT(std::abs(p.y) + 6.5, halfH) << g;
    }
}

TEST_F(MatchSetupTest, TheStartOpensTheBattleAndMarksItUnderWay) {
    store().SetInt("CombatType", 0);
    OpenLoaded();
    Tap("StartButton");
    EXPECT_FALSE(Shown("BeforeMatch"));
    EXPECT_TRUE(Shown("GameUi"));
    EXPECT_TRUE(W("AutoSwitch")->shown);
    EXPECT_TRUE(W("SpeedButton")->shown);
    // The store held 0 before, so the 1 must have been written by the start itself, while the
    // battle is still running.
    EXPECT_EQ(store().GetInt("CombatType"), 1);
    // Either is right: the first turn is still waiting, or it has already run and whoseTurn has
    // left its initial -1.
    EXPECT_TRUE(match->IsInvoking("FirstTurn") || match->whoseTurn != -1);
}

TEST_F(MatchSetupTest, ASecondStartDoesNotMoveThePawnsAgain) {
    OpenLoaded();
    Tap("StartButton");
    std::vector<platform::Vec2> before;
    for (int g = 1; g <= 6; ++g) before.push_back(Pawn(g).object().position());
    // Called directly, since the button is gone with the pre-battle screen. Places are drawn at
    // random, so a second placing would almost surely move someone, and no frame runs in between
    // that could move them otherwise.
    match->StartMatch();
    for (int g = 1; g <= 6; ++g) {
        EXPECT_EQ(Pawn(g).object().position().x, before[static_cast<size_t>(g - 1)].x);
        EXPECT_EQ(Pawn(g).object().position().y, before[static_cast<size_t>(g - 1)].y);
    }
}

TEST_F(MatchSetupTest, TheEquipmentListGivesTheSlotsAndTheTotals) {
    const auto& cat = core::Catalogues::Get();
    struct Case {
        const char* list;
        std::vector<int> slots;
    };
    // Entries end with a semicolon. A bare 0 or an empty text stands for nothing worn, a short
    // list is accepted, and an entry that is not a number counts as 0 without shifting those after
    // it.
    const Case cases[] = {
        {"0", {}},
        {"", {}},
        {"0;132;0;0;18;126;0;", {0, 132, 0, 0, 18, 126, 0}},
        {"0;0;0;26;", {0, 0, 0, 26}},
        {"0;x;0;", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        store().SetString("Equiped_id", c.list);
        OpenLoaded();
        // Only as many slots as the case names are compared; the width of the full list is checked
        // separately.
        std::vector<int> loaded(match->PlayersSlotId.begin(),
                                match->PlayersSlotId.begin() + static_cast<long>(c.slots.size()));
        EXPECT_EQ(loaded, c.slots);
        EXPECT_EQ(match->PlayersSlotId.size(), 7u) << "the list is widened to every equipment slot";
        // The expected totals are summed from the catalogue in the order of Stat: physical damage,
        // physical defence, magic damage, magic defence, hit points. With no slots they must all
        // be 0, so nothing may carry over from the case before.
        std::array<int, 5> want{};
        for (int id : c.slots) {
            const auto& it = cat.Item(id);
            want[0] += it.PDmg;
            want[1] += it.PDef;
            want[2] += it.MDmg;
            want[3] += it.MDef;
            want[4] += it.Hp;
        }
        EXPECT_EQ(match->Stat, want);
    }
}

TEST_F(MatchSetupTest, ASpellBookSetsItsCostAndNoBookHidesTheBadge) {
    struct Case {
        int spell;
        int cost;
    };
    for (Case c : {Case{0, 0}, Case{130, 2}, Case{131, 3}, Case{132, 4}, Case{133, 4}, Case{134, 5}}) {
        SCOPED_TRACE(c.spell);
        store().SetString("Equiped_id", "0;" + std::to_string(c.spell) + ";0;0;0;0;0;");
        OpenLoaded();
        Tap("StartButton");
        EXPECT_EQ(match->needMana, c.cost);
        EXPECT_EQ(match->WornSpell(), c.spell);
        // Without a book the cost badge goes, but the mana bar below stays; only the hollow ring
        // takes the bar away.
        EXPECT_EQ(W("ManaOfSkillContainer")->shown, c.spell != 0);
        if (c.spell) {
            EXPECT_EQ(Text("ManaOfSkill"), std::to_string(c.cost));
            EXPECT_EQ(Text("SkillName"), core::Catalogues::Get().Item(c.spell).itemName);
            EXPECT_EQ(W("MagicIcon")->picture, core::Catalogues::Get().Item(c.spell).icon);
        }
        EXPECT_TRUE(W("ManaContainer")->shown);
    }
}

TEST_F(MatchSetupTest, TheHollowRingHidesTheManaBar) {
    store().SetString("Equiped_id", "0;131;0;0;0;126;0;");
    OpenLoaded();
    Tap("StartButton");
    // The worn ring is checked first, so a hidden bar is tied to an item the match really
    // recognised.
    EXPECT_TRUE(match->IsWorn(126));
    EXPECT_FALSE(W("ManaContainer")->shown);
}

TEST_F(MatchSetupTest, TheLastBattlesSwitchesComeBack) {
    store().SetBool("LastAutoBattle", true);
    store().SetInt("LastTimeScale", 3);
    store().SetBool("Sounds", false);
    OpenLoaded();
    EXPECT_TRUE(match->AutoBattleInGameBool);
    EXPECT_TRUE(W("AutoOnText")->shown);
    EXPECT_FALSE(W("AutoOffText")->shown);
    EXPECT_EQ(W("TimeScaleSlider")->value, 3);
    EXPECT_EQ(match->TimeScaleIntInGame, 3);
    EXPECT_TRUE(W("ScaleTimeLight3")->shown);
    // The stored speed is already on the slider and in the match here, but the engine's clock
    // takes it up only at the start.
    EXPECT_EQ(engine.time.timeScale, 1.f) << "the pre-battle screen runs at normal speed";
    EXPECT_FALSE(W("SoundBtn0")->shown);
    EXPECT_TRUE(W("SoundBtn1")->shown);
    // Only the sounds were switched off in the store, so the vibration button must still show its
    // on state.
    EXPECT_TRUE(W("VibroBtn0")->shown);
    Tap("StartButton");
    EXPECT_EQ(engine.time.timeScale, 3.f);
    // The game timer is told the same speed as the engine, not just left to run faster with it.
    EXPECT_EQ(engine.scene()->FindComponent<core::GameTimer>()->timeScale, 3);
    EXPECT_TRUE(match->AutoThisTurn);
    EXPECT_TRUE(W("AutoGlow")->shown);
}

TEST_F(MatchSetupTest, TheBattleClockCountsRealSecondsAtAnySpeed) {
    store().SetInt("FullMatchTime", 100);
    store().SetInt("LastTimeScale", 2);
    Open();
    Frame();
    // The clock goes on from the stored 100 seconds instead of starting at 0. Open() is used so
    // that hardly any time has passed at this first reading.
    EXPECT_NEAR(match->GlobalMatchTime, 100, 0.05);
    Advance(1.f);  // pre-battle screen at speed 1
    EXPECT_NEAR(match->GlobalMatchTime, 101, 0.05);
    Tap("StartButton");
    Advance(2.f);  // four seconds of game time, two of real time
    // Counting game time would give 105 here, so the tolerance of 0.1 clearly tells the two apart.
    EXPECT_NEAR(match->GlobalMatchTime, 103, 0.1);
}

TEST_F(MatchSetupTest, GoingToTheBackgroundSavesTheTimesAndPauses) {
    store().SetInt("FullMatchTime", 50);
    store().SetInt("GlobalTime", 1000);
    OpenLoaded();
    Advance(2);
    engine.ApplicationPause(true);
    // The clock is a fraction and the store takes whole seconds, so the part after the point is
    // cut off.
    EXPECT_EQ(store().GetInt("FullMatchTime"), static_cast<int>(match->GlobalMatchTime));
    // 50 stored and 2 advanced make 52; the third second is the time that passes while the battle
    // opens. It is a lower bound because opening may take longer.
    EXPECT_GE(store().GetInt("FullMatchTime"), 53);
    EXPECT_GE(store().GetInt("GlobalTime"), 1003);
    EXPECT_TRUE(W("PauseWindow")->shown);
    EXPECT_EQ(engine.time.timeScale, 0.f);
}

TEST_F(MatchSetupTest, QuittingSavesTheTimes) {
    store().SetInt("FullMatchTime", 7);
    OpenLoaded();
    Advance(3);
    match->OnApplicationQuit();
    // 7 stored, 3 advanced and at least 1 for opening. Quitting saves as a pause does but leaves
    // the pause window closed.
    EXPECT_GE(store().GetInt("FullMatchTime"), 11);
    EXPECT_FALSE(W("PauseWindow")->shown);
}

TEST_F(MatchSetupTest, TheWayBackToTheMapGoesThroughTheLoadingScreen) {
    store().SetInt("GlobalTime", 500);
    OpenLoaded();
    Tap("StartButton");
    Advance(1);
    // Set to another name first, so that the check below proves LoadMap() wrote it. The name is
    // the destination, while the scene the engine really enters is the loading screen.
    core::GlobalMethods::scene = "matchScene";
    match->LoadMap();
    EXPECT_EQ(core::GlobalMethods::scene, "Map");
    // The speed is put back to 1, so a battle's speed or a pause does not carry over into the next
    // scene.
    EXPECT_EQ(engine.time.timeScale, 1.f);
    EXPECT_GE(store().GetInt("GlobalTime"), 502);
    EXPECT_EQ(engine.scene()->name(), "LoadScene");
}

TEST_F(MatchSetupTest, TempSaveWritesTheLoadedArmyBack) {
    OpenLoaded();
    // The store is wiped only after loading, so the values that come back, class 2 with 4 units,
    // can only be the match's own copy.
    store().SetInt("Slot_2_Id", 0);
    store().SetInt("Slot_2_quant", 0);
    match->TempSave();
    EXPECT_EQ(store().GetInt("Slot_2_Id"), 2);
    EXPECT_EQ(store().GetInt("Slot_2_quant"), 4);
}

TEST_F(MatchSetupTest, VMixShufflesThePointsWithoutLosingAny) {
    OpenLoaded();
    std::set<std::vector<float>> orders;
    for (int round = 0; round < 30; ++round) {
        std::vector<platform::Vec2> pts{{1, 0}, {2, 0}, {3, 0}, {4, 0}};
        match->VMix(pts);
        std::vector<float> xs;
        for (auto p : pts) xs.push_back(p.x);
        // The order is recorded before the sort below; the other way round, every round would look
        // the same.
        orders.insert(xs);
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 4}));
    }
    // Four points have 24 orders, so thirty fair shuffles giving five or fewer is practically
    // impossible, while a shuffle that does nothing would give one.
    EXPECT_GT(orders.size(), 5u);
}

}  // namespace
}  // namespace battle::testing

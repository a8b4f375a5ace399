// The battle interface: the screen before the battle and the tutorial notice, the game speed,
// the switches remembered in the store, the cards, the notices, the bars over the pawns, the
// statistics window and the pause window.
#include "BattleFixture.h"

#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "platform/Camera.h"

namespace battle::testing {
namespace {

// SetUp only stores the armies and opens nothing, so each test can change the store first and then
// open the battle. Enemy slot 3 has a class but no units, which is why several loops below leave
// out stack 3.
class UiManagerTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        SetArmies({{{1, 5}, {2, 3}, {3, 2}}}, {{{8, 2}, {8, 2}, {8, 0}}});
    }
    // The engine's time scale drives the game, while the GameTimer keeps its own scale and pause
    // flag. Tests compare both, as a speed change must reach the two of them.
    float Speed() const { return engine.time.timeScale; }
    core::GameTimer& clock() const { return *engine.scene()->FindComponent<core::GameTimer>(); }
};

TEST_F(UiManagerTest, ABattleOpensOnThePreBattleScreen) {
    OpenLoaded();
    EXPECT_TRUE(Shown("BeforeMatch"));
    EXPECT_FALSE(Shown("GameUi"));
    EXPECT_TRUE(W("SecondButtonsInPause")->shown);
    EXPECT_TRUE(Shown("ReturnToMapBtn"));
    EXPECT_FALSE(W("TrainingMessage")->shown);
    EXPECT_EQ(Speed(), 1.f);
}

// The flag is stored before the battle is opened, since it decides how the opening screen is
// built.
TEST_F(UiManagerTest, ARestartedBattleOffersNoWayBackToTheMap) {
    store().SetBool("MatchRestarted", true);
    OpenLoaded();
    EXPECT_FALSE(W("ReturnToMapBtn")->shown);
}

// Uses Open instead of OpenLoaded to catch the moment before the stacks are ready. After one frame
// the button must still be dead; 1.2 s later it must work.
TEST_F(UiManagerTest, TheStartButtonWaitsForTheStacks) {
    Open();
    Frame();
    EXPECT_FALSE(W("StartButton")->interactable);
    Advance(1.2f);
    EXPECT_TRUE(W("StartButton")->interactable);
}

// In these four stages the battle skips the pre-battle screen, shows its message and starts itself
// 5 seconds after opening: not yet at 0.5 + 4.3 = 4.8 s, but running at 5.1 s.
TEST_F(UiManagerTest, ATutorialBattleShowsTheTrainingMessageAndStartsByItself) {
    for (int stage : {4, 5, 8, 9}) {
        SCOPED_TRACE(stage);
        store().SetInt("Training", stage);
        // The pass before this one left CombatType at 1 when its battle started; without the reset
        // the check at the end would prove nothing.
        store().SetInt("CombatType", 0);
        Open();
        Advance(0.5f);
        EXPECT_TRUE(Shown("TrainingMessage"));
        EXPECT_EQ(Text("TrainingMessage/Text"),
                  "You need to destroy the enemy pawns <color=#FF3434> (RED) </color> \n"
                  " ------------------------------------ \n"
                  " At the same time, at least one of your pawns \n"
                  " must remain on the field<color=#1A9FFF>  (BLUE) </color>");
        EXPECT_TRUE(Shown("GameUi"));
        EXPECT_FALSE(Shown("BeforeMatch"));
        EXPECT_FALSE(W("SecondButtonsInPause")->shown);
        // The switches for auto-battle and speed stay hidden while the message is up, and the
        // former is back once the battle has started.
        EXPECT_FALSE(W("AutoSwitch")->shown);
        EXPECT_FALSE(W("SpeedButton")->shown);
        Advance(4.3f);
        EXPECT_FALSE(match->MatchStarted());
        Advance(0.3f);
        EXPECT_TRUE(match->MatchStarted());
        EXPECT_EQ(store().GetInt("CombatType"), 1);
        EXPECT_TRUE(W("AutoSwitch")->shown);
    }
}

// The neighbouring stages must not start by themselves. Six seconds are waited because a tutorial
// battle would have begun after five.
TEST_F(UiManagerTest, OtherStagesOfTheTutorialOpenThePreBattleScreen) {
    for (int stage : {0, 3, 6, 7, 10}) {
        SCOPED_TRACE(stage);
        store().SetInt("Training", stage);
        Open();
        Advance(6);
        EXPECT_FALSE(W("TrainingMessage")->shown);
        EXPECT_FALSE(match->MatchStarted());
    }
}

// From the opening speed of 1 the presses give 2, 3, 1 and 2, so the wrap and the step after it
// are both covered. Each press has to reach the match, the engine, the clock and the label alike.
TEST_F(UiManagerTest, TheSpeedButtonCyclesAndWrapsToOne) {
    OpenLoaded();
    match->StartMatch();
    struct Step {
        int speed;
        const char* text;
    };
    for (Step s : {Step{2, "2x"}, Step{3, "3x"}, Step{1, "1x"}, Step{2, "2x"}}) {
        SCOPED_TRACE(s.speed);
        ui->ScaleTime();
        EXPECT_EQ(match->TimeScaleIntInGame, s.speed);
        EXPECT_EQ(Speed(), static_cast<float>(s.speed));
        EXPECT_EQ(clock().timeScale, s.speed);
        EXPECT_EQ(Text("SpeedValue"), s.text);
        // TimeColors is indexed by the speed itself; entry 0 is left for the marks that are not
        // selected, as the slider test shows.
        EXPECT_EQ(W("SpeedValue")->color, ui->TimeColors[static_cast<size_t>(s.speed)]);
        EXPECT_TRUE(W("TimeScaleInfo")->shown);
        EXPECT_EQ(Text("TimeScaleInfo/Text"), "Time scale = " + std::to_string(s.speed));
    }
}

// Two unrelated notices are switched on by hand, so their disappearance can only come from
// ScaleTime.
TEST_F(UiManagerTest, TheSpeedButtonReplacesOtherNotices) {
    OpenLoaded();
    W("NoMana")->shown = true;
    W("EnemyTurn")->shown = true;
    ui->ScaleTime();
    EXPECT_FALSE(W("NoMana")->shown);
    EXPECT_FALSE(W("EnemyTurn")->shown);
    EXPECT_TRUE(W("TimeScaleInfo")->shown);
}

// The value is written directly and the handler is called by hand. Only the mark of the chosen
// speed gets that speed's colour and its light; the others fall back to entry 0.
TEST_F(UiManagerTest, TheSliderAtTwoColoursItsMarksAndSetsTheSpeed) {
    OpenLoaded();
    W("TimeScaleSlider")->value = 2;
    ui->SLiderTimeScaleChange();
    EXPECT_EQ(ui->HandleSlider->color, ui->TimeColors[2]);
    EXPECT_EQ(W("TimeText1")->color, ui->TimeColors[0]);
    EXPECT_EQ(W("TimeText2")->color, ui->TimeColors[2]);
    EXPECT_EQ(W("TimeText3")->color, ui->TimeColors[0]);
    EXPECT_FALSE(W("ScaleTimeLight1")->shown);
    EXPECT_TRUE(W("ScaleTimeLight2")->shown);
    EXPECT_FALSE(W("ScaleTimeLight3")->shown);
    EXPECT_EQ(Text("SpeedValue"), "2x");
    EXPECT_EQ(match->TimeScaleIntInGame, 2);
    EXPECT_EQ(clock().timeScale, 2);
}

// Goes through real pointer input, unlike the test above, to show that the widget is bound to its
// handler.
TEST_F(UiManagerTest, DraggingTheSliderChangesTheSpeed) {
    OpenLoaded();
    // The layout is run first because the pointer positions below are computed from the slider's
    // rectangle.
    platform::ui::Canvas::Layout(engine.scene()->ui());
    const auto r = W("TimeScaleSlider")->rect;
    // Two units inside the right edge lands on the highest speed, 3. Press and release each get a
    // frame of their own.
    engine.input.SetPointer({r.x + r.w - 2, r.y + r.h / 2}, true);
    Frame();
    engine.input.SetPointer({r.x + r.w - 2, r.y + r.h / 2}, false);
    Frame();
    EXPECT_EQ(match->TimeScaleIntInGame, 3);
    EXPECT_TRUE(W("ScaleTimeLight3")->shown);
}

// The stored false stands for the choice made in an earlier battle. It must hide all six texts and
// swap the buttons, and tapping the other button must undo both and be stored again.
TEST_F(UiManagerTest, HiddenHitPointsStayHiddenInTheNextBattle) {
    store().SetBool("HealthVisible", false);
    OpenLoaded();
    match->StartMatch();
    for (int g = 1; g <= 6; ++g) EXPECT_FALSE(W("HealthText" + std::to_string(g))->shown) << g;
    EXPECT_FALSE(W("HealthVisibleOn")->shown);
    EXPECT_TRUE(W("HealthVisibleOff")->shown) << "the button that shows them again";
    Tap("HealthVisibleOff");
    for (int g = 1; g <= 6; ++g) EXPECT_TRUE(W("HealthText" + std::to_string(g))->shown) << g;
    EXPECT_TRUE(store().GetBool("HealthVisible"));
}

// Only the five stacks with units are checked. All four layers begin at the same full value, so no
// trail or healing stretch shows before the first hit.
TEST_F(UiManagerTest, TheBarsStartFullOfTheStacksHitPoints) {
    OpenLoaded();
    match->StartMatch();
    for (int g : {1, 2, 4, 5, 6}) {
        SCOPED_TRACE(g);
        const float full = Pawn(g).FullHp;
        // Without this check a stack that failed to load would pass, with zero on both sides of
        // the comparisons.
        EXPECT_GT(full, 0);
        for (const char* layer : {"ColorSlider", "WhiteSlider", "WhiteSlider2", "HealingSlider"}) {
            const auto* bar = W(layer + std::to_string(g));
            EXPECT_EQ(bar->maxValue, full) << layer;
            EXPECT_EQ(bar->value, full) << layer;
            EXPECT_EQ(bar->fill, 1.f) << layer;
        }
        EXPECT_EQ(Text("HealthText" + std::to_string(g)), core::GlobalMethods::GetSuffixValue(full));
    }
}

// The switch covers all six badges, including that of the empty stack, and writes the choice to
// the store each time.
TEST_F(UiManagerTest, TheUnitBadgesSwitchAndAreRemembered) {
    OpenLoaded();
    match->StartMatch();
    ui->InvisiblePawns();
    for (int g = 1; g <= 6; ++g) EXPECT_FALSE(W("GlobalSizeCircle" + std::to_string(g))->shown);
    EXPECT_FALSE(store().GetBool("PawnsVisible"));
    EXPECT_TRUE(W("PawnsVisibleOff")->shown);
    ui->VisiblePawns();
    for (int g = 1; g <= 6; ++g) EXPECT_TRUE(W("GlobalSizeCircle" + std::to_string(g))->shown);
    EXPECT_TRUE(store().GetBool("PawnsVisible"));
}

// The expected place is recomputed through the camera from the pawn's own position, with yOffset
// added in world units before the projection. Stack 3 has no units and is left out.
TEST_F(UiManagerTest, BarsFollowTheirPawnsOnTheScreen) {
    OpenLoaded();
    match->StartMatch();
    Frame();
    const platform::Camera* cam = platform::Camera::Main(*engine.scene());
    ASSERT_NE(cam, nullptr);
    for (int g : {1, 2, 4, 5, 6}) {
        SCOPED_TRACE(g);
        const auto want = cam->WorldToScreen(Pawn(g).object().position() + platform::Vec2{0, ui->yOffset});
        EXPECT_NEAR(W("Bar" + std::to_string(g))->offset.x, want.x, 0.01);
        EXPECT_NEAR(W("Bar" + std::to_string(g))->offset.y, want.y, 0.01);
        // On the screen and above its pawn.
        const auto pawn = cam->WorldToScreen(Pawn(g).object().position());
        // Screen y grows downwards, so a bar above its pawn has the smaller y.
        EXPECT_LT(want.y, pawn.y);
        EXPECT_GT(want.x, 0);
        EXPECT_LT(want.x, platform::ui::Canvas::kWidth);
    }
}

// Screen y grows downwards: -30 lifts a player's card and +30 lowers an enemy's, so both move
// towards the field's side. Choosing another card must also send the previous one back to 0.
TEST_F(UiManagerTest, TheActingCardRisesOrDrops) {
    OpenLoaded();
    ui->playerTurnForCards(2);
    EXPECT_EQ(W("PlayerCardContainer1")->offset.y, 0);
    EXPECT_EQ(W("PlayerCardContainer2")->offset.y, -30);  // up on the screen
    EXPECT_EQ(W("PlayerCardContainer3")->offset.y, 0);
    ui->playerTurnForCards(3);
    EXPECT_EQ(W("PlayerCardContainer2")->offset.y, 0);
    EXPECT_EQ(W("PlayerCardContainer3")->offset.y, -30);
    ui->enemyTurnForCards(1);
    EXPECT_EQ(W("EnemyCardContainer1")->offset.y, 30);  // down on the screen
    EXPECT_EQ(W("EnemyCardContainer2")->offset.y, 0);
}

TEST_F(UiManagerTest, HideAllMessageHidesEveryNotice) {
    OpenLoaded();
    const char* notices[] = {"NoMana",        "EnemyTurn",        "AutoBattle",        "AutoBattleOn",
                             "AutoBattleOff", "JustAutoBattleOn", "JustAutoBattleOff", "TimeScaleInfo"};
    // All notices are switched on first, so that each one has something to be hidden from.
    for (const char* n : notices) W(n)->shown = true;
    ui->HideAllMessage();
    for (const char* n : notices) EXPECT_FALSE(W(n)->shown) << n;
}

// The first two arguments are the slot in the side and the global number: icons are named by slot,
// unit counts by number. Player slot 3 is therefore PlayersIcon3 but GlobalSizeOnCard6. The fourth
// argument is the unit count, and 1500 is shortened to 1.5K.
TEST_F(UiManagerTest, CardsShowPortraitAndUnitsAndZeroForAnEmptyStack) {
    OpenLoaded();
    ui->EnemyUiUpdate(2, 2, 30, 0, "pawn_empty_front", 4);
    EXPECT_EQ(Text("GlobalSizeOnCard2"), "0");
    EXPECT_EQ(Text("GlobalSizeOnCardCircle2"), "0");
    EXPECT_EQ(W("EnemysIcon2")->picture, "pawn_empty_front");
    ui->PlayerUiUpdate(3, 6, 30, 1500, "pawn_squire_front", 4);
    EXPECT_EQ(Text("GlobalSizeOnCard6"), "1.5K");
    EXPECT_EQ(W("PlayersIcon3")->picture, "pawn_squire_front");
}

// The text is created at scale 0, has grown to full size by 0.5 s, and is removed from its parent
// when its life ends.
TEST_F(UiManagerTest, TheNameOfASpecialPopsUpOverTheBar) {
    OpenLoaded();
    ui->specialOnUi("Double damage", 5);
    // This refers to the live list of children, so entries must not be used once the text has
    // expired; the last check asks the widget again.
    auto& kids = W("HealthText5")->children;
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0]->Find("Text")->text, "Double damage");
    EXPECT_EQ(kids[0]->scale, 0.f);
    Advance(0.5f);
    EXPECT_EQ(kids[0]->scale, 1.f);
    Advance(ui->floatingTextLife);
    EXPECT_TRUE(W("HealthText5")->children.empty());
}

// One line of the statistics window: the special's number, its chance in percent, the stack's
// damage, and the index into DamageTypeColor for the expected colour.
struct SpecialCase {
    int number;
    float value;
    float damage;
    const char* line;
    size_t colour;
};

TEST_F(UiManagerTest, TheStatisticsWindowNamesTheSpecial) {
    OpenLoaded();
    // Some figures are derived from the damage. Vampirism names it unchanged, the heal doubles it
    // (45 gives 90), and the explosion halves it: 45 gives 22 with the fraction dropped, and 2500
    // gives 1250, shortened to 1.25K. Chances keep a fraction only when they have one, as in
    // 12.5%.
    const SpecialCase cases[] = {
        {0, 0, 45, "This pawn has no special", 2},
        {1, 30, 45, "Counterattack chance 30%", 0},
        {2, 12.5f, 45, "Vampirism 45 health, chance 12.5%", 0},
        {3, 25, 45, "Full damage block chance 25%", 0},
        {4, 35, 45, "Heal an ally 90 health, chance 35%", 1},
        {5, 20, 45, "Double damage, chance 20%", 0},
        {6, 25, 45, "With a 25% chance, the arcane explosion deals 22 damage to all enemies around", 1},
        {6, 25, 2500, "With a 25% chance, the arcane explosion deals 1.25K damage to all enemies around", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ui->StatsWindowOpen(true, "pawn_squire_front", "Squire", true, c.damage, 40, 60, 3, 4, 1, c.number, c.value);
        EXPECT_EQ(Text("textStat7"), c.line);
        EXPECT_EQ(W("textStat7")->color, ui->DamageTypeColor[c.colour]);
    }
}

// Opens the window repeatedly without closing it, so each call must also undo what the one before
// it showed or hid.
TEST_F(UiManagerTest, TheStatisticsWindowShowsTheStack) {
    OpenLoaded();
    // The first flag chooses player or enemy, the second physical or magic damage. Health is
    // rounded up, 17.2 to 18, so a wounded stack does not read lower than it is; damage is
    // shortened, 1234.5 to 1.23K.
    ui->StatsWindowOpen(false, "pawn_ghoul_front", "Ghoul", false, 1234.5f, 17.2f, 60, 2, 3, 2, 0, 0);
    EXPECT_TRUE(Shown("StatsWindow"));
    EXPECT_EQ(Text("textStat0"), "Enemy's pawn info");
    EXPECT_EQ(W("textStat0")->color, ui->colors[1]);
    EXPECT_EQ(W("StatsIcon")->picture, "pawn_ghoul_front");
    EXPECT_EQ(Text("textStat1"), "Ghoul");
    EXPECT_FALSE(W("textStat2")->shown) << "physical figure hidden for magic damage";
    EXPECT_TRUE(W("textStat3")->shown);
    EXPECT_TRUE(Shown("StatLabel3")) << "the figure is named as magic damage";
    EXPECT_FALSE(Shown("StatLabel2"));
    EXPECT_EQ(Text("textStat3"), "1.23K");
    EXPECT_EQ(Text("textStat4"), "18 / 60");
    EXPECT_EQ(Text("textStat5"), "2 / 3");
    EXPECT_EQ(Text("textStat6"), "Heavy");
    ui->StatsWindowOpen(true, "pawn_squire_front", "Squire", true, 8, 8, 8, 1, 1, 0, 0, 0);
    EXPECT_EQ(Text("textStat0"), "Player's pawn info");
    EXPECT_EQ(W("textStat0")->color, ui->colors[0]);
    EXPECT_TRUE(W("textStat2")->shown);
    EXPECT_FALSE(W("textStat3")->shown);
    EXPECT_TRUE(Shown("StatLabel2"));
    EXPECT_FALSE(Shown("StatLabel3"));
    EXPECT_EQ(Text("textStat6"), "Light");
    // The third weight value: 0 is Light, 1 Medium and 2 Heavy. The empty picture and name do not
    // matter to this check.
    ui->StatsWindowOpen(true, "", "", true, 8, 8, 8, 1, 1, 1, 0, 0);
    EXPECT_EQ(Text("textStat6"), "Medium");
    Tap("StatsClose");
    EXPECT_FALSE(W("StatsWindow")->shown);
}

TEST_F(UiManagerTest, PauseStopsTheGameAndResumesAtTheBattleSpeed) {
    OpenLoaded();
    match->StartMatch();
    // A speed other than 1 is chosen before the pause, so that resuming at the battle's speed can
    // be told from resuming at the default.
    ui->ScaleTime();  // speed 2
    ui->PauseOn();
    EXPECT_TRUE(W("PauseWindow")->shown);
    EXPECT_EQ(Speed(), 0.f);
    EXPECT_TRUE(clock().Paused);
    // The clock is compared over a second of frames, because the flag alone would not show that
    // its time really stands still.
    const double before = clock().CurTime;
    Advance(1);
    EXPECT_EQ(clock().CurTime, before);
    // Already stopped: nothing opens again.
    W("PauseWindow")->shown = false;
    // PauseOn does nothing when the game is already stopped. The window was hidden by hand to make
    // a second opening visible, and it is shown again below so that its button can be tapped.
    ui->PauseOn();
    EXPECT_FALSE(W("PauseWindow")->shown);
    W("PauseWindow")->shown = true;
    Tap("ResumeButton");
    EXPECT_FALSE(W("PauseWindow")->shown);
    EXPECT_EQ(Speed(), 2.f);
    EXPECT_FALSE(clock().Paused);
}

// The same key does both, and the second press must work although the game's time is stopped.
TEST_F(UiManagerTest, EscapeOpensAndClosesThePauseWindow) {
    OpenLoaded();
    // The key is held for one frame and released for the next, so each call counts as a single
    // press.
    auto press = [this] {
        engine.input.SetKey("Escape", true);
        Frame();
        engine.input.SetKey("Escape", false);
        Frame();
    };
    press();
    EXPECT_TRUE(W("PauseWindow")->shown);
    EXPECT_EQ(Speed(), 0.f);
    press();
    EXPECT_FALSE(W("PauseWindow")->shown);
    EXPECT_EQ(Speed(), 1.f);
}

// The game and its clock must both stop as in an ordinary pause, only without the window.
TEST_F(UiManagerTest, PauseWithoutWindowStopsOnlyTheGame) {
    OpenLoaded();
    ui->PauseOnWithoutWindow();
    EXPECT_FALSE(W("PauseWindow")->shown);
    EXPECT_EQ(Speed(), 0.f);
    EXPECT_TRUE(clock().Paused);
}

// Button 0 belongs to the switched-on state and button 1 to the switched-off one. Vibration is
// toggled twice to show that the way back restores both the store and the button.
TEST_F(UiManagerTest, TheSettingsTogglesSwitchTheStoreAndTheirButtons) {
    OpenLoaded();
    EXPECT_TRUE(W("SoundBtn0")->shown);
    EXPECT_FALSE(W("SoundBtn1")->shown);
    ui->ChangeSounds();
    EXPECT_FALSE(store().GetBool("Sounds"));
    EXPECT_FALSE(W("SoundBtn0")->shown);
    EXPECT_TRUE(W("SoundBtn1")->shown);
    ui->ChangeVibro();
    EXPECT_FALSE(store().GetBool("Vibration"));
    EXPECT_TRUE(W("VibroBtn1")->shown);
    ui->ChangeVibro();
    EXPECT_TRUE(store().GetBool("Vibration"));
    EXPECT_TRUE(W("VibroBtn0")->shown);
}

TEST_F(UiManagerTest, TheTurnCounterFollowsTheBattle) {
    OpenLoaded();
    // The step is written straight into the match; the next frame has to carry it to the battle
    // screen and to the pause window alike.
    match->GameStep = 14;
    Frame();
    EXPECT_EQ(Text("StepText"), "14");
    EXPECT_EQ(Text("StepTextPause"), "14");
}

}  // namespace
}  // namespace battle::testing

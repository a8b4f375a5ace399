// The slingshot: press on the board, drag back, release; the cancel band; presses in the wrong
// turn or over the interface.
#include <cmath>

#include "BattleFixture.h"
#include "battle/Player.h"
#include "battle/Pull.h"
#include "platform/Body.h"
#include "platform/Sprite.h"

namespace battle::testing {
namespace {

using platform::Vec2;

class PullTest : public BattleFixture {
protected:
    /// A battle on the player's first turn, played by hand (ring 122: the player starts).
    void StartPlayerTurn(bool autoBattle = false) {
        store().SetString("Equiped_id", "0;0;0;0;0;122;0;");
        store().SetBool("LastAutoBattle", autoBattle);
        SetArmies({{{1, 10}, {1, 10}, {1, 10}}}, {{{1, 10}, {1, 10}, {1, 10}}});
        OpenLoaded();
        Tap("StartButton");
        Advance(1.f);
        pull = match->pull;
        ASSERT_NE(pull, nullptr);
        ASSERT_EQ(match->whoseTurn, 0);
    }
    Player& Acting() const { return *match->playerPawn[static_cast<size_t>(match->CurPlayersPawn)]; }
    Vec2 Velocity() const { return Acting().rb->velocity(); }
    bool Aiming() const { return pull->LaserLine->activeSelf(); }

    void Press(Vec2 p) {
        engine.input.SetPointer(p, true);
        Frame();
    }
    void Move(Vec2 p, int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            engine.input.SetPointer(p, true);
            Frame();
        }
    }
    void Release(Vec2 p) {
        engine.input.SetPointer(p, false);
        Frame();
    }

    Pull* pull = nullptr;
    /// A point of the board (middle of the screen) with no widget on it.
    const Vec2 board{270, 400};
};

TEST_F(PullTest, APressWithoutADragLaunchesNothing) {
    StartPlayerTurn();
    Press(board);
    Move(board, 10);
    EXPECT_FALSE(Aiming());
    Release(board);
    EXPECT_EQ(Velocity().Length(), 0.f);
    EXPECT_TRUE(pull->CanPull);
}

TEST_F(PullTest, ADragShowsTheAimAndTheReleaseLaunchesAwayFromIt) {
    StartPlayerTurn();
    const Vec2 start = Acting().object().position();
    Press(board);
    Move(board + Vec2{-30, 50});
    ASSERT_TRUE(Aiming());
    EXPECT_TRUE(Shown("CancelUi"));
    EXPECT_FALSE(Acting().CircleCol->colliderEnabled()) << "the aimed pawn's collider is off";
    EXPECT_FALSE(pull->particleCurPlayer->activeSelf());
    // The line starts on the pawn and points up the board and to the right.
    const auto* line = pull->LaserLine->GetComponent<platform::Line>();
    ASSERT_EQ(line->points.size(), 2u);
    EXPECT_NEAR(line->points[0].x, start.x, 0.01f);
    EXPECT_GT(line->points[1].y, line->points[0].y);
    EXPECT_GT(line->points[1].x, line->points[0].x);

    Release(board + Vec2{-30, 50});
    const Vec2 v = Velocity();
    EXPECT_NEAR(v.Length(), Acting().stats->PullSpeed, 0.01f);
    EXPECT_NEAR(v.x / v.y, 30.f / 50.f, 0.01f);
    EXPECT_FALSE(Aiming());
    EXPECT_FALSE(Shown("CancelUi"));
    EXPECT_TRUE(Acting().CircleCol->colliderEnabled());
    EXPECT_FALSE(pull->CanPull);

    // A second aim in the same turn does not start.
    Frame();
    Press(board);
    Move(board + Vec2{0, 80});
    EXPECT_FALSE(Aiming());
    Release(board + Vec2{0, 80});
}

TEST_F(PullTest, TheLaunchSpeedDoesNotDependOnTheDragLength) {
    for (float length : {4.f, 60.f, 300.f}) {
        StartPlayerTurn();
        Press(board);
        Move(board + Vec2{0, length});
        Release(board + Vec2{0, length});
        EXPECT_NEAR(Velocity().Length(), Acting().stats->PullSpeed, 0.01f) << length;
        EXPECT_GT(Velocity().y, 0.f);
    }
}

// A drag straight along the board's x axis has an angle of exactly 0; it still launches.
TEST_F(PullTest, AStraightSidewaysDragLaunches) {
    StartPlayerTurn();
    Press(board);
    Move(board + Vec2{-70, 0});
    ASSERT_TRUE(Aiming());
    Release(board + Vec2{-70, 0});
    EXPECT_NEAR(Velocity().x, Acting().stats->PullSpeed, 0.01f);
    EXPECT_NEAR(Velocity().y, 0.f, 0.01f);
}

TEST_F(PullTest, DraggingIntoTheCancelBandAbandonsTheAim) {
    StartPlayerTurn();
    Press(board);
    Move(board + Vec2{0, 80});
    ASSERT_TRUE(Aiming());
    Move({270, 930});
    EXPECT_FALSE(Aiming());
    EXPECT_FALSE(Shown("CancelUi"));
    EXPECT_TRUE(Acting().CircleCol->colliderEnabled());
    EXPECT_TRUE(pull->particleCurPlayer->activeSelf());
    // Back out of the band and let go: nothing flies, and the turn is still the player's.
    Move(board + Vec2{0, 80});
    EXPECT_FALSE(Aiming());
    Release(board + Vec2{0, 80});
    EXPECT_EQ(Velocity().Length(), 0.f);
    EXPECT_TRUE(pull->CanPull);
    // A new drag aims again.
    Press(board);
    Move(board + Vec2{0, 60});
    EXPECT_TRUE(Aiming());
}

TEST_F(PullTest, APressOverTheInterfaceIsNotAnAim) {
    StartPlayerTurn();
    platform::ui::Canvas::Layout(engine.scene()->ui());
    const Vec2 card = W("Card5")->rect.Centre();
    Press(card);
    Move(card + Vec2{0, -150});
    EXPECT_FALSE(Aiming());
    Release(card + Vec2{0, -150});
    EXPECT_EQ(Velocity().Length(), 0.f);
    EXPECT_FALSE(Shown("StatsWindow")) << "released away from the card: no click either";
}

TEST_F(PullTest, PressesInTheEnemysTurnShowANotice) {
    SetArmies({{{1, 10}, {1, 10}, {1, 10}}}, {{{1, 10}, {1, 10}, {1, 10}}});
    OpenLoaded();
    Tap("StartButton");
    platform::Random::Force({1});  // the enemy starts
    Advance(1.f);
    ASSERT_EQ(match->whoseTurn, 1);
    // While the enemy's banner is up the press shows nothing.
    Press(board);
    Release(board);
    EXPECT_FALSE(Shown("EnemyTurn"));
    Advance(2.f);
    ASSERT_FALSE(Shown("WhoseStepEnemy"));
    Press(board);
    Move(board + Vec2{0, 80});
    Release(board + Vec2{0, 80});
    EXPECT_TRUE(Shown("EnemyTurn"));
    EXPECT_FALSE(match->pull->mousePressed);
    // Another notice while it is up is not shown instead.
    Show(ui->TimeScaleInfo, true);
    Press(board);
    Release(board);
    EXPECT_TRUE(Shown("EnemyTurn"));
    EXPECT_TRUE(Shown("TimeScaleInfo"));
}

TEST_F(PullTest, PressesOnAnAutomaticTurnShowTheAutoBattleNotice) {
    StartPlayerTurn(true);
    ASSERT_TRUE(match->AutoThisTurn);
    for (int i = 0; i < 2; ++i) {
        ui->HideAllMessage();
        Press(board);
        EXPECT_TRUE(Shown("AutoBattle"));
        EXPECT_FALSE(pull->mousePressed);
        Release(board);
    }
}

}  // namespace
}  // namespace battle::testing

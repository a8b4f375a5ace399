// The turn cycle: the acting stack of each side, the first turn, settling a turn and the pause
// before the next, refused turn changes, auto-battle, the rings that change turns, and the
// battles that end before they begin.
#include <set>

#include "BattleFixture.h"
#include "battle/Enemy.h"
#include "core/GlobalMethods.h"
#include "battle/Player.h"
#include "battle/Pull.h"
#include "platform/Body.h"

namespace battle::testing {
namespace {

using platform::Random;

// Helpers for driving whole turns: OpenFull prepares the battle, Start fixes who begins,
// WaitForTurn runs frames until a side may act, and LetEverythingRest removes the motion that
// would make a turn change be refused.
class TurnCycleTest : public BattleFixture {
protected:
    // Equipment and armies are stored before the battle is opened, so that it starts with them. In
    // the lists used below the ring's number stands in the sixth entry.
    void OpenFull(const std::string& equipment = "0") {
        store().SetString("Equiped_id", equipment);
        SetArmies({{{1, 10}, {1, 10}, {1, 10}}}, {{{1, 10}, {1, 10}, {1, 10}}});
        OpenLoaded();
    }
    /// Starts the battle with the given side first (0 the player, 1 the enemy).
    void Start(int starter) {
        // The side is drawn in the frames after the tap, so the forced value must be in place
        // before Advance. A failed ASSERT leaves only this helper; the calling test goes on.
        Tap("StartButton");
        Random::Force({starter});
        Advance(1.f);
        ASSERT_EQ(match->whoseTurn, starter);
    }
    /// Waits until the turn passes to the other side (at most `seconds`).
    bool WaitForTurn(int side, float seconds) {
        // Having the right side is not enough inside the loop: the turn must also be free of
        // pending damage and open to change. When time runs out or the match ends, only the side
        // is compared.
        for (int i = 0; i < static_cast<int>(seconds / kFrame) && !match->MatchOver; ++i) {
            if (match->whoseTurn == side && !match->canDmg && match->canChangeStep) return true;
            Frame();
        }
        return match->whoseTurn == side;
    }
    // nextTurn refuses to pass the turn while a body moves, so all velocities are zeroed first.
    // The wait then gives the game time to notice the rest.
    void LetEverythingRest(float seconds = 1.2f) {
        for (auto* b : engine.scene()->FindComponents<platform::Body>()) b->SetVelocity({});
        Advance(seconds);
    }
};

// The rule picks the next higher living slot, or the lowest one when there is none. From 1 with
// {1, 3} alive it skips to 3; from 3 it wraps to 1. With nobody alive the current slot comes back
// unchanged, and -1, for no slot yet, gives the first living one.
TEST(ActingStackRule, NextLivingSlotWrapsAround) {
    struct Case {
        std::vector<int> alive;
        int current, next;
    };
    for (const Case& c : {Case{{1, 2, 3}, 3, 1}, Case{{1, 2, 3}, 1, 2}, Case{{1, 2, 3}, 2, 3}, Case{{2}, 2, 2},
                          Case{{2}, 3, 2}, Case{{1, 3}, 1, 3}, Case{{1, 3}, 3, 1}, Case{{}, 2, 2}, Case{{1, 2, 3}, -1, 1}})
        EXPECT_EQ(Match::NextSlot(c.current, c.alive), c.next) << "current " << c.current;
}

// Sixteen seeds are tried, and the slot is filed under the side that began. Comparing whole sets
// demands more than the absence of slot 1: slots 2 and 3 must both turn up for each side, so each
// side must also have begun at least twice.
TEST_F(TurnCycleTest, AFullArmysFirstTurnNeverGoesToSlotOne) {
    std::set<int> players, enemies;
    for (int seed = 1; seed <= 16; ++seed) {
        OpenFull();
        Tap("StartButton");
        Random::Seed(static_cast<uint64_t>(seed));
        Advance(0.8f);
        ASSERT_NE(match->whoseTurn, -1);
        (match->whoseTurn == 0 ? players : enemies).insert(match->whoseTurn == 0 ? match->CurPlayersPawn : match->CurEnemysPawn);
    }
    EXPECT_EQ(players, (std::set<int>{2, 3}));
    EXPECT_EQ(enemies, (std::set<int>{2, 3}));
}

// Handing over a turn has to agree in several places: the flags on the pawn, the body and speed
// held by pull, the banner, and the global number, which for a player is the slot plus 3.
TEST_F(TurnCycleTest, TheFirstTurnMarksTheActingPawnAndHandsItOver) {
    OpenFull();
    Start(0);
    Player& p = *match->playerPawn[static_cast<size_t>(match->CurPlayersPawn)];
    EXPECT_TRUE(p.activated);
    EXPECT_TRUE(p.playerStart);
    EXPECT_TRUE(match->pull->CanPull);
    EXPECT_EQ(match->pull->PullRb, p.rb);
    EXPECT_EQ(match->pull->speed, p.stats->PullSpeed);
    EXPECT_TRUE(Shown("WhoseStepPlayer"));
    EXPECT_EQ(match->PawnGlobalNumber, match->CurPlayersPawn + 3);
    Advance(2.1f);
    EXPECT_FALSE(Shown("WhoseStepPlayer")) << "the banner goes after 2 s";
    // No launch has been made, so the end of the banner alone must not open the way to the next
    // turn.
    EXPECT_FALSE(match->canChangeStep);
}

// The pause after a settlement: 1 s when nothing changed, 2 s when units were lost, 5 s when a
// stack died.
TEST_F(TurnCycleTest, ThePauseBeforeTheNextTurnFollowsTheLosses) {
    // Each case opens a fresh battle, so the losses of one do not lengthen the pause of the next.
    struct Case {
        float damage;
        float pause;
    };
    for (const Case c : {Case{0, 1}, Case{-30, 2}, Case{-1000, 5}}) {
        OpenFull();
        Start(0);
        Advance(2.1f);  // past the banner
        // The bodies are stilled before the settlement, since a moving one would make the turn
        // change be refused and spoil the timing.
        LetEverythingRest();
        if (c.damage != 0) match->tempStats[2]->TempHp(c.damage);
        const int step = match->GameStep;
        match->CountDamage();
        // The pause is bracketed by 0.1 s on both sides: for a dead stack the step is unchanged at
        // 4.9 s and one higher at 5.1 s.
        Advance(c.pause - 0.1f);
        EXPECT_EQ(match->GameStep, step) << "too early, pause " << c.pause;
        Advance(0.2f);
        EXPECT_EQ(match->GameStep, step + 1) << "pause " << c.pause;
        EXPECT_EQ(match->whoseTurn, 1);
    }
}

// A refused change still raises GameStep by one but leaves whoseTurn alone, so the step count
// alone does not tell whose turn it is. The two reasons for refusal are tested apart, then the
// same button works once both are gone.
TEST_F(TurnCycleTest, AnEarlyOrRestlessTurnChangeOnlyCountsAStep) {
    OpenFull("0;0;0;0;0;118;0;");
    Start(0);
    EXPECT_TRUE(Shown("skipBtn")) << "ring 118 offers the skip";
    const int step = match->GameStep;
    Tap("skipBtn");
    EXPECT_EQ(match->GameStep, step + 1);
    EXPECT_EQ(match->whoseTurn, 0) << "within 2 s of the turn's start";

    Advance(2.1f);
    // Slot 1 does not act in a full army's first turn, so this is a bystander: a body other than
    // the acting pawn's is enough to hold the turn.
    Player& moving = *match->playerPawn[1];
    moving.rb->SetVelocity({40, 0});
    Advance(0.1f);
    match->nextTurn();
    EXPECT_EQ(match->GameStep, step + 2);
    EXPECT_EQ(match->whoseTurn, 0) << "while a body moves";

    // By now the 2 seconds have passed, and stilling the bodies removes the last obstacle to the
    // skip.
    LetEverythingRest();
    Tap("skipBtn");
    EXPECT_EQ(match->whoseTurn, 1);
    EXPECT_FALSE(Shown("skipBtn")) << "the enemy's turn cannot be skipped";
}

// The switch and its effect are separate. AutoBattleInGameBool changes at the tap, while
// AutoThisTurn is taken over when a turn changes, so a turn already given to the player is not
// taken away.
TEST_F(TurnCycleTest, AutoBattleSwitchedOnTakesOverTheNextPlayerTurnOnly) {
    OpenFull();
    Start(0);
    Tap("AutoSwitch");
    EXPECT_TRUE(match->AutoBattleInGameBool);
    EXPECT_FALSE(match->AutoThisTurn) << "the player's own turn stays the player's";
    EXPECT_TRUE(Shown("AutoBattleOn"));
    EXPECT_TRUE(Shown("AutoOnText"));
    EXPECT_TRUE(match->pull->CanPull);

    // The player still launches by hand; the enemy answers; the next player turn is automatic.
    Advance(2.1f);
    // A launch by hand is a press, a drag 80 units down held for four frames, and a release. Each
    // change of the pointer needs a frame to be noticed.
    engine.input.SetPointer({270, 400}, true);
    Frame();
    for (int i = 0; i < 4; ++i) {
        engine.input.SetPointer({270, 480}, true);
        Frame();
    }
    engine.input.SetPointer({270, 480}, false);
    Frame();
    ASSERT_GT(match->playerPawn[static_cast<size_t>(match->CurPlayersPawn)]->rb->velocity().Length(), 1.f);
    // The waits are asserted because the checks after them mean nothing in another turn.
    ASSERT_TRUE(WaitForTurn(1, 20));
    EXPECT_TRUE(match->AutoThisTurn);
    ASSERT_TRUE(WaitForTurn(0, 30));
    EXPECT_TRUE(match->AutoThisTurn);
    // The computer aims and launches for the player.
    Player& p = *match->playerPawn[static_cast<size_t>(match->CurPlayersPawn)];
    bool launched = false;
    // The launch may come in any of up to 480 frames; a speed above 1 on the acting pawn's body
    // counts as launched.
    for (int i = 0; i < 8 * 60 && !launched; ++i) {
        Frame();
        launched = p.rb->velocity().Length() > 1.f;
    }
    EXPECT_TRUE(launched);

    // Switched off during the enemy's turn: the notice says so at once.
    ASSERT_TRUE(WaitForTurn(1, 20));
    // Tapped in the enemy's turn, so the notice appears now and the player's next turn is the
    // first one without the computer.
    Tap("AutoSwitch");
    EXPECT_TRUE(Shown("JustAutoBattleOff"));
    ASSERT_TRUE(WaitForTurn(0, 30));
    EXPECT_FALSE(match->AutoThisTurn);
}

// With no living stack on the player's side the start leads out of the battle. The checks use the
// store and the engine rather than the match, because the battle scene has been left by then.
TEST_F(TurnCycleTest, AnEmptyArmyGoesBackToTheMapWithoutAResult) {
    SetArmies({{{0, 0}, {0, 0}, {0, 0}}}, {{{1, 10}, {1, 10}, {1, 10}}});
    OpenLoaded();
    Tap("StartButton");
    Advance(1.f);
    EXPECT_EQ(store().GetInt("CombatType"), 0);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(store().GetInt("Slot_" + std::to_string(n) + "_quant"), 0);
    EXPECT_EQ(core::GlobalMethods::scene, "Map");
    EXPECT_NE(engine.scene()->name(), "matchScene");
}

// The enemy's slots are empty from the start, so the victory comes before a side is drawn, and
// whoseTurn keeps its initial -1.
TEST_F(TurnCycleTest, AnEnemyAllDeadIsBeatenAtOnce) {
    SetArmies({{{1, 10}, {0, 0}, {0, 0}}}, {{{0, 0}, {0, 0}, {0, 0}}});
    OpenLoaded();
    Tap("StartButton");
    Advance(1.f);
    EXPECT_TRUE(match->MatchOver);
    EXPECT_TRUE(Shown("WindowWon"));
    EXPECT_EQ(store().GetInt("CombatType"), 2);
    EXPECT_EQ(match->whoseTurn, -1) << "no turn starts after the victory";
}

TEST_F(TurnCycleTest, ALateTurnChangeAfterTheEndPaysNothingTwice) {
    SetArmies({{{1, 10}, {0, 0}, {0, 0}}}, {{{0, 0}, {0, 0}, {0, 0}}});
    OpenLoaded();
    Tap("StartButton");
    Advance(1.f);
    // The coins are read after the victory has paid, so a second payment by either of the two late
    // calls would show as a difference.
    const int coins = store().GetInt("Coins");
    match->nextTurn();
    match->whoAlive();
    EXPECT_EQ(store().GetInt("Coins"), coins);
}

// The ring gives the player 4 real seconds to hand the turn over. The stored speed of 3 is there
// to tell real time from game time: counted in game time, the deadline would come far too early.
TEST_F(TurnCycleTest, RingOfSecondThoughtsCountsDownInRealTime) {
    store().SetInt("LastTimeScale", 3);
    OpenFull("0;0;0;0;0;128;0;");
    Tap("StartButton");
    Random::Force({0});
    Advance(0.5f);
    ASSERT_EQ(match->whoseTurn, 0);
    EXPECT_TRUE(match->PlayerCanGo);
    EXPECT_TRUE(Shown("ChangeBers1") || Shown("ChangeBers2") || Shown("ChangeBers3"));
    // The game runs three times faster; the countdown counts real seconds. A pause stops it.
    while (match->TurnTime < 1.2f) Frame();
    // At 1.2 s there are 2.8 s left of the 4, which the text shows as 3.
    EXPECT_EQ(Text("BersText"), "3");
    ui->PauseOn();
    Advance(5.f);
    EXPECT_EQ(match->whoseTurn, 0);
    // The loop above may overshoot 1.2 by a frame, hence the limit of 1.3 for a counter that stood
    // still through 5 s of pause.
    EXPECT_LT(match->TurnTime, 1.3f);
    ui->PauseOff();
    // 1.2 + 2 is 3.2 s, still inside the limit; one second more makes 4.2 and passes the turn.
    Advance(2.f);
    EXPECT_EQ(match->whoseTurn, 0) << "not yet 4 s";
    Advance(1.f);
    EXPECT_EQ(match->whoseTurn, 1) << "the turn passed after 4 s";
    EXPECT_FALSE(Shown("BersText"));
}

TEST_F(TurnCycleTest, RingOfSecondThoughtsHandsTheTurnToAnotherLivingStack) {
    OpenFull("0;0;0;0;0;128;0;");
    Start(0);
    const int before = match->CurPlayersPawn;
    // A full army's first turn goes to slot 2 or 3, so the other of the two is alive and not
    // acting.
    const int other = before == 2 ? 3 : 2;
    Tap("ChangeBers" + std::to_string(other));
    EXPECT_EQ(match->CurPlayersPawn, other);
    EXPECT_FALSE(match->PlayerCanGo) << "the countdown stops";
    EXPECT_EQ(match->pull->PullRb, match->playerPawn[static_cast<size_t>(other)]->rb);
    EXPECT_TRUE(match->pull->CanPull) << "the chosen stack can be launched";
    EXPECT_FALSE(Shown("ChangeBers1") || Shown("ChangeBers2") || Shown("ChangeBers3"));
    // No countdown any more: the turn waits for the player.
    Advance(6.f);
    EXPECT_EQ(match->whoseTurn, 0);
    // A second switch is not offered, and a dead stack is never handed the turn.
    match->ChangePlayerPawnBers(before);
    EXPECT_EQ(match->CurPlayersPawn, other);
}

// A draw of 1 would normally let the enemy begin; with this ring both draws must give the first
// turn to the player.
TEST_F(TurnCycleTest, TheQuickstepRingAlwaysStarts) {
    for (int draw : {0, 1}) {
        OpenFull("0;0;0;0;0;122;0;");
        Tap("StartButton");
        Random::Force({draw});
        Advance(1.f);
        EXPECT_EQ(match->whoseTurn, 0);
    }
}

}  // namespace
}  // namespace battle::testing

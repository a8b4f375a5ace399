// Mana and spells: gaining and paying mana, the spell button's states, the rings that change
// mana, and the five spells of the spell books.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "BattleFixture.h"
#include "battle/Player.h"
#include "battle/Pull.h"
#include "platform/Body.h"
#include "platform/Sprite.h"

namespace battle::testing {
namespace {

using platform::Random;
using platform::Vec2;

// Drives a battle through its start button, forced random draws and stepped time, then checks what
// mana changes and spell casts do to the match, the stacks and the interface. OpenWith() puts the
// worn items and both armies in the store before the battle is loaded from them, and
// StartPlayersTurn() then brings the match to a known player's turn. The tests cast with a tap on
// the spell button or with UseMagic() and read the outcome at once or after some seconds. Stacks
// go by global number: 1 to 3 are the enemy's slots and 4 to 6 the player's.
class MagicTest : public BattleFixture {
protected:
    /// Six stacks of ten Militia (260 hit points each) and the given worn items.
    void OpenWith(const std::string& equipment, const Army& player = {{{1, 10}, {1, 10}, {1, 10}}},
                  const Army& enemy = {{{1, 10}, {1, 10}, {1, 10}}}) {
        // The list is positional and counts from 0: these tests put the spell book at position 1
        // and the ring at position 5. It must be stored before OpenLoaded(), which loads the
        // battle from the store.
        store().SetString("Equiped_id", equipment);
        SetArmies(player, enemy);
        OpenLoaded();
    }
    /// Starts the battle on the player's turn. The first turn's draws are forced: the player
    /// starts, each side's start slot is its first (so the player's slot 2, global 5, acts),
    /// then the mana gains of the first turn.
    void StartPlayersTurn(std::initializer_list<int> manaDraws = {0, 0}) {
        Tap("StartButton");
        Random::Force({0, 1, 1});
        Random::Force(manaDraws);
        Advance(1.f);
        // Draws that nobody took are dropped here. With the full-mana ring the two mana draws stay
        // in the queue, and they would otherwise be handed to the next random choice, such as a
        // spell's target.
        Random::ClearForced();
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on, so its
        // later failures may just follow from this one.
        ASSERT_EQ(match->whoseTurn, 0);
    }
    /// Past the turn's banner, every body at rest.
    void Settle() {
        for (auto* b : engine.scene()->FindComponents<platform::Body>()) b->SetVelocity({});
        Advance(2.2f);
    }
    bool Pip(int k) const { return W("ManaObj" + std::to_string(k))->shown; }
    int Pips() const {
        int n = 0;
        for (int k = 1; k <= 5; ++k) n += Pip(k) ? 1 : 0;
        return n;
    }
    // Both halves must agree: the button accepts input and the dark cover over it is hidden. A
    // change that updates only one of them makes this false or leaves the button looking wrong.
    bool ButtonUsable() const { return W("skillBtn")->interactable && !W("BlackSkill")->shown; }
    // A running count kept in the store, so a test that opens more than one battle has to compare
    // it with an earlier reading.
    int SpellsCast() const { return store().GetInt("LogFullMagicUse"); }
    /// A press and release on the spell button, through the interface (a greyed-out button
    /// eats the press and does nothing).
    void PressSpellButton() {
        // The layout is computed first because the press is aimed at the centre of the button's
        // rectangle, which has to be current.
        platform::ui::Canvas::Layout(engine.scene()->ui());
        const Vec2 p = W("skillBtn")->rect.Centre();
        engine.input.SetPointer(p, true);
        // Press and release each get a frame of their own; set within one frame, the second
        // pointer state would replace the first before anything had read it.
        Frame();
        engine.input.SetPointer(p, false);
        Frame();
    }
    size_t Effects(const std::string& name) const {
        size_t n = 0;
        // Counts by exact object name over the whole scene, so effects left from an earlier cast
        // would be counted too.
        engine.scene()->ForEachObject([&](platform::Object& o) { n += o.name() == name ? 1 : 0; });
        return n;
    }
};

// ---------------------------------------------------------------- mana

TEST_F(MagicTest, WithoutASpellBookThereIsNoManaAndTheButtonIsDead) {
    OpenWith("0;0;0;0;0;124;0;");  // the full-mana ring, but no book
    StartPlayersTurn();
    EXPECT_EQ(match->Mana, 0);
    EXPECT_EQ(Pips(), 0);
    // Equal bounds leave the draw no choice, so this would be a gain of exactly 2 if a book were
    // worn.
    match->PlusManaVoid(2, 2);
    EXPECT_EQ(match->Mana, 0);
    EXPECT_FALSE(W("ManaOfSkillContainer")->shown) << "no cost badge";
    EXPECT_FALSE(ButtonUsable());
    EXPECT_EQ(W("skillBtn")->animState, "");
    PressSpellButton();
    // The direct call goes past the dead button and shows that UseMagic() itself refuses without a
    // book, and does so silently: unlike a cast that is too dear, it brings up no notice.
    match->UseMagic();
    EXPECT_FALSE(Shown("NoMana"));
    EXPECT_EQ(SpellsCast(), 0);
}

TEST_F(MagicTest, GainsArePooledUpToFiveAndPaymentsStopAtZero) {
    OpenWith("0;131;0;0;0;0;0;");
    StartPlayersTurn();
    struct Case {
        int before;
        int change;  ///< a gain (exactly this much) or, when negative, a payment
        int after;
    };
    // The limits are met from both sides: 4 + 2 would be 6 and stops at 5, and 3 - 4 would be -1
    // and stops at 0. A gain of 0 is a valid call and changes nothing.
    for (const Case c : {Case{5, 2, 5}, Case{4, 2, 5}, Case{0, 0, 0}, Case{3, 1, 4}, Case{5, -2, 3}, Case{3, -4, 0}}) {
        match->Mana = c.before;
        if (c.change >= 0)
            match->PlusManaVoid(c.change, c.change);
        else
            match->MinusManaVoid(-c.change);
        EXPECT_EQ(match->Mana, c.after) << c.before << " + " << c.change;
        // The pips fill from number 1 upwards, so at 3 mana pips 1 to 3 are lit and 4 and 5 are
        // dark. Checking each one catches a pip left lit after a payment, which the total alone
        // would not explain.
        for (int k = 1; k <= 5; ++k) EXPECT_EQ(Pip(k), k <= c.after) << "pip " << k << " at " << c.after;
    }
}

TEST_F(MagicTest, TheFirstPlayerTurnGainsTwiceAndLaterTurnsOnce) {
    OpenWith("0;133;0;0;0;0;0;");
    // Two draws are made on the first player turn and both count: 2 + 1 = 3. The forced 2 of the
    // next player turn then brings the mana to 5.
    StartPlayersTurn({2, 1});
    EXPECT_EQ(match->Mana, 3);
    EXPECT_EQ(Pips(), 3);
    Random::Force({2});
    match->playerNext();
    EXPECT_EQ(match->Mana, 5);
}

TEST_F(MagicTest, TheHollowRingHidesTheBarAndNoManaEverComes) {
    OpenWith("0;130;0;0;0;126;0;");
    StartPlayersTurn({2, 2});
    EXPECT_FALSE(Shown("ManaContainer"));
    EXPECT_EQ(match->Mana, 0);
    // The forced draws are all 2, so mana that stays at 0 is the ring's doing and not a run of
    // zero draws.
    Random::Force({2, 2, 2});
    match->playerNext();
    match->playerNext();
    EXPECT_EQ(match->Mana, 0);
    // A book is worn and costs 2, so here the tap is answered with the notice, whereas without a
    // book nothing appears.
    Tap("skillBtn");
    EXPECT_TRUE(Shown("NoMana"));
    EXPECT_EQ(SpellsCast(), 0);
}

TEST_F(MagicTest, TheFullManaRingMakesTheDearestSpellCastableOnTheFirstTurn) {
    OpenWith("0;134;0;0;0;124;0;");
    StartPlayersTurn({2, 2});  // no first-turn draws with this ring: these stay unused
    EXPECT_EQ(match->Mana, 5);
    EXPECT_EQ(match->needMana, 5);
    // The button's state is read only after a frame has run, here and again after the cast below.
    Frame();
    EXPECT_EQ(W("skillBtn")->animState, "Mana") << "the ready button plays its state";
    EXPECT_TRUE(ButtonUsable());
    Tap("skillBtn");
    EXPECT_EQ(SpellsCast(), 1);
    EXPECT_EQ(match->Mana, 0);
    EXPECT_EQ(Pips(), 0);
    // Book 134 revives a fallen stack. With none fallen the cast still counts and still takes its
    // 5 mana; only the notice tells the player that it had no target.
    EXPECT_EQ(Text("GameUi/SpellNotice/Text"), "Nobody has fallen");
    Frame();
    EXPECT_EQ(W("skillBtn")->animState, "") << "no longer ready";
}

TEST_F(MagicTest, TooLittleManaShowsTheNoticeOnceAndCastsNothing) {
    OpenWith("0;133;0;0;0;0;0;");
    StartPlayersTurn({1, 1});
    // Two draws of 1 give 2 mana, which is short of the 4 that book 133 costs.
    ASSERT_EQ(match->Mana, 2);
    W("TimeScaleInfo")->shown = true;
    Tap("skillBtn");
    EXPECT_TRUE(Shown("NoMana"));
    EXPECT_FALSE(W("TimeScaleInfo")->shown) << "other notices make room";
    EXPECT_EQ(match->Mana, 2);
    EXPECT_EQ(SpellsCast(), 0);
    for (size_t g = 1; g <= 6; ++g) EXPECT_EQ(Pawn(static_cast<int>(g)).Quant, 10);
}

TEST_F(MagicTest, TheThriftRingMakesAboutThreeCastsInTenFree) {
    for (const bool ring : {true, false}) {
        OpenWith(ring ? "0;132;0;0;0;119;0;" : "0;132;0;0;0;0;0;");
        StartPlayersTurn();
        // A fixed seed makes the count of free casts the same on each run, so the bounds below
        // cannot fail by chance.
        Random::Seed(11);
        const int castBefore = SpellsCast();
        int free = 0;
        const int casts = 1000;
        for (int i = 0; i < casts; ++i) {
            // Mana is refilled to 5 before each cast. A paid cast of book 132 costs 4 and leaves
            // 1, so finding 5 afterwards means the cast was free. Nobody is wounded, so a thousand
            // casts leave the armies as they were.
            match->Mana = 5;
            match->UseMagic();
            free += match->Mana == 5 ? 1 : 0;
        }
        // The counter is compared with its reading before the loop, and free casts must count in
        // it like paid ones.
        EXPECT_EQ(SpellsCast() - castBefore, casts);
        if (ring) {
            // At a chance of 0.3 a thousand casts give 300 free ones on average with a standard
            // deviation of about 14.5, so 250 to 350 allows more than three deviations either way.
            EXPECT_GT(free, 250);
            EXPECT_LT(free, 350);
        } else {
            EXPECT_EQ(free, 0);
        }
    }
}

TEST_F(MagicTest, LaunchingGreysTheButtonOutUntilTheNextPlayerTurn) {
    OpenWith("0;130;0;0;0;0;0;");
    StartPlayersTurn();
    EXPECT_TRUE(ButtonUsable());
    // Launch() works from the pull's direction, so the test sets one in place of a drag.
    match->pull->direction = {0, 1};
    match->pull->Launch();
    EXPECT_FALSE(ButtonUsable());
    // Full mana rules out the price as the reason why the press does nothing.
    match->Mana = 5;
    PressSpellButton();
    EXPECT_EQ(SpellsCast(), 0);
    EXPECT_EQ(match->Mana, 5);
}

// ---------------------------------------------------------------- the spells

TEST_F(MagicTest, TeleportShufflesThePlacesOfTheStacksOnTheBoard) {
    OpenWith("0;130;0;0;0;0;0;", {{{1, 10}, {1, 10}, {0, 0}}});  // the player's slot 3 is empty
    StartPlayersTurn({1, 1});
    std::vector<Vec2> before;
    for (int g = 1; g <= 6; ++g) before.push_back(Pawn(g).object().position());
    Tap("skillBtn");
    EXPECT_EQ(match->Mana, 0);
    EXPECT_EQ(Text("GameUi/SpellNotice/Text"), "The pawns trade places");

    std::vector<Vec2> after;
    size_t moved = 0;
    for (int g = 1; g <= 6; ++g) {
        after.push_back(Pawn(g).object().position());
        const Vec2 d = after.back() - before[static_cast<size_t>(g - 1)];
        // A shuffle may give a stack its own place back, so the test counts those that really
        // moved instead of expecting five. The effects must match that count: a stack that stays
        // put gets none.
        moved += d.Length() > 1e-3f ? 1 : 0;
        // The body itself moved, not just its picture.
        auto* body = Pawn(g).object().GetComponent<platform::Body>();
        EXPECT_LT((body->object().position() - after.back()).Length(), 1e-3f);
    }
    EXPECT_GT(moved, 0u);
    EXPECT_EQ(Effects("teleport"), moved) << "one effect where each stack lands";
    EXPECT_LT((after[5] - before[5]).Length(), 1e-3f) << "an empty slot's hidden body stays out of it";
    // The same places, shared out differently.
    auto sorted = [](std::vector<Vec2> v) {
        // Drops the last entry, global number 6, whose slot is empty. Ordering the other five
        // places by x and then y makes the two lists comparable whoever stands where.
        v.pop_back();
        std::sort(v.begin(), v.end(), [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return v;
    };
    const auto a = sorted(before), b = sorted(after);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_LT((a[i] - b[i]).Length(), 1e-3f);
    for (int g = 1; g <= 6; ++g) EXPECT_EQ(Health(g).PredFullHp, Pawn(g).FullHp) << "nobody is hurt";
}

TEST_F(MagicTest, CindersTakeAQuarterRoundedTowardsZero) {
    OpenWith("0;131;0;0;0;0;0;");
    StartPlayersTurn({2, 1});
    struct Case {
        int g;
        float fullHp;
        float after;
    };
    // The loss is a quarter with its fraction cut off: 3 gives 0.75, so nothing is lost; 10 gives
    // 2.5, so 2 are lost and 8 remain; 7 gives 1.75, so 1 is lost and 6 remain; 260 loses exactly
    // 65.
    const Case cases[] = {{1, 3, 3}, {2, 10, 8}, {3, 96, 72}, {4, 260, 195}, {5, 7, 6}, {6, 260, 195}};
    for (const Case& c : cases) {
        PawnStats& ps = Pawn(c.g);
        // The three values are set together so that each stack starts unhurt. PredFullHp is the
        // running figure that spells and hits lower first; CurHp follows when the damage is
        // settled.
        ps.FullHp = ps.CurHp = Health(c.g).PredFullHp = c.fullHp;
    }
    Tap("skillBtn");
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Health(c.g).PredFullHp, c.after) << "full " << c.fullHp;
        EXPECT_FLOAT_EQ(Pawn(c.g).CurHp, c.fullHp) << "settled with the turn, not at once";
    }
    // The stack of 3 loses nothing but still gets its effect, hence six and not five.
    EXPECT_EQ(Effects("spellHit"), 6u);
}

TEST_F(MagicTest, RenewalHealsTheOneWoundedStackOrSpendsTheManaOnNobody) {
    OpenWith("0;132;0;0;0;0;0;");
    StartPlayersTurn({2, 2});
    Tap("skillBtn");
    EXPECT_EQ(match->Mana, 0) << "spent although nobody is wounded";
    EXPECT_EQ(SpellsCast(), 1);
    EXPECT_EQ(Text("GameUi/SpellNotice/Text"), "Nobody is wounded");
    for (int g = 1; g <= 6; ++g) EXPECT_EQ(Health(g).PredFullHp, Pawn(g).FullHp);

    // An enemy stack hurt earlier in this turn is the only one to heal.
    Health(2).TempHp(-100);
    // The first cast spent the 4 mana, so the second needs a refill. With one wounded stack the
    // choice of target does not depend on a draw.
    match->Mana = 4;
    Tap("skillBtn");
    EXPECT_FLOAT_EQ(Health(2).PredFullHp, Pawn(2).FullHp);
    EXPECT_EQ(Text("GameUi/SpellNotice/Text"), "Enemy Militia is healed");
    EXPECT_EQ(Effects("spellHeal"), 1u);
}

TEST_F(MagicTest, DoomOnTheActingStackEndsThePlayersTurnAfterThreeSeconds) {
    OpenWith("0;133;0;0;0;0;0;");
    StartPlayersTurn({2, 2});
    ASSERT_EQ(match->PawnGlobalNumber, 5);
    // The draw is an index from 0 into the stacks on the board, so it is one less than the global
    // number while all six stand.
    Random::Force({4});  // the fifth of the six stacks on the board: global number 5
    Tap("skillBtn");
    PawnStats& acting = Pawn(5);
    EXPECT_EQ(acting.Quant, 0) << "settled at once";
    EXPECT_EQ(acting.CurHp, 0.f);
    EXPECT_EQ(Text("GameUi/SpellNotice/Text"), "Your Militia is destroyed");
    EXPECT_FALSE(match->pull->CanPull);
    EXPECT_FALSE(ButtonUsable());
    EXPECT_FALSE(match->pull->particleCurPlayer->activeSelf());
    // The two steps put the check on either side of the three seconds: still the player's turn at
    // 2.8 s, and the enemy's by 3.2 s.
    Advance(2.8f);
    EXPECT_EQ(match->whoseTurn, 0);
    EXPECT_FALSE(acting.object().activeSelf()) << "the destroyed stack has left the board";
    Advance(0.4f);
    EXPECT_EQ(match->whoseTurn, 1) << "the turn passed";
    EXPECT_TRUE(match->Deads[5]);
}

TEST_F(MagicTest, DoomOnAnotherStackLetsThePlayerGoOnAfterwards) {
    OpenWith("0;133;0;0;0;0;0;");
    StartPlayersTurn({2, 2});
    Random::Force({0});  // enemy slot 1
    Tap("skillBtn");
    EXPECT_EQ(Pawn(1).Quant, 0);
    EXPECT_TRUE(Shown("Bar1")) << "until its death runs";
    // At 3.3 s the death has run but pulling is still locked; by 3.6 s the lock is gone. A target
    // other than the acting stack leaves the turn with the player.
    Advance(3.3f);
    EXPECT_FALSE(Shown("Bar1"));
    EXPECT_FALSE(match->pull->CanPull);
    Advance(0.3f);
    EXPECT_TRUE(match->pull->CanPull) << "pulling is back after 3.5 s";
    EXPECT_TRUE(ButtonUsable()) << "and the button, for whatever mana is left";
    EXPECT_EQ(match->whoseTurn, 0);
}

// A stack whose full hit points carry a fraction is destroyed all the same.
TEST_F(MagicTest, DoomLeavesNothingOfAStackWithFractionalHitPoints) {
    OpenWith("0;133;0;0;0;0;0;", {{{1, 10}, {1, 10}, {1, 10}}}, {{{1, 1}, {1, 10}, {1, 10}}});
    StartPlayersTurn({2, 2});
    PawnStats& ps = Pawn(1);
    // Damage cut to a whole 26 would leave 0.5 hit points, enough to keep the stack standing, so
    // the spell has to bring the figure to exactly 0.
    ps.FullHp = ps.CurHp = Health(1).PredFullHp = 26.5f;
    Random::Force({0});
    Tap("skillBtn");
    EXPECT_EQ(Health(1).PredFullHp, 0.f);
    EXPECT_EQ(ps.Quant, 0);
    Advance(2.1f);
    EXPECT_TRUE(match->Deads[1]);
}

TEST_F(MagicTest, DoomOnTheLastEnemyWinsTheBattle) {
    OpenWith("0;133;0;0;0;0;0;", {{{1, 10}, {1, 10}, {1, 10}}}, {{{1, 10}, {0, 0}, {0, 0}}});
    StartPlayersTurn();
    // The first turn's draws were both 0, so the price of the spell is set by hand.
    match->Mana = 4;
    Random::Force({0});  // the only enemy stack is the first on the board
    Tap("skillBtn");
    EXPECT_EQ(Pawn(1).Quant, 0);
    Advance(3.3f);
    EXPECT_FALSE(Pawn(1).object().activeSelf());
    // The stack leaves the board before the match is decided; the win comes between 3.3 s and 3.7
    // s after the cast.
    EXPECT_FALSE(match->MatchOver);
    Advance(0.4f);
    EXPECT_TRUE(match->MatchOver);
    EXPECT_TRUE(Shown("WindowWon"));
}

// The spell button must not come back on the enemy's turn when ring 128's countdown passed the
// turn while the spell was working.
TEST_F(MagicTest, TheButtonStaysGreyWhenTheTurnPassedMeanwhile) {
    OpenWith("0;133;0;0;0;128;0;");
    StartPlayersTurn({2, 2});
    match->Mana = 4;
    Advance(1.f);
    // The target is an enemy, not the acting stack, so the spell does not end the turn by itself.
    // Only the countdown passes it, before the spell hands the button back at 3.5 s.
    Random::Force({0});
    Tap("skillBtn");
    Advance(3.6f);
    ASSERT_EQ(match->whoseTurn, 1) << "the countdown ran out";
    EXPECT_FALSE(ButtonUsable());
}

TEST_F(MagicTest, ReturnBringsBackAFallenEnemyStackAtFullStrength) {
    OpenWith("0;134;0;0;0;124;0;");
    StartPlayersTurn();
    // Enemy slot 3 falls in a settled turn.
    Health(3).TempHp(-1000);
    Health(3).TakeDamage();
    Advance(2.1f);
    ASSERT_TRUE(match->Deads[3]);
    PawnStats& ps = Pawn(3);
    ASSERT_FALSE(ps.object().activeSelf());
    ASSERT_EQ(W("EnemysIcon3")->picture, ps.EmptyIcon);

    Tap("skillBtn");
    EXPECT_EQ(match->Mana, 0);
    EXPECT_FALSE(match->Deads[3]);
    EXPECT_FALSE(ps.isDead);
    EXPECT_TRUE(ps.object().activeSelf());
    EXPECT_EQ(ps.CurHp, ps.FullHp);
    EXPECT_EQ(ps.Quant, ps.FullQuant);
    EXPECT_EQ(Health(3).PredFullHp, ps.FullHp);
    EXPECT_EQ(Health(3).QuantFullDamage, 0);
    EXPECT_FLOAT_EQ(ps.FullDamage, ps.RealDamage()) << "its damage counts its units again";
    EXPECT_TRUE(Shown("Bar3"));
    EXPECT_TRUE(Shown("GlobalSizeOnCard3"));
    EXPECT_EQ(Text("GlobalSizeOnCard3"), "10");
    EXPECT_EQ(W("EnemysIcon3")->picture, ps.FrontIcon);
    // A stack without an icon renderer passes by comparing its icon with itself; where there is
    // one, it must show the normal picture again.
    EXPECT_EQ(ps.IconRender ? ps.IconRender->picture : ps.icon, ps.icon);
    EXPECT_EQ(Text("GameUi/SpellNotice/Text"), "Enemy Militia comes back");
    EXPECT_FALSE(match->pull->CanPull);
    Advance(3.6f);
    EXPECT_TRUE(match->pull->CanPull);
    // whoAlive() is called to gather the living stacks anew, and the revived one has to be among
    // them.
    match->whoAlive();
    EXPECT_EQ(match->enemyAlive, (std::vector<int>{1, 2, 3}));
}

// A stack that comes back where another body now stands appears beside it instead, so that no
// body is pushed about (a push would count as a contact, or settle the turn).
TEST_F(MagicTest, ReturnFindsAFreePlaceWhenTheOldOneIsTaken) {
    OpenWith("0;134;0;0;0;124;0;");
    StartPlayersTurn();
    // Bodies are brought to rest first, so movement seen later can only come from the revived
    // stack appearing.
    Settle();
    Health(1).TempHp(-1000);
    Health(1).TakeDamage();
    Advance(2.1f);
    ASSERT_TRUE(match->Deads[1]);
    const Vec2 fell = Pawn(1).object().position();
    Pawn(4).object().GetComponent<platform::Body>()->Teleport(fell);
    Frame();

    Tap("skillBtn");
    const Vec2 back = Pawn(1).object().position();
    // 13 is two pawn radii of 6.5, so the bodies at most touch and do not overlap.
    EXPECT_GE((back - Pawn(4).object().position()).Length(), 13.f);
    EXPECT_LT((back - fell).Length(), 30.f) << "near where it fell";
    Advance(1.f);
    // A body pushed out of an overlap would have picked up speed, so pawn 4 lying almost still
    // shows that it was not shoved.
    EXPECT_LT(Pawn(4).object().GetComponent<platform::Body>()->velocity().Length(), 1.f);
    for (int g = 1; g <= 6; ++g) EXPECT_EQ(Health(g).PredFullHp, Pawn(g).FullHp) << "no contact, " << g;
    EXPECT_EQ(match->whoseTurn, 0);
}

TEST_F(MagicTest, ReturnPicksOneOfTheFallenOfEitherSide) {
    OpenWith("0;134;0;0;0;124;0;");
    StartPlayersTurn();
    for (int g : {2, 6}) {
        Health(g).TempHp(-1000);
        Health(g).TakeDamage();
    }
    Advance(2.1f);
    // The fallen are listed by global number, here 2 and 6, so index 1 picks 6.
    Random::Force({1});  // the second of the fallen: the player's slot 3
    Tap("skillBtn");
    EXPECT_FALSE(match->Deads[6]);
    EXPECT_TRUE(match->Deads[2]);
    EXPECT_TRUE(Pawn(6).object().activeSelf());
    EXPECT_FALSE(Pawn(2).object().activeSelf());
    EXPECT_EQ(Text("GameUi/SpellNotice/Text"), "Your Militia comes back");
}

}  // namespace
}  // namespace battle::testing

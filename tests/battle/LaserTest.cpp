// The aim preview: the bars show what the first contact along the aim could do, for the
// player's drag and the computer's sweep, and go back as soon as the aim moves away.
#include <cmath>
#include <functional>
#include <string>

#include "BattleFixture.h"
#include "battle/Enemy.h"
#include "battle/Laser.h"
#include "battle/Player.h"
#include "battle/Pull.h"
#include "core/GlobalMethods.h"
#include "platform/Body.h"
#include "platform/Sprite.h"

namespace battle::testing {
namespace {

using platform::Random;
using platform::Vec2;

constexpr float kUp = 90, kDown = -90;

class LaserTest : public BattleFixture {
public:  // the rows of the rule table arrange the stacks through these
    using BattleFixture::Pawn;
    /// Six stacks of ten Militia (260 hit points each), the player's turn (ring 122), no
    /// equipment bonus, and the pawns laid out: the actor at (0, -40) under enemy slot 2 at
    /// (0, 40); enemy slots 1 and 3 at (-30, 40) and (30, 40); the actor's allies at (-30, -40)
    /// and (30, -40).
    void StartPlayersTurn() {
        store().SetString("Equiped_id", "0;0;0;0;0;122;0;");
        SetArmies({{{1, 10}, {1, 10}, {1, 10}}}, {{{1, 10}, {1, 10}, {1, 10}}});
        OpenLoaded();
        Tap("StartButton");
        Advance(1.f);
        ASSERT_EQ(match->whoseTurn, 0);
        pull = match->pull;
        laser = pull->LaserLine->GetComponent<Laser>();
        ASSERT_NE(laser, nullptr);
        match->Stat = {};
        a = match->PawnGlobalNumber;
        Place(a, {0, -40});
        Place(1, {-30, 40});
        Place(2, {0, 40});
        Place(3, {30, 40});
        float x = -30;
        for (int g = 4; g <= 6; ++g) {
            if (g == a) continue;
            Place(g, {x, -40});
            (x < 0 ? leftAlly : rightAlly) = g;
            x = 30;
        }
        Frame();
    }
    void Place(int g, Vec2 p) { Pawn(g).object().GetComponent<platform::Body>()->Teleport(p); }
    /// The actor's damage per hit (one unit of the given damage) and specials.
    void Actor(float damage, float doubleDamage = 0, float healing = 0, float vampirism = 0) {
        PawnStats& ps = Pawn(a);
        ps.Quant = 1;
        ps.Damage = damage;
        ps.DoubleDamage = doubleDamage;
        ps.Healing = healing;
        ps.Vampirism = vampirism;
    }
    /// Sets a stack's predicted hit points by a change of this turn.
    void Predict(int g, float pred) { Health(g).TempHp(pred - Health(g).PredFullHp); }
    /// Aims the acting pawn as the launch control does, then runs a frame.
    void Aim(float degrees) {
        if (!pull->AimShown()) {
            auto* body = Pawn(a).object().GetComponent<platform::Body>();
            body->SetColliderEnabled(false);
            pull->BeginAim(body->object().position(), 6.48f, body->object().id());
        }
        pull->SetAimAngle(degrees);
        Frame();
    }
    static float Towards(Vec2 from, Vec2 to) {
        return std::atan2(to.y - from.y, to.x - from.x) * 57.29578f;
    }

    float Heal(int g) const { return ui->HealingSlider[static_cast<size_t>(g)]->value; }
    float Bar(int g) const { return ui->ColorSlider[static_cast<size_t>(g)]->value; }
    float White2(int g) const { return ui->WhiteSlider2[static_cast<size_t>(g)]->value; }
    std::string HpText(int g) const { return ui->HealthText[static_cast<size_t>(g)]->text; }
    /// Pawn g shows its prediction, as its health companion draws it.
    void ExpectAsPredicted(int g) const {
        const float pred = Health(g).PredFullHp;
        EXPECT_FLOAT_EQ(Heal(g), pred) << "pawn " << g;
        EXPECT_FLOAT_EQ(Bar(g), std::min(pred, Pawn(g).CurHp)) << "pawn " << g;
        EXPECT_EQ(HpText(g), core::GlobalMethods::GetSuffixValue(std::ceil(pred))) << "pawn " << g;
    }

    Pull* pull = nullptr;
    Laser* laser = nullptr;
    int a = 0;  ///< the acting pawn's global number
    int leftAlly = 0, rightAlly = 0;
};

TEST_F(LaserTest, AHitOnAnEnemyPreviewsItsBarAndText) {
    struct Case {
        float pred, damage, doubleDamage;
        float bar, white2;
        const char* text;
    };
    for (const Case c : {Case{100, 30, 0, 70, 70, "70"}, Case{100, 30, 20, 40, 70, "40/70"},
                         Case{50, 30, 20, 0, 20, "0/20"}, Case{20, 30, 20, 0, 0, "0"},
                         Case{20, 30, 0, 0, 0, "0"}, Case{100, 29.5f, 0, 70.5f, 70.5f, "71"}}) {
        SCOPED_TRACE(c.text);
        StartPlayersTurn();
        Actor(c.damage, c.doubleDamage);
        Predict(2, c.pred);
        Aim(kUp);
        EXPECT_EQ(laser->TargetGlobalNumberPawn, 2);
        EXPECT_FLOAT_EQ(laser->curDamage, c.damage);
        EXPECT_FLOAT_EQ(Bar(2), c.bar);
        EXPECT_FLOAT_EQ(Heal(2), c.bar);
        EXPECT_FLOAT_EQ(White2(2), c.white2);
        EXPECT_EQ(HpText(2), c.text);
        // Only the display: the prediction and the stack are untouched.
        EXPECT_FLOAT_EQ(Health(2).PredFullHp, c.pred);
        EXPECT_FLOAT_EQ(Pawn(2).CurHp, 260);
        EXPECT_EQ(Pawn(2).Quant, 10);
        for (int g : {1, 3, 4, 5, 6}) ExpectAsPredicted(g);
    }
}

TEST_F(LaserTest, AimingAtAWallPreviewsNothingAndEndsWhereThePawnWouldTouchIt) {
    StartPlayersTurn();
    Actor(30, 20);
    Predict(2, 100);
    Aim(kUp);
    ASSERT_EQ(HpText(2), "40/70");
    Aim(kDown);
    EXPECT_EQ(laser->TargetGlobalNumberPawn, 0);
    EXPECT_EQ(laser->SelfGlobalNumberPawn, 0);
    for (int g = 1; g <= 6; ++g) ExpectAsPredicted(g);
    // The bottom wall is at y = -66: the aimed pawn's centre stops one radius short of it.
    const auto* line = pull->LaserLine->GetComponent<platform::Line>();
    ASSERT_EQ(line->points.size(), 2u);
    EXPECT_NEAR(line->points[1].y, -66 + 6.48f, 0.05f);
    ASSERT_TRUE(laser->hitIt.has_value());
    EXPECT_NEAR(laser->hitIt->distance, 66 - 40 - 6.48f, 0.05f);
}

TEST_F(LaserTest, TurningToAnotherPawnPutsTheFirstOneBack) {
    StartPlayersTurn();
    Actor(30);
    Predict(2, 100);
    Aim(kUp);
    ASSERT_FLOAT_EQ(Bar(2), 70);
    Aim(Towards({0, -40}, {30, 40}));
    EXPECT_EQ(laser->TargetGlobalNumberPawn, 3);
    ExpectAsPredicted(2);
    EXPECT_FLOAT_EQ(Bar(3), 230);
    EXPECT_EQ(HpText(3), "230");
}

// Every rule of the preview, on the target t and the actor a, with a damage figure of 30 unless
// the row says otherwise. A bar or text left empty here must show the prediction.
TEST_F(LaserTest, EachContactRuleHasItsPreview) {
    struct Row {
        const char* name;
        std::function<int(LaserTest&)> setUp;  ///< arranges the stacks, returns the aim's target
        float tHeal, tBar;
        std::string tText;
        float aHeal, aBar;
        std::string aText;
        int self;  ///< the self-previewed pawn: 0 or the actor
    };
    const float none = -1;
    const Row rows[] = {
        {"heal an ally: twice the healer's damage", [](LaserTest& t) {
             t.Actor(10, 0, 30);
             t.Predict(t.leftAlly, 50);
             return t.leftAlly;
         }, 70, none, "50/70", none, none, "", 0},
        {"heal an ally past its full hit points", [](LaserTest& t) {
             t.Actor(10, 0, 30);
             t.Predict(t.leftAlly, 250);
             return t.leftAlly;
         }, 260, none, "260", none, none, "", 0},
        {"healed by an ally: twice the ally's damage", [](LaserTest& t) {
             t.Actor(30);
             t.Predict(t.a, 100);
             t.Pawn(t.leftAlly).Healing = 30;
             t.Pawn(t.leftAlly).FullDamage = 15;
             return t.leftAlly;
         }, none, none, "", 130, none, "100/130", 1},
        {"counterattack", [](LaserTest& t) {
             t.Actor(30);
             t.Pawn(2).Counter = 25;
             t.Pawn(2).FullDamage = 20;
             return 2;
         }, 230, 230, "230", 240, 240, "240/260", 1},
        {"counterattack and vampirism", [](LaserTest& t) {
             t.Actor(30, 0, 0, 25);
             t.Pawn(2).Counter = 25;
             t.Pawn(2).FullDamage = 20;
             return 2;
         }, 230, 230, "230", none, 240, "240/260/290", 1},
        {"vampirism", [](LaserTest& t) {
             t.Actor(30, 0, 0, 25);
             t.Predict(t.a, 100);
             return 2;
         }, 230, 230, "230", 130, none, "100/130", 1},
        {"a plain ally", [](LaserTest& t) {
             t.Actor(30);
             t.Predict(t.leftAlly, 100);
             return t.leftAlly;
         }, none, none, "", none, none, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        StartPlayersTurn();
        const int target = r.setUp(*this);
        const Vec2 from = Pawn(a).object().position();
        Aim(Towards(from, Pawn(target).object().position()));
        ASSERT_EQ(laser->TargetGlobalNumberPawn, target);
        EXPECT_EQ(laser->SelfGlobalNumberPawn, r.self ? a : 0);
        const float pT = Health(target).PredFullHp, pA = Health(a).PredFullHp;
        const auto text = [](float v) { return core::GlobalMethods::GetSuffixValue(std::ceil(v)); };
        EXPECT_FLOAT_EQ(Heal(target), r.tHeal == none ? pT : r.tHeal);
        EXPECT_FLOAT_EQ(Bar(target), r.tBar == none ? pT : r.tBar);
        EXPECT_EQ(HpText(target), r.tText.empty() ? text(pT) : r.tText);
        EXPECT_FLOAT_EQ(Heal(a), r.aHeal == none ? pA : r.aHeal);
        EXPECT_FLOAT_EQ(Bar(a), r.aBar == none ? pA : r.aBar);
        EXPECT_EQ(HpText(a), r.aText.empty() ? text(pA) : r.aText);
        for (int g = 1; g <= 6; ++g)
            if (g != target && g != a) ExpectAsPredicted(g);
    }
}

TEST_F(LaserTest, TheDragShowsThePreviewAndTheLaunchPutsEveryBarBack) {
    StartPlayersTurn();
    Actor(30);
    Predict(2, 100);
    Predict(leftAlly, 120);
    const Vec2 board{270, 400};  // a point of the board with no widget on it
    engine.input.SetPointer(board, true);
    Frame();
    for (int i = 0; i < 4; ++i) {
        engine.input.SetPointer(board + Vec2{0, 80}, true);  // drag down: the pawn aims up
        Frame();
    }
    ASSERT_TRUE(pull->AimShown());
    EXPECT_EQ(laser->TargetGlobalNumberPawn, 2);
    EXPECT_EQ(HpText(2), "70");
    engine.input.SetPointer(board + Vec2{0, 80}, false);
    Frame();
    EXPECT_FALSE(pull->AimShown());
    EXPECT_GT(Pawn(a).object().GetComponent<platform::Body>()->velocity().Length(), 0.f) << "launched";
    EXPECT_EQ(laser->TargetGlobalNumberPawn, 0);
    for (int g = 1; g <= 6; ++g) ExpectAsPredicted(g);
}

TEST_F(LaserTest, TheComputersSweepShowsThePreviewToo) {
    store().SetString("Equiped_id", "0");
    SetArmies({{{1, 10}, {1, 10}, {1, 10}}}, {{{1, 10}, {0, 0}, {0, 0}}});
    OpenLoaded();
    Tap("StartButton");
    Random::Force({1});  // the enemy starts
    Advance(1.f);
    ASSERT_EQ(match->whoseTurn, 1);
    Enemy* enemy = match->enemyPawn[static_cast<size_t>(match->CurEnemysPawn)];
    for (int i = 0; i < 300 && !enemy->canPull; ++i) Frame();
    ASSERT_TRUE(enemy->canPull) << "the sweep reached its aim";
    Frame();
    Laser* preview = match->pull->LaserLine->GetComponent<Laser>();
    const int t = preview->TargetGlobalNumberPawn;
    ASSERT_GE(t, 4) << "aimed at one of the player's pawns";
    const float expected = Health(t).PredFullHp - Pawn(1).FullDamage;
    EXPECT_FLOAT_EQ(preview->curDamage, Pawn(1).FullDamage);
    EXPECT_FLOAT_EQ(Bar(t), std::max(0.f, expected));
    EXPECT_EQ(HpText(t), expected > 0 ? core::GlobalMethods::GetSuffixValue(std::ceil(expected)) : "0");

    for (int i = 0; i < 300 && match->pull->AimShown(); ++i) Frame();
    ASSERT_FALSE(match->pull->AimShown()) << "launched";
    for (int g = 1; g <= 6; ++g)
        if (Pawn(g).FullHp > 0) {
            const float pred = Health(g).PredFullHp;
            EXPECT_EQ(HpText(g), core::GlobalMethods::GetSuffixValue(std::ceil(pred))) << g;
        }
}

}  // namespace
}  // namespace battle::testing

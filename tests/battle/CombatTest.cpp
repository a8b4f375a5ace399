// Contact combat and the computer's aim: the chance rule, the specials and their shared cooldown,
// the arcane explosion, the amounts of both sides, the choice of target and the motion rules.
#include <algorithm>
#include <cmath>
#include <set>

#include "BattleFixture.h"
#include "battle/Enemy.h"
#include "battle/Player.h"
#include "battle/Pull.h"
#include "platform/Body.h"

namespace battle::testing {
namespace {

using platform::Random;

class CombatTest : public BattleFixture {
protected:
    /// Ten militia (hit points 26, damage 10) in every slot of both sides, loaded, not started.
    void OpenMilitia() {
        SetArmies({{{1, 10}, {1, 10}, {1, 10}}}, {{{1, 10}, {1, 10}, {1, 10}}});
        OpenLoaded();
    }
    Player& P(int slot) const { return *match->playerPawn[static_cast<size_t>(slot)]; }
    Enemy& E(int slot) const { return *match->enemyPawn[static_cast<size_t>(slot)]; }

    /// One body's contact handler for a touch of `other` (as the physics delivers it).
    static void Touch(PawnController& self, PawnController& other) {
        platform::Collision c;
        c.other = &other.object();
        c.point = (self.object().position() + other.object().position()) * 0.5f;
        self.OnCollisionEnter(c);
    }
    /// How far a stack's prediction is below its full hit points.
    float Lost(int g) const { return Pawn(g).FullHp - Health(g).PredFullHp; }
    void Heal(int g) const { Health(g).PredFullHp = Pawn(g).FullHp; }

    /// Names of the specials floating over a pawn's bar right now.
    std::vector<std::string> Specials(int g) const {
        std::vector<std::string> out;
        if (Widget* text = ui->HealthText[static_cast<size_t>(g)])
            for (auto& child : text->children)
                if (Widget* t = child->Find("Text")) out.push_back(t->text);
        return out;
    }
    /// Floating hit-point numbers under a pawn's bar.
    int Numbers(int g) const {
        int n = 0;
        if (Widget* text = ui->HealthText[static_cast<size_t>(g)])
            for (auto& child : text->children)
                if (child->type == platform::ui::WidgetType::Text) ++n;
        return n;
    }
};

// A chance fires when it is not 0 and a draw of 0..100 is at most it, and only while no other
// special fired within the last second.
TEST_F(CombatTest, TheChanceRuleCountsDrawsFromZeroToAHundred) {
    OpenMilitia();
    match->whoseTurn = 0;
    struct Case {
        float chance;
        bool cooldownOver;
        int fires;
    };
    for (const Case c : {Case{0, true, 0}, Case{100, true, 101}, Case{30, true, 31}, Case{100, false, 0}}) {
        P(1).stats->DoubleDamage = c.chance;
        int fired = 0;
        for (int roll = 0; roll <= 100; ++roll) {
            Heal(1);
            match->CanSpecial = c.cooldownOver;
            Random::Force({roll});
            Touch(P(1), E(1));
            const float lost = Lost(1);
            ASSERT_TRUE(lost == 100.f || lost == 200.f) << lost;
            if (lost == 200.f) ++fired;
        }
        EXPECT_EQ(fired, c.fires) << "chance " << c.chance << (c.cooldownOver ? "" : " in the cooldown");
    }
}

// A target with a block chance uses the contact's draw for the block; the attacker's double
// damage then needs a second draw of its own.
TEST_F(CombatTest, BlockUsesTheFirstDrawAndDoubleDamageASecond) {
    OpenMilitia();
    match->whoseTurn = 0;
    E(1).stats->Defense = 25;
    P(1).stats->DoubleDamage = 20;
    struct Case {
        int first, second;
        bool cooldownOver;
        float lost;
        const char* special;
    };
    for (const Case c : {Case{10, 0, true, 0, "BLOCK"}, Case{25, 0, true, 0, "BLOCK"}, Case{26, 20, true, 200, "D.DAMAGE"},
                         Case{26, 21, true, 100, ""}, Case{10, 5, false, 100, ""}}) {
        Heal(1);
        match->CanSpecial = c.cooldownOver;
        ui->HealthText[1]->ClearChildren();
        ui->HealthText[4]->ClearChildren();
        Random::ClearForced();
        Random::Force({c.first, c.second});
        Touch(P(1), E(1));
        EXPECT_EQ(Lost(1), c.lost) << c.first << "/" << c.second;
        const std::string special = c.special;
        // A block is named over the blocking pawn, double damage over the attacker.
        auto named = Specials(special == "BLOCK" ? 1 : 4);
        EXPECT_EQ(named, special.empty() ? std::vector<std::string>{} : std::vector<std::string>{special});
        if (special == "BLOCK") {
            EXPECT_EQ(Numbers(1), 0) << "a block floats no number";
            EXPECT_FALSE(match->CanSpecial);
        }
    }
}

TEST_F(CombatTest, TheSecondSpecialOfAContactFindsTheCooldownRunning) {
    OpenMilitia();
    match->whoseTurn = 0;
    const float hit = 100, heal = 100;
    struct Case {
        float doubleDamage, vampirism;
        float enemyLost, selfGained;
    };
    // Double damage wins over vampirism; after an ordinary hit vampirism adds its own hit and
    // heals the vampire once.
    for (const Case c : {Case{100, 100, 2 * hit, 0}, Case{0, 100, 2 * hit, heal}}) {
        P(1).stats->DoubleDamage = c.doubleDamage;
        P(1).stats->Vampirism = c.vampirism;
        Heal(1);
        Health(4).PredFullHp = Pawn(4).FullHp - 150;
        match->CanSpecial = true;
        Random::Force({0});
        Touch(P(1), E(1));
        EXPECT_EQ(Lost(1), c.enemyLost);
        EXPECT_EQ(Pawn(4).FullHp - 150 + c.selfGained, Health(4).PredFullHp);
    }

    // The other body of the same contact: its counterattack is cancelled by the first special.
    P(1).stats->Vampirism = 0;
    P(1).stats->DoubleDamage = 100;
    E(1).stats->Counter = 100;
    Heal(4);
    match->CanSpecial = true;
    Random::Force({0, 0});
    Touch(P(1), E(1));
    Touch(E(1), P(1));
    EXPECT_EQ(Lost(4), 0.f) << "no counterattack within the cooldown";
    Advance(1.1f);
    EXPECT_TRUE(match->CanSpecial) << "the cooldown ends after a second";
}

TEST_F(CombatTest, ACounterattackStrikesBackInTheOtherSidesTurn) {
    OpenMilitia();
    match->whoseTurn = 1;  // the enemy moves and touches the player's pawn
    P(2).stats->Counter = 100;
    Random::Force({50, 50});
    Touch(E(3), P(2));
    Touch(P(2), E(3));
    EXPECT_EQ(Lost(5), 100.f) << "the enemy's hit";
    EXPECT_EQ(Lost(3), 100.f) << "the counterattack";
    EXPECT_TRUE(platform::Log::Contains("CA"));
    EXPECT_EQ(Specials(5), std::vector<std::string>{"C.ATTACK"});
}

TEST_F(CombatTest, RingOfPlainSteelLeavesOnlyOrdinaryHits) {
    OpenMilitia();
    match->PlayersSlotId[5] = 127;
    P(1).stats->DoubleDamage = 100;
    P(1).stats->Vampirism = 100;
    P(1).stats->MagicField = 100;
    E(1).stats->Defense = 100;
    E(1).stats->Counter = 100;
    for (int turn : {0, 1}) {
        match->whoseTurn = turn;
        for (int roll : {0, 50, 100}) {
            Heal(1);
            Heal(4);
            Random::Force({roll, roll});
            Touch(P(1), E(1));
            Touch(E(1), P(1));
            // Only the side whose turn it is hits, once.
            EXPECT_EQ(Lost(1), turn == 0 ? 100.f : 0.f);
            EXPECT_EQ(Lost(4), turn == 1 ? 100.f : 0.f);
            EXPECT_TRUE(match->CanSpecial);
        }
    }
    EXPECT_FALSE(P(1).particleMage->activeSelf());

    // No heal aims either: a healer with a wounded ally attacks even on a heal roll.
    match->whoseTurn = 1;
    match->whoAlive();
    E(2).stats->Healing = 100;
    match->CurEnemysPawn = 2;
    Pawn(1).CurHp = 10;
    Random::Force({1});
    E(2).StartEnemy();
    EXPECT_FALSE(match->canHealEnemyNum.empty());
    EXPECT_LT(E(2).target.y, 0.f) << "aims at the player's side";
}

TEST_F(CombatTest, TheSparkRingGainsManaOnAOneInAHundred) {
    OpenMilitia();
    match->PlayersSlotId[1] = 130;
    match->PlayersSlotId[5] = 116;
    struct Case {
        int turn, draw, mana;
    };
    for (const Case c : {Case{0, 1, 1}, Case{0, 2, 0}, Case{0, 100, 0}, Case{1, 1, 0}}) {
        match->Mana = 0;
        match->whoseTurn = c.turn;
        Random::ClearForced();
        Random::Force({50, c.draw});
        Touch(P(1), E(1));
        EXPECT_EQ(match->Mana, c.mana) << "turn " << c.turn << ", draw " << c.draw;
    }
}

TEST_F(CombatTest, AHealerHealsOnlyWhereThereIsSomethingToHeal) {
    OpenMilitia();
    match->whoseTurn = 0;
    P(1).stats->Healing = 100;

    // A touch of an ally at full predicted hit points heals nothing and spends no special.
    Touch(P(1), P(2));
    EXPECT_EQ(Lost(5), 0.f);
    EXPECT_TRUE(match->CanSpecial);

    // A wounded ally gets twice the healer's amount.
    Health(5).PredFullHp = Pawn(5).FullHp - 250;
    Random::Force({0});
    Touch(P(1), P(2));
    EXPECT_EQ(Lost(5), 50.f);
    EXPECT_EQ(Specials(4), std::vector<std::string>{"HEALING"});

    // The computer never chooses to heal an unhurt side.
    match->whoAlive();
    match->CurPlayersPawn = 1;
    for (int seed = 1; seed <= 30; ++seed) {
        Random::Seed(static_cast<uint64_t>(seed));
        P(1).StartPlayer();
        EXPECT_TRUE(match->canHealPlayerNum.empty());
        EXPECT_GT(P(1).target.y, 0.f) << "aims at the enemy's side";
    }
    // With a wounded ally, a heal roll of 39 heals and 40 attacks.
    Pawn(6).CurHp = 100;
    for (auto [roll, heals] : {std::pair{39, true}, std::pair{40, false}}) {
        Random::Force({roll, 0});
        P(1).StartPlayer();
        EXPECT_EQ(P(1).target.y < 0.f, heals) << roll;
        if (heals) {
            EXPECT_EQ(P(1).NumberTarget, 3);
        }
    }
}

TEST_F(CombatTest, EveryOpponentCanBeTheComputersTarget) {
    OpenMilitia();
    match->whoAlive();
    match->CurEnemysPawn = 1;
    std::set<int> chosen;
    for (int seed = 1; seed <= 60; ++seed) {
        Random::Seed(static_cast<uint64_t>(seed));
        E(1).StartEnemy();
        chosen.insert(E(1).NumberTarget);
        // The aim point lies within the target's radius on each axis.
        const auto at = match->playerPawn[static_cast<size_t>(E(1).NumberTarget)]->object().position();
        EXPECT_LE(std::fabs(E(1).target.x - at.x), 6.5f);
        EXPECT_LE(std::fabs(E(1).target.y - at.y), 6.5f);
    }
    EXPECT_EQ(chosen, (std::set<int>{1, 2, 3}));

    // Two live targets: both get chosen, the last listed included.
    match->playerAlive = {1, 3};
    chosen.clear();
    for (int seed = 1; seed <= 40; ++seed) {
        Random::Seed(static_cast<uint64_t>(seed));
        E(1).targetPlayer();
        chosen.insert(E(1).NumberTarget);
    }
    EXPECT_EQ(chosen, (std::set<int>{1, 3}));
}

TEST_F(CombatTest, TheAmountsOfBothSides) {
    OpenMilitia();
    // Physical stacks: the player's gain the physical damage bonus, the enemy's lose the
    // physical defence; heals use their own fixed bonuses whatever the damage kind.
    match->Stat = {3, 4, 5, 6, 0};
    struct Case {
        bool playerSide;
        bool physical;
        float hit, healSelf, healTarget;
    };
    for (const Case c : {Case{true, true, -130, 150, 150}, Case{true, false, -150, 150, 150},
                         Case{false, true, -60, 60, 40}, Case{false, false, -40, 60, 40}}) {
        PawnController& self = c.playerSide ? static_cast<PawnController&>(P(1)) : E(1);
        PawnController& other = c.playerSide ? static_cast<PawnController&>(E(1)) : P(1);
        const int otherG = c.playerSide ? 1 : 4;
        const int selfG = c.playerSide ? 4 : 1;
        self.stats->PhysicalDamager = c.physical;
        self.TargetTempStats = other.tempStats;
        // Roomy stacks, so that no amount reaches zero or full.
        for (int g : {otherG, selfG}) {
            Pawn(g).FullHp = Pawn(g).CurHp = 1000;
            Health(g).PredFullHp = 500;
        }
        self.TakeDamage(1);
        EXPECT_EQ(Health(otherG).PredFullHp - 500, c.hit);
        Health(otherG).PredFullHp = 500;
        self.TakeHealingTarget(1);
        EXPECT_EQ(Health(otherG).PredFullHp - 500, c.healTarget);
        self.TakeHealingSelf(1);
        EXPECT_EQ(Health(selfG).PredFullHp - 500, c.healSelf);
    }
}

// An enemy weaker than the player's armour deals a positive amount, which heals.
TEST_F(CombatTest, AnEnemyHitBelowTheArmourHeals) {
    OpenMilitia();
    match->Stat = {0, 12, 0, 0, 0};
    match->whoseTurn = 1;
    Health(4).PredFullHp = Pawn(4).FullHp - 100;
    Random::Force({50});
    Touch(E(1), P(1));
    EXPECT_EQ(Lost(4), 80.f);
}

TEST_F(CombatTest, TheArcaneExplosionHitsEnemiesAroundThePawn) {
    OpenMilitia();
    match->whoseTurn = 0;
    // Enemy 1 next to player 1, the others far away.
    const auto home = P(1).object().position();
    E(1).rb->Teleport(home + platform::Vec2{14, 0});
    P(1).stats->MagicField = 100;
    P(1).stats->FullDamage = 45;
    Random::Force({0});
    Touch(P(1), E(1));
    ASSERT_TRUE(P(1).particleMage->activeSelf());
    EXPECT_EQ(Specials(4), std::vector<std::string>{"Arcane"});
    const float before1 = Lost(1), before2 = Lost(2);
    Advance(0.5f);
    EXPECT_EQ(Lost(1) - before1, 22.f) << "half the stack's damage, rounded down";
    EXPECT_EQ(Lost(2), before2);
    EXPECT_TRUE(platform::Log::Contains("arcane damage done!22"));
    Advance(1.f);
    EXPECT_FALSE(P(1).particleMage->activeSelf()) << "the explosion goes away by itself";
}

TEST_F(CombatTest, EveryPawnContactMakesTwoHitEffectsAndAWallOne) {
    OpenMilitia();
    auto effects = [this] {
        int n = 0;
        engine.scene()->ForEachObject([&](platform::Object& o) { n += o.name() == "bam" && !o.destroyed(); });
        return n;
    };
    // A player pawn rolled into an enemy pawn, far from every wall.
    P(2).rb->Teleport({0, 0});
    E(2).rb->Teleport({14, 0});
    P(2).rb->SetVelocity({60, 0});
    int seen = 0;
    for (int i = 0; i < 30 && seen == 0; ++i) {
        Frame();
        seen = effects();
    }
    EXPECT_EQ(seen, 2);

    P(2).rb->SetVelocity({});
    E(2).rb->SetVelocity({});
    Advance(0.5f);
    ASSERT_EQ(effects(), 0) << "hit effects go away";
    P(1).rb->Teleport({-30, 0});
    P(1).rb->SetVelocity({-80, 0});
    engine.vibrator->Clear();
    seen = 0;
    for (int i = 0; i < 60 && seen == 0; ++i) {
        Frame();
        seen = effects();
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(engine.vibrator->pulses(), std::vector<long>{20});
}

TEST_F(CombatTest, MotionIsCappedAndSlowBodiesStopDead) {
    OpenMilitia();
    const float cap = engine.scene()->values().value("MaxSpeed", 0.f);
    ASSERT_GT(cap, 0.f);
    P(1).rb->Teleport({0, 0});
    P(1).rb->SetVelocity({cap * 3, 0});
    Frame();
    EXPECT_LE(P(1).rb->velocity().Length(), cap + 0.01f);
    EXPECT_FALSE(match->PlayerStoped[1]);

    P(1).rb->SetVelocity({0.5f, 0});
    Frame();
    EXPECT_EQ(P(1).rb->velocity().Length(), 0.f);
    EXPECT_TRUE(P(1).Stoped);
    EXPECT_TRUE(match->PlayerStoped[1]);
}

TEST_F(CombatTest, TheStatisticsWindowOpensFromTheCard) {
    OpenMilitia();
    Tap("StartButton");
    E(2).stats->Healing = 30;
    Tap("Card2");
    EXPECT_TRUE(Shown("StatsWindow"));
    EXPECT_EQ(Text("textStat0"), "Enemy's pawn info");
    EXPECT_NE(Text("textStat7").find("Heal an ally"), std::string::npos);
}

}  // namespace
}  // namespace battle::testing

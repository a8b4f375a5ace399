// The statistics of a stack: read from the army keys and the class catalogue, the starting hit
// points with the player's equipment, the damage figure, an empty slot, and a stack's removal.
#include "BattleFixture.h"

#include "platform/Body.h"
#include "platform/Sprite.h"

namespace battle::testing {
namespace {

// These tests follow a stack from the stored army keys and the class data to the record the battle
// works with, and on to the body, bar and card that show it. Tests with exact numbers use a fixed
// order: Open, then SetClass, then a frame that loads the armies and equipment, then their own
// values in match->Stat, and then about a second of play in which the hit points and damage are
// worked out. Pawns 1 to 3 are the enemy's slots and 4 to 6 the player's, so player slot 2 is pawn
// 5.
class PawnStatsTest : public BattleFixture {
protected:
    /// A plain class for arithmetic: 10 hit points and `damage` per unit, physical or magic.
    void SetClass(int id, float hp, float damage, bool physical) {
        // This changes the data held by the open match, so it has to come after Open and before
        // the stacks take their figures from it. Fields not set here, such as Healing, keep their
        // catalogue values.
        auto& c = match->classData[static_cast<size_t>(id)];
        c.Hp = hp;
        c.Damage = damage;
        c.PhysicalNormalDamage = physical;
    }
};

TEST_F(PawnStatsTest, AnEmptySlotIsDeadHiddenAndHasNoHitPoints) {
    // Both empty slots have a class but a count of 0: enemy slot 1 (pawn 1) and player slot 2
    // (pawn 5). It is the count that empties them.
    SetArmies({{{1, 4}, {2, 0}, {3, 2}}}, {{{8, 0}, {8, 3}, {8, 3}}});
    OpenLoaded();
    for (int g : {1, 5}) {
        SCOPED_TRACE(g);
        const PawnStats& ps = Pawn(g);
        EXPECT_TRUE(ps.isDead);
        EXPECT_FALSE(ps.object().activeSelf());
        EXPECT_FALSE(W("Bar" + std::to_string(g))->shown);
        EXPECT_FALSE(W("GlobalSizeOnCard" + std::to_string(g))->shown);
        EXPECT_EQ(ps.CurHp, 0);
        EXPECT_EQ(ps.FullHp, 0);
        EXPECT_EQ(ps.FullDamage, 0) << "no damage figure for an empty slot";
        // Its card reads as empty and opens no statistics.
        const std::string card = "Card" + std::to_string(g);
        // The icon's name depends on the side and on the slot within that side, so card 5 holds
        // PlayersIcon2, not PlayersIcon5.
        EXPECT_FALSE(W(card + "/" + (g > 3 ? "PlayersIcon" : "EnemysIcon") + std::to_string(ps.Slot))->shown);
        EXPECT_TRUE(W(card + "/Empty")->shown);
        EXPECT_FALSE(W(card)->interactable);
    }
    for (int g : {2, 3, 4, 6}) {
        SCOPED_TRACE(g);
        EXPECT_FALSE(Pawn(g).isDead);
        EXPECT_TRUE(Pawn(g).object().activeSelf());
        EXPECT_GT(Pawn(g).FullHp, 0);
        EXPECT_GT(Pawn(g).FullDamage, 0);
        const std::string card = "Card" + std::to_string(g);
        EXPECT_FALSE(W(card + "/Empty")->shown);
        EXPECT_TRUE(W(card)->interactable);
    }
    // The taps come after the start, and card 4 serves as the control: it shows that cards do open
    // the window at this point, so the silence of card 5 is due to its empty slot.
    match->StartMatch();
    Tap("Card5");
    EXPECT_FALSE(W("StatsWindow")->shown) << "the empty card cannot be pressed";
    Tap("Card4");
    EXPECT_TRUE(W("StatsWindow")->shown);
}

TEST_F(PawnStatsTest, TheHitPointBonusMultipliesWithTheCountForThePlayerOnly) {
    SetArmies({{{1, 4}, {0, 0}, {0, 0}}}, {{{1, 4}, {0, 0}, {0, 0}}});
    Open();
    SetClass(1, 10, 3, true);
    Frame();  // the battle loads the armies and the equipment
    // Set after the loading frame, since reading the equipment would otherwise replace it. The
    // fifth value is the hit point bonus; the first four are left at 0 to keep damage out of this
    // test.
    match->Stat = {0, 0, 0, 0, 5};
    Advance(1.3f);
    EXPECT_EQ(Pawn(4).CurHp, 60);  // (10 + 5) x 4
    EXPECT_EQ(Pawn(4).FullHp, 60);
    EXPECT_EQ(Pawn(4).FullQuant, 4);
    EXPECT_EQ(Pawn(1).CurHp, 40);  // 10 x 4: the bonus is the player's
    EXPECT_TRUE(platform::Log::Contains("PlayerPawn1.curHp = 60"));
    // The second check rules out a decimal point: the log must show the hit points as a whole
    // number.
    EXPECT_FALSE(platform::Log::Contains("PlayerPawn1.curHp = 60."));
}

TEST_F(PawnStatsTest, EachBonusGoesToItsSideAndKindOfDamage) {
    // Player: slot 1 physical, slot 2 magic; enemy: slot 1 physical, slot 2 magic.
    SetArmies({{{1, 2}, {3, 2}, {0, 0}}}, {{{1, 2}, {3, 2}, {0, 0}}});
    Open();
    SetClass(1, 20, 10, true);
    SetClass(3, 20, 10, false);
    Frame();
    match->Stat = {1, 2, 4, 8, 0};  // PDmg, PDef, MDmg, MDef
    Advance(1.3f);
    struct Case {
        int g;
        float damage;
    };
    // The player's damage bonuses add to his own stacks, and his defences lower the enemy's, each
    // by kind. Pawn 4: (10 + 1) x 2 = 22; pawn 5: (10 + 4) x 2 = 28; pawn 1: (10 - 2) x 2 = 16;
    // pawn 2: (10 - 8) x 2 = 4. Four different bonuses make any mix-up show.
    for (Case c : {Case{4, 22}, Case{5, 28}, Case{1, 16}, Case{2, 4}}) {
        SCOPED_TRACE(c.g);
        EXPECT_EQ(Pawn(c.g).FullDamage, c.damage);
        // With no losses yet, the figure worked out on demand must equal the stored one.
        EXPECT_EQ(Pawn(c.g).RealDamage(), c.damage);
    }
}

TEST_F(PawnStatsTest, ANegativeDamageFigureIsKept) {
    SetArmies({{{1, 1}, {0, 0}, {0, 0}}}, {{{1, 3}, {0, 0}, {0, 0}}});
    Open();
    SetClass(1, 20, 3, true);
    Frame();
    // A physical defence of 5 against a damage of 3 leaves -2 per unit, and the figure is not cut
    // off at zero.
    match->Stat = {0, 5, 0, 0, 0};
    Advance(1.3f);
    EXPECT_EQ(Pawn(1).FullDamage, -6);  // (3 - 5) x 3
}

TEST_F(PawnStatsTest, TheFigureFollowsTheLivingUnits) {
    SetArmies({{{1, 5}, {0, 0}, {0, 0}}}, {{{1, 1}, {0, 0}, {0, 0}}});
    Open();
    SetClass(1, 20, 4, true);
    Advance(1.3f);
    EXPECT_EQ(Pawn(4).FullDamage, 20);
    // RealDamage multiplies by the current count, so 2 survivors give 4 x 2 = 8 where the full
    // stack of 5 gave 20.
    Pawn(4).Quant = 2;
    EXPECT_EQ(Pawn(4).RealDamage(), 8);
}

TEST_F(PawnStatsTest, LoadingTwiceGivesTheSameRecord) {
    SetArmies({{{3, 4}, {0, 0}, {0, 0}}}, {{{6, 2}, {0, 0}, {0, 0}}});
    OpenLoaded();
    for (int g : {1, 4}) {
        PawnStats& ps = Pawn(g);
        auto snapshot = [&] {
            // make_tuple copies the values, so the snapshot taken before reloading does not change
            // along with the record.
            return std::make_tuple(ps.id, ps.icon, ps.FrontIcon, ps.PawnName, ps.Quant, ps.Mass, ps.Speed, ps.PullSpeed,
                                   ps.Hp, ps.Damage, ps.Healing, ps.MagicField, ps.PhysicalDamager, ps.CurHp,
                                   ps.FullHp, ps.FullQuant, ps.FullDamage);
        };
        const auto before = snapshot();
        // Loading must set each figure anew. If it added to or multiplied the previous one, the
        // second call would make the difference visible.
        ps.loadStats();
        ps.loadStats();
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(PawnStatsTest, TheRecordCopiesItsClassAndTheBodyShowsIt) {
    SetArmies({{{0, 0}, {6, 3}, {0, 0}}}, {{{0, 0}, {0, 0}, {0, 0}}});
    OpenLoaded();
    const PawnStats& ps = Pawn(5);
    const core::ClassData& c = core::Catalogues::Get().Class(6);
    EXPECT_EQ(ps.id, 6);
    EXPECT_EQ(ps.PawnName, c.PawnName);
    EXPECT_EQ(ps.Healing, c.Healing);
    EXPECT_EQ(ps.PhysicalDamager, c.PhysicalNormalDamage);
    EXPECT_EQ(ps.Quant, 3);
    ASSERT_NE(ps.IconRender, nullptr);
    EXPECT_EQ(ps.IconRender->picture, c.icon);
    const auto* body = ps.object().GetComponent<platform::Body>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(ps.object().tag(), "Player");
    // The tag comes from the side, not from the contents: enemy slot 2 is empty here and still
    // carries its tag.
    EXPECT_EQ(Pawn(2).object().tag(), "Enemy");
}

TEST_F(PawnStatsTest, AClassIdOutsideTheCatalogueReadsAsAnEmptyStack) {
    SetArmies({{{1, 2}, {0, 0}, {0, 0}}}, {{{0, 0}, {0, 0}, {0, 0}}});
    // Written straight to the enemy's keys, which end in a lower-case "_id", while the player's
    // end in "_Id".
    store().SetInt("Enemy_Slot_2_id", 999);
    store().SetInt("Enemy_Slot_2_quant", 3);
    OpenLoaded();
    EXPECT_EQ(Pawn(2).id, 0);
    EXPECT_EQ(Pawn(2).Hp, 0);
}

TEST_F(PawnStatsTest, AStackOfNoHitPointsIsAnEmptySlotWhateverItsCount) {
    // Units of the "none" class, of a stray id (read as none), and a player's stack whose
    // equipment takes away all its hit points: none of them can be struck down, so none may
    // stand on the board at 0 hit points waiting to die.
    struct Case {
        const char* what;
        int enemyId, playerHpBonus, g;
    };
    // In the first case the bonus of -22 cancels the 22 hit points of class 8, which empties pawn
    // 6 although its count is 2. The enemy's own stack of class 8 is not affected, as the bonus is
    // the player's. The other two cases leave the bonus at 0 and look at enemy slot 3, whose count
    // is 3.
    for (const Case c : {Case{"bonus eats the hit points", 1, -22, 6}, Case{"class none", 0, 0, 3},
                         Case{"stray id", 999, 0, 3}}) {
        SCOPED_TRACE(c.what);
        store().ResetToDefaults();
        store().SetInt("Training", 10);
        SetArmies({{{1, 4}, {0, 0}, {8, 2}}}, {{{8, 1}, {0, 0}, {c.enemyId, 3}}});
        Open();
        SetClass(8, 22, 10, true);
        Frame();
        match->Stat = {0, 0, 0, 0, c.playerHpBonus};
        Advance(1.3f);
        const PawnStats& ps = Pawn(c.g);
        EXPECT_TRUE(ps.isDead);
        EXPECT_FALSE(ps.object().activeSelf()) << "the body leaves the board";
        EXPECT_FALSE(W("Bar" + std::to_string(c.g))->shown) << "no bar reading 0";
        // The count is cleared together with the hit points, so code that looks only at Quant also
        // sees an empty slot.
        EXPECT_EQ(ps.Quant, 0);
        EXPECT_EQ(ps.FullQuant, 0);
        EXPECT_EQ(ps.CurHp, 0);
        EXPECT_TRUE(W("Card" + std::to_string(c.g) + "/Empty")->shown);
        EXPECT_TRUE(Pawn(4).object().activeSelf()) << "a stack with hit points stays";
        EXPECT_GT(Pawn(4).FullHp, 0);
    }
    // The battle is won by beating the stacks that are there.
    match->StartMatch();
    match->CancelInvoke("FirstTurn");
    // The last case left pawn 1 as the only enemy standing, with 22 hit points, so 1000 damage
    // finishes it. Victory then shows that the three units of the stray id are not waited for.
    Health(1).TempHp(-1000);
    match->CountDamage();
    Advance(6.f);
    EXPECT_TRUE(match->MatchOver);
    EXPECT_TRUE(Shown("WindowWon"));
}

TEST_F(PawnStatsTest, RemovalTakesTheStackOffTheBoardAndVibratesOnlyWhenOn) {
    for (bool vibration : {false, true}) {
        SCOPED_TRACE(vibration);
        SetArmies({{{1, 2}, {0, 0}, {0, 0}}}, {{{8, 2}, {8, 2}, {0, 0}}});
        store().SetBool("Vibration", vibration);
        OpenLoaded();
        // Clearing the recorded pulses keeps those of the previous round or of loading out of the
        // comparison at the end.
        engine.vibrator->Clear();
        const size_t before = engine.scene()->FindComponents<platform::Sprite>().size();
        // The sprite count and the position are taken before the removal, to compare the effect
        // with the board as it was.
        const platform::Vec2 where = Pawn(2).object().position();
        Pawn(2).PawnDie();
        EXPECT_TRUE(Pawn(2).isDead);
        EXPECT_FALSE(Pawn(2).object().activeSelf());
        EXPECT_EQ(Pawn(2).IconRender->picture, Pawn(2).EmptyIcon);
        EXPECT_FALSE(W("Bar2")->shown);
        EXPECT_FALSE(W("GlobalSizeOnCard2")->shown);
        EXPECT_EQ(W("EnemysIcon2")->picture, Pawn(2).EmptyIcon);
        // The death effect stands where the stack was.
        auto sprites = engine.scene()->FindComponents<platform::Sprite>();
        // The stack's body is switched off and one object is added, so the total grows by exactly
        // one and the newest sprite is the effect.
        ASSERT_EQ(sprites.size(), before + 1);
        const platform::Object& fx = sprites.back()->object();
        EXPECT_EQ(fx.name(), "PawnDeath");
        EXPECT_FLOAT_EQ(fx.position().x, where.x);
        EXPECT_FLOAT_EQ(fx.position().y, where.y);
        // With vibration on there is a single pulse of 200; with it off the list must stay empty.
        EXPECT_EQ(vibrator().pulses(), vibration ? std::vector<long>{200} : std::vector<long>{});
    }
}

}  // namespace
}  // namespace battle::testing

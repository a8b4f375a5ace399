// The map's side of a battle: the bands' stored lists, the preview's grade, the outcome
// handlers with the rings that change them, the starter pawns and the level-up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "map/PlayerControllerMap.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/ui/Widget.h"
#include "MapFixture.h"

namespace {

// Drives the map's side of a battle through the whole Map scene: a test writes the army, the worn
// gear and the battle's outcome into the store, opens the map so that its start-up applies them,
// then reads the bands, the widgets and the store again. The store outlives each opening, so
// whatever the start-up must see is written before OpenMap, and the tests that run through several
// outcomes reset the store at the top of each round. Army and ArmyCount write and read the same
// three slots.
class MapBattlesTest : public rpgtest::WorldMapFixture {
protected:
    // Gives all three slots the same class and quantity, so Army(2, 3) is nine units of class 2
    // and Army(0, 0) is no army at all. Slots count from 1, as in the store's keys.
    static void Army(int id, int n) {
        for (int k = 1; k <= 3; ++k) {
            Store().SetInt("Slot_" + std::to_string(k) + "_Id", id);
            Store().SetInt("Slot_" + std::to_string(k) + "_quant", n);
        }
    }
    static int ArmyCount() {
        int n = 0;
        for (int k = 1; k <= 3; ++k) n += Store().GetInt("Slot_" + std::to_string(k) + "_quant");
        return n;
    }
};

// The second argument is the grade held so far. Each bound still belongs to the grade below it:
// 0.3078f gives 0, and the next float above it, taken with nextafter, already gives 1. Comparing
// in double would shift these edges.
TEST_F(MapBattlesTest, GradesAtTheirThresholdsInSinglePrecision) {
    const struct {
        float ratio;
        int grade;
    } cases[] = {{0.f, 0},       {0.3078f, 0}, {std::nextafter(0.3078f, 1.f), 1}, {0.5131f, 1},
                 {0.9235f, 2},   {0.9236f, 3}, {1.0747f, 3}, {std::nextafter(1.0747f, 2.f), 4},
                 {std::numeric_limits<float>::infinity(), 4}};
    for (const auto& c : cases) EXPECT_EQ(map::OnMapManager::GradeOf(c.ratio, 2), c.grade) << c.ratio;
    // Both armies empty: the grade stays what it was.
    EXPECT_EQ(map::OnMapManager::GradeOf(std::numeric_limits<float>::quiet_NaN(), 2), 2);
}

TEST_F(MapBattlesTest, NoArmyIsDeadlyWithoutFightButton) {
    auto& m = OpenMap();
    ASSERT_FALSE(m.Enemys.empty());
    // Stored after the map is open and before the window call, because GiveToEnemyWindow works out
    // the grade from the army as it stands at that moment.
    Army(0, 0);
    m.Enemys[0]->GiveToEnemyWindow();
    EXPECT_EQ(m.Diffictity, 4);
    EXPECT_EQ(scene().Widget("DiffictityTxt")->text, "Deadly");
    EXPECT_FALSE(scene().Widget("EnemyMessageAnimButton")->shown);
}

TEST_F(MapBattlesTest, DefenceMakesABandLookWeaker) {
    auto& m = OpenMap();
    Army(2, 3);
    map::EnemyOnMap& e = *m.Enemys[0];
    int armour = 0;
    // Takes the first piece of type 3 with physical defence and no Hp, so a lower figure later on
    // cannot come from extra health. A catalogue without such a piece stops the test at the assert
    // below.
    for (const auto& item : core::Catalogues::Get().itemsList.item)
        if (item.Type == 3 && item.PDef > 0 && item.Hp == 0 && !armour) armour = item.Id;
    ASSERT_NE(armour, 0);
    // The band gets the same class and numbers as the army by hand, so both gradings see an
    // identical band and only the armour differs. Physical defence matters only against physical
    // damage, which is why the class is checked next.
    for (int k = 1; k <= 3; ++k) e.CaseNum[k] = 2, e.QuantityInCase[k] = 3;  // a physical class
    ASSERT_TRUE(core::Catalogues::Get().Class(2).PhysicalNormalDamage);
    e.GiveToEnemyWindow();
    const float bare = m.PreDiffictity;
    // The armour's id goes into the fourth of the seven worn places. The second GiveToEnemyWindow
    // call must pick it up without the map being opened again.
    Store().SetString("Equiped_id", "0;0;0;" + std::to_string(armour) + ";0;0;0;");
    e.GiveToEnemyWindow();
    EXPECT_LT(m.PreDiffictity, bare);
}

TEST_F(MapBattlesTest, RollsStayInTheLevelRangeAndTiesShowTheFirstSlot) {
    auto& m = OpenMap();
    map::EnemyOnMap& e = *m.Enemys[0];
    // Both ends of the range belong to it: levels 3, 4 and 5 must all turn up. With even rolls,
    // 200 tries make a missing level practically impossible.
    e.RangeLvl[0] = 3;
    e.RangeLvl[1] = 5;
    bool seen[6] = {};
    for (int i = 0; i < 200; ++i) {
        e.GetStatsToEnemy();
        ASSERT_GE(e.Lvl, 3);
        ASSERT_LE(e.Lvl, 5);
        // The asserts above leave the test on a level outside 3 to 5, so this index stays within
        // the six entries of seen.
        seen[e.Lvl] = true;
        for (int k = 1; k <= 3; ++k) ASSERT_EQ(e.QuantityInCase[k], e.Lvl);
    }
    EXPECT_TRUE(seen[3] && seen[4] && seen[5]);
    // The quantities are still equal from the last roll, so the classes alone decide. Slots 2 and
    // 3 tie with class 9, and the later one must not replace the earlier.
    e.CaseNum[1] = 4, e.CaseNum[2] = 9, e.CaseNum[3] = 9;
    e.CountPower();
    EXPECT_EQ(e.indexMax, 2) << "two equal strongest slots: the first of them";
}

TEST_F(MapBattlesTest, BandListsRoundTripAndALevelOfZeroRolls) {
    auto& m = OpenMap();
    m.SaveEnemys();
    const std::string keys[] = {"EnemySpawnTime", "EnemyIsDead", "EnemyLvls", "MaxEnemyIndex", "EnemyPawns"};
    std::vector<std::string> first;
    for (const auto& k : keys) first.push_back(Store().GetString(k));
    // Saving a second time with nothing changed in between must give the same five strings, so a
    // save may not reroll or append to what is stored.
    m.SaveEnemys();
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Store().GetString(keys[i]), first[i]) << keys[i];
    // Band 0 dead until 9000 with level 0 stored: rolled, yet the stored classes stay.
    std::string lvls = Store().GetString("EnemyLvls");
    // Replaces only the text before the first separator, so the other bands keep their entries:
    // "4;6;" would become "0;6;".
    lvls = "0" + lvls.substr(lvls.find(';'));
    Store().SetString("EnemyLvls", lvls);
    std::string pawns = Store().GetString("EnemyPawns");
    // A band's entry holds its three classes joined by hyphens, here 3, 7 and 3 for slots 1 to 3.
    Store().SetString("EnemyPawns", "3-7-3" + pawns.substr(pawns.find(';')));
    std::string dead = Store().GetString("EnemyIsDead");
    Store().SetString("EnemyIsDead", "t" + dead.substr(1));
    std::string spawn = Store().GetString("EnemySpawnTime");
    Store().SetString("EnemySpawnTime", "9000" + spawn.substr(spawn.find(';')));
    // Opening the scene again builds new bands from the edited strings; the earlier m is not used
    // after this.
    auto& again = OpenMap();
    const map::EnemyOnMap& e = *again.Enemys[0];
    EXPECT_TRUE(e.IsDead);
    EXPECT_EQ(e.NextSpwnTime, 9000);
    EXPECT_EQ(e.CaseNum[1], 3);
    EXPECT_EQ(e.CaseNum[2], 7);
    EXPECT_GE(e.Lvl, e.RangeLvl[0]);
    // The quantity follows the freshly rolled level even though the classes came from the store.
    EXPECT_EQ(e.QuantityInCase[1], e.Lvl);
}

// Outcome 2 counts as a win and the other three as losses. Ring 125 leaves the beaten band alive,
// and ring 123 saves the army after outcome 3 but not after 1 or 4.
TEST_F(MapBattlesTest, OutcomesAndTheirRings) {
    const struct {
        int outcome;
        int ring;
        bool armyKept;
        bool bandDead;
    } cases[] = {
        {2, 0, true, true},   {2, 125, true, false}, {3, 0, false, false}, {3, 123, true, false},
        {4, 123, false, false}, {1, 123, false, false},
    };
    for (const auto& c : cases) {
        Store().ResetToDefaults();
        Store().SetInt("Training", 10);
        OpenMap();  // bands stored
        Army(2, 3);
        // The ring sits in the sixth of the seven worn places.
        Store().SetString("Equiped_id", "0;0;0;0;0;" + std::to_string(c.ring) + ";0;");
        Store().SetInt("CombatType", c.outcome);
        Store().SetInt("AttackedEnemyId", 0);
        Store().SetInt("RewardIngrId", 2);
        Store().SetInt("RewardIngrValue", 4);
        // This second opening applies the outcome to band 0, whose lists the first opening stored.
        auto& m = OpenMap();
        SCOPED_TRACE(testing::Message() << "outcome " << c.outcome << " ring " << c.ring);
        EXPECT_EQ(ArmyCount() > 0, c.armyKept);
        EXPECT_EQ(m.Enemys[0]->IsDead, c.bandDead);
        // Cleared once applied, so a later opening finds no outcome to apply a second time.
        EXPECT_EQ(Store().GetInt("CombatType"), 0);
        EXPECT_EQ(Store().GetInt("LogMatches"), 1);
        EXPECT_EQ(Store().GetInt(c.outcome == 2 ? "LogWins" : "LogLoses"), 1);
        if (c.outcome == 2) {
            EXPECT_NE(Store().GetString("Inventory_Id").find('2'), std::string::npos);
        }
        if (c.bandDead) {
            // The death must already be in the store, not just on the band object.
            EXPECT_EQ(Store().GetString("EnemyIsDead").substr(0, 2), "t;");
        }
    }
}

TEST_F(MapBattlesTest, HomewardRingBringsEveryOutcomeBackToTown) {
    for (int outcome : {1, 2, 3, 4}) {
        Store().ResetToDefaults();
        Store().SetInt("Training", 10);
        // Zone 3 and a far position put the hero away from town, so ending in zone 1 can only be
        // the ring's work.
        Store().SetInt("Zone", 3);
        Store().SetString("playerPosStrFirstLoc", "3000;2000");
        Store().SetString("Equiped_id", "0;0;0;0;0;117;0;");
        Store().SetInt("CombatType", outcome);
        OpenMap();
        EXPECT_EQ(Store().GetInt("Zone"), 1) << outcome;
        EXPECT_EQ(Store().GetInt("LogFullReturns"), 1) << outcome;
    }
}

TEST_F(MapBattlesTest, LostArmyStaysLostThroughAPause) {
    Army(2, 3);
    Store().SetInt("CombatType", 3);
    OpenMap();
    for (int i = 0; i < 10; ++i) engine.Frame(0.02f);
    // Pausing saves everything, which is the step that could bring a lost army back.
    engine.ApplicationPause(true);
    EXPECT_EQ(ArmyCount(), 0) << "a town window's older copy of the army was saved back";
}

// With 5 coins the reserve is filled and the slots are emptied; with 100000 the single pawn stays
// where it is. Only these two ends are tested, not the sum at which the grant stops.
TEST_F(MapBattlesTest, StarterPawnsDependOnGold) {
    for (int coins : {5, 100000}) {
        Store().ResetToDefaults();
        Store().SetInt("Training", 10);
        Store().SetInt("Coins", coins);
        Store().SetInt("Slot_1_Id", 2);
        Store().SetInt("Slot_1_quant", 1);
        auto& m = OpenMap();
        m.GetPawnsToThree();
        const bool granted = coins == 5;
        EXPECT_EQ(Store().GetString("ReserveValue") == "2;2;2;", granted) << coins;
        EXPECT_EQ(ArmyCount(), granted ? 0 : 1);
    }
}

// VisibleExp counts from the start of the current level: 259 is level 2, which begins at 100, so
// 159 is shown. At 260 level 3 begins and the count is 0 again.
TEST_F(MapBattlesTest, LevelTableAndLevelUpRewards) {
    const struct {
        int exp, lvl, visible;
    } cases[] = {{0, 1, 0}, {99, 1, 99}, {100, 2, 0}, {259, 2, 159}, {260, 3, 0}, {11255, 10, 4281}};
    OpenMap();
    auto* pc = scene().FindComponent<map::PlayerControllerMap>();
    ASSERT_NE(pc, nullptr);
    for (const auto& c : cases) {
        Store().SetInt("Experience", c.exp);
        pc->CountLevel();
        EXPECT_EQ(pc->lvl, c.lvl) << c.exp;
        EXPECT_EQ(pc->VisibleExp, c.visible) << c.exp;
    }
    EXPECT_EQ(pc->innerExp[5], 925);
    EXPECT_EQ(Store().GetInt("Experience"), 11255) << "experience above the top is cut";
    Store().SetInt("Experience", 99999);
    pc->CountLevel();
    EXPECT_EQ(Store().GetInt("Experience"), 11255);
    EXPECT_EQ(scene().Widget("ExpText")->text, "exp: MAX");

    // Level 2 with the training sword worn and a second one in the bag: 40 weapon recipes.
    Store().ResetToDefaults();
    Store().SetInt("Training", 10);
    Store().SetInt("Experience", 150);
    // This flag makes the opening of the map run the level-up. Experience 150 lies between 100 and
    // 260, so the level reached is 2.
    Store().SetBool("LvlUpBool", true);
    Store().SetString("Equiped_id", "0;0;0;0;5;0;0;");
    Store().SetString("Inventory_Id", "5;");
    Store().SetString("Inventory_Value", "1;");
    engine.analytics.EnableCollection(true);
    // Cleared just before the opening, since the list is compared whole and an earlier event would
    // fail it.
    engine.analytics.Clear();
    auto& m = OpenMap();
    EXPECT_EQ(engine.analytics.events(), std::vector<std::string>{"lvl_up_2"}) << "once, as the map opens";
    EXPECT_FALSE(Store().GetBool("LvlUpBool"));
    EXPECT_TRUE(scene().Widget("LvlUpWindow")->shown);
    EXPECT_TRUE(scene().Widget("MasterBlade")->shown);
    // The bag's copy of item 5 is gone, and 40 of item 1 stand in its place.
    EXPECT_EQ(Store().GetString("Inventory_Id"), "1;");
    EXPECT_EQ(Store().GetString("Inventory_Value"), "40;");
    // 2 * (20 + 35) makes 110 coins for level 2.
    EXPECT_EQ(Store().GetInt("Coins"), 2 * (10 * 2 + 35));
    EXPECT_EQ(Store().GetInt("Crystal"), 3);

    // Every level from 2 to 10 is announced under its own number; level 11 only pays.
    pc = scene().FindComponent<map::PlayerControllerMap>();
    // Looked up again because OpenMap loaded the scene anew, and the earlier pointer belongs to
    // the old one.
    ASSERT_NE(pc, nullptr);
    pc->Maxlvl = 12;
    // Has to follow the raised Maxlvl and come before the loop, which reads innerExp up to index
    // 11.
    pc->CountLevel();
    engine.analytics.Clear();
    for (int lvl : {3, 7, 10, 11}) {
        // Exactly the experience at which the level begins, so LvlUp must count the bound as
        // reached.
        Store().SetInt("Experience", pc->innerExp[static_cast<size_t>(lvl)]);
        const int coins = Store().GetInt("Coins"), crystals = Store().GetInt("Crystal");
        m.LvlUp();
        EXPECT_EQ(pc->lvl, lvl);
        EXPECT_GT(Store().GetInt("Coins"), coins) << lvl;
        EXPECT_EQ(Store().GetInt("Crystal"), crystals + 3) << lvl;
    }
    EXPECT_EQ(engine.analytics.events(), (std::vector<std::string>{"lvl_up_3", "lvl_up_7", "lvl_up_10"}));
}

}  // namespace

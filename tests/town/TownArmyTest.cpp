// The barracks: buying into the reserve, use mode's slot taps under the cap, moving a slot to the
// reserve, the auto-fill, the statistics window's special lines, and the reserve's stored texts.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "TownFixture.h"
#include "core/StoreKeys.h"
#include "platform/Random.h"

namespace {

constexpr int kMilitia = 1;     // physical, Hp 26, Damage 10, no special
constexpr int kSquire = 2;      // Counter 25
constexpr int kHedgeMage = 3;   // magic, MagicField 25, Damage 12
constexpr int kGhoul = 7;       // Vampirism 25, Damage 13
constexpr int kRecruit = 8;     // no special
constexpr int kTrollBrute = 9;  // price 60

/// Experience totals at which the hero reaches a level.
constexpr int kLevel3 = 260, kLevel4 = 516;

class Barracks : public rpgtest::TownFixture {
protected:
    void Army(int s, int id, int count) {
        store.SetInt(core::StoreKeys::SlotId(core::StoreKeys::Army::Player, s), id);
        store.SetInt(core::StoreKeys::SlotQuant(core::StoreKeys::Army::Player, s), count);
    }
    void Reserve(const char* ids, const char* values) {
        store.SetString("ReserveId", ids);
        store.SetString("ReserveValue", values);
    }
};

}  // namespace

TEST_F(Barracks, BuyingIsLimitedByTheCoinsAndLandsInTheReserve) {
    store.SetInt("Coins", 250);
    Reserve("8;", "2;");
    OpenTown("ArmyWindow");
    army->OpenSale(kTrollBrute);
    EXPECT_EQ(army->maxPawnValue, 4);  // 250 coins at 60 a pawn
    EXPECT_FALSE(army->BuyButton->interactable);
    army->MaxPawns();
    army->PlusPawns();
    EXPECT_EQ(army->count, 4);
    army->MinusPawns();
    EXPECT_EQ(Text("PriceText"), "180");
    EXPECT_TRUE(army->BuyButton->interactable);
    army->ClickBuyPawns();
    EXPECT_EQ(store.GetInt("Coins"), 70);
    EXPECT_EQ(store.GetInt("LogLoseFullGold"), 180);
    EXPECT_EQ(store.GetString("ReserveId"), "8;9;");
    EXPECT_EQ(store.GetString("ReserveValue"), "2;3;");
    EXPECT_FALSE(Shown("PawnStatsWindow"));
    // More of a class already in reserve joins its entry.
    army->OpenSale(kRecruit);
    army->PlusPawns();
    army->ClickBuyPawns();
    EXPECT_EQ(store.GetString("ReserveValue"), "3;3;");
    ASSERT_EQ(army->reserveCards.size(), 2u);
    EXPECT_EQ(army->reserveCards[0]->ReserveCount->text, "3");
}

TEST_F(Barracks, UseModeTopsASlotUpToTheCapAndNoFurther) {
    store.SetInt("Experience", kLevel4);
    const struct {
        const char* name;
        int reserve;
        int slotAfter;
        const char *idsAfter, *valuesAfter;
    } cases[] = {
        {"more in reserve than the room", 5, 4, "7;", "3;"},
        {"less in reserve than the room", 1, 3, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Army(1, kGhoul, 2);
        Reserve("7;", (std::to_string(c.reserve) + ";").c_str());
        OpenTown("ArmyWindow");
        army->OpenReserve(kGhoul);
        army->ClickUsePawns();
        army->ClickOnMyPawn(1);
        EXPECT_EQ(store.GetInt("Slot_1_quant"), c.slotAfter);
        EXPECT_EQ(store.GetString("ReserveId"), c.idsAfter);
        EXPECT_EQ(store.GetString("ReserveValue"), c.valuesAfter);
        // Use mode stays on; another tap finds the slot full.
        EXPECT_TRUE(army->UsePawn);
        army->ClickOnMyPawn(1);
        EXPECT_LE(store.GetInt("Slot_1_quant"), 4);
    }
}

TEST_F(Barracks, TappingASlotOfAnotherClassSendsItsPawnsBackFirst) {
    store.SetInt("Experience", kLevel4);
    Army(2, kMilitia, 3);
    Reserve("7;", "9;");
    OpenTown("ArmyWindow");
    army->OpenReserve(kGhoul);
    army->ClickUsePawns();
    army->ClickOnMyPawn(2);
    EXPECT_EQ(store.GetInt("Slot_2_Id"), kGhoul);
    EXPECT_EQ(store.GetInt("Slot_2_quant"), 4);
    EXPECT_EQ(store.GetString("ReserveId"), "7;1;");
    EXPECT_EQ(store.GetString("ReserveValue"), "5;3;");
    // An empty slot takes the cap as well, and a second tap on it takes nothing more.
    army->ClickOnMyPawn(3);
    army->ClickOnMyPawn(3);
    EXPECT_EQ(store.GetInt("Slot_3_quant"), 4);
    EXPECT_EQ(store.GetString("ReserveValue"), "1;3;");
    army->CanselUsePawns();
    EXPECT_FALSE(army->UsePawn);
    EXPECT_TRUE(Shown("ReserveList"));
}

TEST_F(Barracks, SlotCountsShowTheCapInColourAndGoBackToTheReserve) {
    store.SetInt("Experience", kLevel3);
    Army(1, kSquire, 2);
    Army(2, kRecruit, 3);
    OpenTown("ArmyWindow");
    auto* slot1 = army->slotCards[1];
    auto* slot2 = army->slotCards[2];
    EXPECT_EQ(slot1->SlotCount->text, "2 / 3");
    EXPECT_EQ(slot1->SlotCount->color, cat.itemsList.statsColor[0]);
    EXPECT_EQ(slot2->SlotCount->text, "3 / 3");
    EXPECT_EQ(slot2->SlotCount->color, cat.itemsList.statsColor[2]);
    EXPECT_FALSE(army->slotCards[3]->SlotCount->VisibleInTree());
    EXPECT_FALSE(army->slotCards[3]->ToReserveButton->VisibleInTree());

    Tap(*slot1->ToReserveButton);  // the card's own button reaches its own slot
    EXPECT_EQ(store.GetInt("Slot_1_Id"), 0);
    EXPECT_EQ(store.GetInt("Slot_1_quant"), 0);
    EXPECT_EQ(store.GetInt("Slot_2_quant"), 3);
    EXPECT_EQ(store.GetString("ReserveId"), "2;");
    EXPECT_EQ(store.GetString("ReserveValue"), "2;");
}

TEST_F(Barracks, AutoFillTakesTheStrongestAndDrawsBetweenEqualOnes) {
    store.SetInt("Experience", kLevel3);
    // Two militia entries of equal power (three each count at a cap of 3) beat the recruits.
    std::set<int> firstChoice;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        platform::Random::Seed(seed);
        Army(1, 0, 0);
        Army(2, 0, 0);
        Army(3, 0, 0);
        Reserve("8;1;1;", "3;3;5;");
        OpenTown("ArmyWindow");
        army->countPawns();
        firstChoice.insert(army->MaxPowerPawn);
        EXPECT_EQ(army->ChosenIdInReserve, kMilitia);
        army->FullArmy();
        EXPECT_EQ(store.GetInt("Slot_1_Id"), kMilitia);
        EXPECT_EQ(store.GetInt("Slot_2_Id"), kMilitia);
        EXPECT_EQ(store.GetInt("Slot_3_Id"), kRecruit);
        EXPECT_FALSE(army->UsePawn);
    }
    EXPECT_EQ(firstChoice, (std::set<int>{1, 2}));

    // With one entry left to take, the later slots stay empty.
    Army(1, 0, 0);
    Army(2, 0, 0);
    Army(3, 0, 0);
    Reserve("8;", "2;");
    OpenTown("ArmyWindow");
    army->FullArmy();
    EXPECT_EQ(store.GetInt("Slot_1_quant"), 2);
    EXPECT_EQ(store.GetInt("Slot_2_quant"), 0);
    EXPECT_EQ(store.GetInt("Slot_3_quant"), 0);
    EXPECT_EQ(store.GetString("ReserveId"), "");
}

TEST_F(Barracks, TheStatisticsWindowSpellsTheSpecialOut) {
    OpenTown("ArmyWindow");
    const struct {
        int classId;
        const char* line;
    } cases[] = {
        {kSquire, "Counterattack chance 25%"},
        {kRecruit, "This pawn has no special"},  // right after a class that has one
        {kGhoul, "Vampirism 13 health, chance 25%"},
        {kHedgeMage, "With a 25% chance, the arcane explosion deals 6 damage to all enemies around"},
    };
    for (const auto& c : cases) {
        army->StatsWindowOpen(c.classId, 1);
        EXPECT_EQ(army->SkillText->text, c.line);
    }
    EXPECT_EQ(army->Skill, 6);
    EXPECT_FALSE(army->PhysDamageText->VisibleInTree());
    EXPECT_EQ(army->MagicDamageText->text, "12");
    static const char* const kWeights[] = {"Light", "Medium", "Heavy"};
    EXPECT_EQ(army->WeightText->text, kWeights[cat.Class(kHedgeMage).Weight]);
    // The worn bonus joins the class's figures.
    store.SetString("Equiped_id", "0;0;0;0;34;0;0;");
    inv->LoadInventory();
    army->StatsWindowOpen(kMilitia, 1);
    EXPECT_EQ(army->PhysDamageText->text, "15");
}

TEST_F(Barracks, TheStatisticsWindowHoldsTheControlsOfItsUseAndNoEmptyBand) {
    store.SetInt("Coins", 250);
    Reserve("2;", "3;");
    Army(1, kMilitia, 1);
    OpenTown("ArmyWindow");
    const struct {
        const char* use;
        std::function<void()> open;
        bool buy, use_;
    } cases[] = {
        {"a class on sale", [&] { army->OpenSale(kSquire); }, true, false},
        {"a reserve pawn", [&] { army->OpenReserve(kSquire); }, false, true},
        {"an army slot", [&] { army->ClickOnMyPawn(1); }, false, false},
        {"a class on sale after a slot", [&] { army->OpenSale(kHedgeMage); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        c.open();
        Frame();
        EXPECT_EQ(Shown("BuyButton"), c.buy);
        EXPECT_EQ(Shown("CountInput"), c.buy);
        EXPECT_EQ(Shown("UsePawnButton"), c.use_);
        EXPECT_LT(WidestEmptyBand(*army->StatsWindow), 60.f);
    }
}

TEST_F(Barracks, TheReserveTextsReadBackWithAFreePlace) {
    const auto [ids, values] = town::TownArmy::WriteReserve({4, 9, 0, 3}, {2, 5, 7, 0});
    EXPECT_EQ(ids, "4;9;");
    EXPECT_EQ(values, "2;5;");
    std::vector<int> readIds, readValues;
    town::TownArmy::ReadReserve(ids, values, readIds, readValues);
    EXPECT_EQ(readIds, (std::vector<int>{4, 9, 0}));
    EXPECT_EQ(readValues, (std::vector<int>{2, 5, 0}));
    // Defaults and damaged texts: one free place, and every well-formed entry.
    for (const char* empty : {"0", ""}) {
        town::TownArmy::ReadReserve(empty, empty, readIds, readValues);
        EXPECT_EQ(readIds, (std::vector<int>{0}));
    }
    town::TownArmy::ReadReserve("4;?;9;11;", "2;5;5;", readIds, readValues);
    EXPECT_EQ(readIds, (std::vector<int>{4, 9, 0}));
    EXPECT_EQ(readValues, (std::vector<int>{2, 5, 0}));
}

TEST_F(Barracks, StraightToTheArmyTakesOnlyWhatTheReserveHoldsAndTheCapAllows) {
    store.SetInt("Experience", kLevel4);
    store.SetInt("Coins", 1000);
    Reserve("7;", "5;");
    OpenTown("ArmyWindow");
    army->ToMyArmy = true;
    army->OpenSale(kGhoul);
    for (int k = 0; k < 3; ++k) army->PlusPawns();
    army->OpenStatsWindow(1);  // an empty slot takes the three
    EXPECT_EQ(store.GetInt("Slot_1_Id"), kGhoul);
    EXPECT_EQ(store.GetInt("Slot_1_quant"), 3);
    EXPECT_EQ(store.GetString("ReserveValue"), "2;");
    army->OpenStatsWindow(1);  // the same class again: one more reaches the cap of 4
    EXPECT_EQ(store.GetInt("Slot_1_quant"), 4);
    EXPECT_EQ(store.GetString("ReserveValue"), "1;");
    // A class the reserve does not hold gives no pawns out of nowhere.
    army->OpenSale(kSquire);
    army->PlusPawns();
    army->OpenStatsWindow(2);
    EXPECT_EQ(store.GetInt("Slot_2_quant"), 0);
    EXPECT_EQ(store.GetInt("Coins"), 1000);
}

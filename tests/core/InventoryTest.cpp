// The item model shared by the town and the battle: the stacking rule, wearing and taking off,
// what a save writes and a load keeps, and the totals and counts derived from the lists.
#include <gtest/gtest.h>

#include "core/Catalogues.h"
#include "core/Inventory.h"
#include "core/ItemIds.h"
#include "core/SaveStore.h"

namespace {

// Items of the shipped catalogue used below.
constexpr int kOre = 1;           // ingredient, stackable
constexpr int kQuartzRune = 11;   // crystal of grade 1, stackable
constexpr int kShortsword = 16;   // weapon: PDmg 2
constexpr int kHatchet = 17;      // weapon: PDmg 3, PDef -1
constexpr int kPaddedVest = 50;   // armor: PDef 1, Hp 4
constexpr int kTeleportBook = core::ItemIds::kSpellTeleport;

class InventoryModel : public ::testing::Test {
protected:
    void SetUp() override { store.ResetToDefaults(); }
    void TearDown() override { store.ResetToDefaults(); }
    /// Writes the lists to the store and reads them back, as every change of the town does.
    void SaveAndLoad() {
        inv.WriteTo(store, "x");
        inv.Read(store, cat);
    }
    core::SaveStore& store = core::SaveStore::Instance();
    const core::Catalogues& cat = core::Catalogues::Get();
    core::Inventory inv;
};

}  // namespace

TEST_F(InventoryModel, AFreshStoreIsEmpty) {
    inv.Read(store, cat);
    EXPECT_TRUE(inv.InventoryID.empty());
    EXPECT_TRUE(inv.InventoryValue.empty());
    EXPECT_TRUE(inv.PlayersSlotId.empty());
    EXPECT_EQ(inv.Stat, core::StatTotals{});
    EXPECT_EQ(inv.HaveMaterials, (std::array<int, 6>{}));
    EXPECT_EQ(inv.HaveCrystals, (std::array<int, 6>{}));
    // Nothing was ever worn, so nothing is written for the equipment either.
    EXPECT_EQ(inv.Write().equipedId, "");
}

TEST_F(InventoryModel, StackingRule) {
    const struct {
        const char* name;
        std::vector<int> ids, counts;
        int id, value;
        std::vector<int> idsAfter, countsAfter;
    } cases[] = {
        {"a held stackable item grows its first entry", {kOre, kShortsword, kOre}, {2, 1, 5}, kOre, 3,
         {kOre, kShortsword, kOre}, {5, 1, 5}},
        {"a stackable item not yet held is a new entry", {kShortsword}, {1}, kQuartzRune, 4,
         {kShortsword, kQuartzRune}, {1, 4}},
        {"a held non-stackable item is a further entry", {kShortsword, kOre}, {1, 2}, kShortsword, 1,
         {kShortsword, kOre, kShortsword}, {1, 2, 1}},
        {"also when it is the last entry", {kOre, kShortsword}, {2, 1}, kShortsword, 1,
         {kOre, kShortsword, kShortsword}, {2, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inv.InventoryID = c.ids;
        inv.InventoryValue = c.counts;
        inv.Add(c.id, c.value, cat);
        EXPECT_EQ(inv.InventoryID, c.idsAfter);
        EXPECT_EQ(inv.InventoryValue, c.countsAfter);
    }
}

TEST_F(InventoryModel, WearingAWeaponOverAnotherReturnsTheOldOneFirst) {
    inv.InventoryID = {kOre, kHatchet};
    inv.InventoryValue = {4, 1};
    ASSERT_TRUE(inv.PutOn(kShortsword, core::kWeapon, cat));  // not held: the slot is still filled
    SaveAndLoad();
    ASSERT_TRUE(inv.PutOn(kHatchet, core::kWeapon, cat));
    SaveAndLoad();
    EXPECT_EQ(store.GetString("Equiped_id"), "0;0;0;0;17;0;0;");
    EXPECT_EQ(store.GetString("Inventory_Id"), "1;16;");
    EXPECT_EQ(store.GetString("Inventory_Value"), "4;1;");
    EXPECT_EQ(inv.Stat, (core::StatTotals{3, -1, 0, 0, 0}));
    // A material goes nowhere.
    EXPECT_FALSE(inv.PutOn(kOre, core::kMaterial, cat));
    EXPECT_EQ(inv.InventoryID, (std::vector<int>{kOre, kShortsword}));
}

TEST_F(InventoryModel, TakingOffTheSpellBookEmptiesItsSlotAndLowersTheTotals) {
    store.SetString("Equiped_id", "0;130;0;50;0;0;0;");
    inv.Read(store, cat);
    const core::StatTotals worn = inv.Stat;
    const core::ItemData& book = cat.Item(kTeleportBook);
    EXPECT_EQ(inv.TakeOff(core::kMagic, cat), kTeleportBook);
    inv.Derive(cat);
    EXPECT_EQ(inv.PlayersSlotId, (std::vector<int>{0, 0, 0, kPaddedVest, 0, 0, 0}));
    EXPECT_EQ(inv.InventoryID.back(), kTeleportBook);
    EXPECT_EQ(inv.Stat[core::kStatMDmg], worn[core::kStatMDmg] - book.MDmg);
    EXPECT_EQ(inv.Stat[core::kStatHp], worn[core::kStatHp] - book.Hp);
    // An emptied slot gives nothing back a second time.
    EXPECT_EQ(inv.TakeOff(core::kMagic, cat), 0);
    EXPECT_EQ(inv.InventoryID.size(), 1u);
}

TEST_F(InventoryModel, ASoldOutEntryIsDroppedAtTheNextSaveAndLaterEntriesMoveUp) {
    inv.InventoryID = {kOre, kShortsword, kQuartzRune};
    inv.InventoryValue = {2, 1, 7};
    inv.InventoryID[1] = 0;  // what the trader does with a sold-out entry
    inv.InventoryValue[1] = 0;
    SaveAndLoad();
    EXPECT_EQ(store.GetString("Inventory_Id"), "1;11;");
    EXPECT_EQ(store.GetString("Inventory_Value"), "2;7;");
    EXPECT_EQ(inv.Find(kQuartzRune), 1);
}

TEST_F(InventoryModel, ListTextsWithAndWithoutFinalSeparatorsAndDamagedOnes) {
    const struct {
        const char *ids, *values;
        std::vector<int> idsRead, countsRead;
    } cases[] = {
        {"4;", "9;", {4}, {9}},
        {"4", "9", {}, {}},
        {"4;x;16;", "9;1;1;", {4, 16}, {9, 1}},   // a damaged id and its count are skipped
        {"4;16;17;", "9;1;", {4, 16}, {9, 1}},    // an id without a count is dropped
        {"0;4;", "3;9;", {4}, {9}},              // an id 0 is a removed entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ids) + " / " + c.values);
        store.SetString("Inventory_Id", c.ids);
        store.SetString("Inventory_Value", c.values);
        inv.Read(store, cat);
        EXPECT_EQ(inv.InventoryID, c.idsRead);
        EXPECT_EQ(inv.InventoryValue, c.countsRead);
    }
}

TEST_F(InventoryModel, MaterialAndRuneCountsFollowTheEntriesTheLaterOneWinning) {
    store.SetString("Inventory_Id", "1;5;11;15;1;6;");
    store.SetString("Inventory_Value", "3;1;8;2;20;9;");
    inv.Read(store, cat);
    EXPECT_EQ(inv.HaveMaterials, (std::array<int, 6>{0, 20, 0, 0, 0, 1}));
    EXPECT_EQ(inv.HaveCrystals, (std::array<int, 6>{0, 8, 0, 0, 0, 2}));
}

TEST_F(InventoryModel, TheBattleReadsTheSameWornItemsAndTotals) {
    inv.PutOn(kHatchet, core::kWeapon, cat);
    inv.PutOn(kPaddedVest, core::kArmor, cat);
    inv.PutOn(kTeleportBook, core::kMagic, cat);
    SaveAndLoad();
    const std::vector<int> worn = core::ReadEquipment(store);
    EXPECT_EQ(worn, inv.PlayersSlotId);
    EXPECT_EQ(core::EquipmentTotals(worn, cat), inv.Stat);
    EXPECT_EQ(core::WornIn(worn, core::kMagic), kTeleportBook);
    // Items listed past the last slot are not worn; an unreadable slot is empty.
    store.SetString("Equiped_id", "0;zz;0;0;17;0;0;130;130;");
    EXPECT_EQ(core::ReadEquipment(store), (std::vector<int>{0, 0, 0, 0, kHatchet, 0, 0}));
}

TEST_F(InventoryModel, ItemsGivenStraightToTheStoreFollowTheStackingRule) {
    store.SetString("Inventory_Id", "1;16;");
    store.SetString("Inventory_Value", "2;1;");
    store.SetString("Equiped_id", "0;0;0;0;17;0;0;");
    core::TakeItemIntoStore(store, cat, kOre, 20);
    core::TakeItemIntoStore(store, cat, kShortsword, 1);
    EXPECT_EQ(store.GetString("Inventory_Id"), "1;16;16;");
    EXPECT_EQ(store.GetString("Inventory_Value"), "22;1;1;");
    EXPECT_EQ(store.GetString("Equiped_id"), "0;0;0;0;17;0;0;");
}

// The inventory window on the map: cards per entry, the item window's put-on and take-off, the
// hero panel's badges and totals, and what the store holds after each change.
#include <gtest/gtest.h>

#include <functional>

#include "TownFixture.h"
#include "core/ItemIds.h"

namespace {

constexpr int kOre = 1;
constexpr int kShortsword = 16;  // PDmg 2
constexpr int kRapier = 34;      // PDmg 5, MDmg 3
constexpr int kKingmaker = 45;   // mythic weapon: PDmg 11, Hp 8
constexpr int kTeleportBook = core::ItemIds::kSpellTeleport;

class InventoryWindow : public rpgtest::TownFixture {};

}  // namespace

TEST_F(InventoryWindow, AFreshStoreShowsAnEmptyBagNoBadgesAndZeroTotals) {
    OpenTown();
    EXPECT_TRUE(inv->inventoryCards.empty());
    EXPECT_EQ(Text("ItemCount"), "The bag is empty");
    for (auto* b : inv->badges) EXPECT_EQ(b, nullptr);
    for (int k = 0; k < 5; ++k) {
        auto* w = Find("StatText" + std::to_string(k));
        EXPECT_EQ(w->text, "0");
        EXPECT_EQ(w->color, cat.itemsList.statsColor[1]);
    }
    EXPECT_EQ(inv->HaveMaterials, (std::array<int, 6>{}));
}

TEST_F(InventoryWindow, PutOnAndTakeOffRoundTripThroughTheItemWindow) {
    store.SetString("Inventory_Id", "1;45;34;");
    store.SetString("Inventory_Value", "12;1;1;");
    store.SetString("Equiped_id", "0;0;0;0;16;0;0;");
    OpenTown();
    ASSERT_EQ(inv->inventoryCards.size(), 3u);

    // The mythic sword's card opens its own item, with the put-on button.
    Tap(Card(1));
    EXPECT_TRUE(Shown("ItemInfoWindow"));
    EXPECT_EQ(Text("InfoName"), "Kingmaker");
    EXPECT_EQ(Text("InfoKind"), "Mythic weapon");
    EXPECT_EQ(Text("InfoStat0"), "+11");
    EXPECT_TRUE(Shown("UseButton"));
    EXPECT_FALSE(Shown("TakeOffButton"));
    Tap("UseButton");

    // Worn in slot 4; the sword worn before went to the end of the bag.
    EXPECT_EQ(store.GetString("Equiped_id"), "0;0;0;0;45;0;0;");
    EXPECT_EQ(store.GetString("Inventory_Id"), "1;34;16;");
    EXPECT_EQ(store.GetString("Inventory_Value"), "12;1;1;");
    EXPECT_FALSE(Shown("ItemInfoWindow"));
    EXPECT_EQ(Text("StatText0"), "+11");
    EXPECT_EQ(Text("StatText4"), "+8");
    ASSERT_NE(inv->badges[4], nullptr);
    EXPECT_EQ(inv->badges[4]->id, kKingmaker);

    // The badge offers the take-off only; taking it off puts the sword last in the bag.
    Tap(*inv->badges[4]->object().widget());
    EXPECT_TRUE(Shown("TakeOffButton"));
    EXPECT_FALSE(Shown("UseButton"));
    Tap("TakeOffButton");
    EXPECT_EQ(store.GetString("Equiped_id"), "0;0;0;0;0;0;0;");
    EXPECT_EQ(store.GetString("Inventory_Id"), "1;34;16;45;");
    EXPECT_EQ(inv->badges[4], nullptr);
    EXPECT_EQ(inv->Stat, core::StatTotals{});
    EXPECT_EQ(Text("StatText0"), "0");
}

TEST_F(InventoryWindow, CardsShowCountsByTheStackingRuleAndOnlyWearablesOfferPutOn) {
    store.SetString("Inventory_Id", "1;16;16;");
    store.SetString("Inventory_Value", "1500;3;1;");
    OpenTown();
    ASSERT_EQ(inv->inventoryCards.size(), 3u);
    // A stack shows its count; a sword shows none and reports one, whatever its entry holds.
    EXPECT_EQ(inv->inventoryCards[0]->CardCount->text, "1.5K");
    EXPECT_TRUE(inv->inventoryCards[0]->CardCount->VisibleInTree());
    EXPECT_FALSE(inv->inventoryCards[1]->CardCount->VisibleInTree());
    EXPECT_EQ(inv->inventoryCards[1]->value, 1);
    // Each card is framed by its item's rarity grade.
    EXPECT_EQ(inv->inventoryCards[1]->CardFrame->picture, cat.itemsList.rarityFrame[cat.Item(kShortsword).rarity]);

    Tap(Card(0));  // an ingredient: looked at, never worn
    EXPECT_TRUE(Shown("ItemInfoWindow"));
    EXPECT_FALSE(Shown("UseButton"));
    EXPECT_FALSE(Shown("InfoStats"));
    EXPECT_TRUE(Shown("InfoText"));
    EXPECT_EQ(Text("InfoText"), cat.Item(kOre).itemText);

    // Adding to the stack adds no card; another sword does.
    inv->takeItem(kOre, 3);
    inv->takeItem(kShortsword, 1);
    EXPECT_EQ(store.GetString("Inventory_Id"), "1;16;16;16;");
    EXPECT_EQ(store.GetString("Inventory_Value"), "1503;3;1;1;");
    EXPECT_EQ(inv->HaveMaterials[kOre], 1503);
}

TEST_F(InventoryWindow, TheItemWindowFitsItsItemWithNoEmptyBand) {
    store.SetString("Inventory_Id", "1;34;");
    store.SetString("Inventory_Value", "12;1;");
    store.SetString("Equiped_id", "0;0;0;0;16;0;0;");
    OpenTown();
    const struct {
        const char* item;
        std::function<platform::ui::Widget&()> card;
    } cases[] = {
        {"ore, told in words", [&]() -> platform::ui::Widget& { return Card(0); }},
        {"a sword in the bag, with its put-on button", [&]() -> platform::ui::Widget& { return Card(1); }},
        {"the worn sword, with its take-off button", [&]() -> platform::ui::Widget& { return *inv->badges[4]->object().widget(); }},
        {"ore again after a sword", [&]() -> platform::ui::Widget& { return Card(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Tap(c.card());
        ASSERT_TRUE(Shown("ItemInfoWindow"));
        EXPECT_LT(WidestEmptyBand(*inv->InfoWindow), 60.f);
        Tap("InfoClose");
    }
}

TEST_F(InventoryWindow, TheSecondCardOfATemplateOpensTheSecondItem) {
    store.SetString("Inventory_Id", "130;34;");
    store.SetString("Inventory_Value", "1;1;");
    OpenTown();
    Tap(Card(1));
    EXPECT_EQ(inv->tempId, kRapier);
    EXPECT_EQ(inv->tempType, core::kWeapon);
    Tap("InfoClose");
    EXPECT_FALSE(Shown("ItemInfoWindow"));
    Tap(Card(0));
    EXPECT_EQ(inv->tempId, kTeleportBook);
    EXPECT_EQ(Text("InfoKind"), cat.itemsList.KindText(cat.Item(kTeleportBook)));
}

TEST_F(InventoryWindow, TotalsFollowTheStatDisplayRule) {
    OpenTown();
    const struct {
        int value;
        const char* text;
        size_t colour;
    } cases[] = {{-2, "-2", 0}, {0, "0", 1}, {7, "+7", 2}};
    platform::ui::Widget w;
    for (const auto& c : cases) {
        town::InventoryManager::ShowStat(&w, c.value, cat.itemsList);
        EXPECT_EQ(w.text, c.text);
        EXPECT_EQ(w.color, cat.itemsList.statsColor[c.colour]) << c.value;
    }
    // The hatchet's physical defence of -1 on the hero panel, in the colour of a loss.
    inv->takeItem(17, 1);
    inv->tempId = 17;
    inv->tempType = core::kWeapon;
    inv->putOnItem();
    EXPECT_EQ(Text("StatText1"), "-1");
    EXPECT_EQ(Find("StatText1")->color, cat.itemsList.statsColor[0]);
}

TEST_F(InventoryWindow, ADamagedBagKeepsEveryWellFormedEntry) {
    // Written by hand or damaged: a bad piece is skipped with its count, a lone id is dropped.
    store.SetString("Inventory_Id", "1;x1;16;34;45;");
    store.SetString("Inventory_Value", "5;2;1; 1;");
    store.SetString("Equiped_id", "0;junk;0;0;16;");
    OpenTown();
    EXPECT_EQ(inv->InventoryID, (std::vector<int>{kOre, kShortsword}));
    EXPECT_EQ(inv->InventoryValue, (std::vector<int>{5, 1}));
    EXPECT_EQ(inv->PlayersSlotId, (std::vector<int>{0, 0, 0, 0, kShortsword}));
    inv->SaveInventory();
    EXPECT_EQ(store.GetString("Inventory_Id"), "1;16;");
    EXPECT_EQ(store.GetString("Equiped_id"), "0;0;0;0;16;");
}

// The deal panel: selling from the bag, buying from the gold shop, the count buttons, the prices
// and the not-enough window.
#include <gtest/gtest.h>

#include "TraderFixture.h"
#include "core/GlobalMethods.h"
#include "core/ItemIds.h"
#include <functional>

#include "town/MapShop.h"
#include "town/TownArmy.h"
#include "town/itemInventory.h"

namespace {

using rpgtest::TraderFixture;

// The tenth is rounded down for one piece before multiplying by the count. 3 x 95 gives 9 * 3 =
// 27, where a tenth of the total 285 would give 28. 7 x 9 gives 0, as each piece is worth less
// than one coin. Buying has no such cut: 4 x 35 is 140.
TEST(TraderPrices, SaleIsATenthOfThePricePerPieceInWholeCoins) {
    const struct {
        int count, price, coins;
    } cases[] = {{3, 95, 27}, {1, 9, 0}, {7, 9, 0}, {1, 10, 1}, {4, 1999, 796}, {0, 500, 0}};
    for (const auto& c : cases) EXPECT_EQ(town::SalePrice(c.count, c.price), c.coins) << c.count << " x " << c.price;
    EXPECT_EQ(town::BuyPrice(4, 35), 140);
}

// Most tests here follow one path: write the store, call OpenMap, hand a card to SetUpSale or
// SetUpBuy, change the count, then call saleItems or takeItems and read the result back from the
// store. Item ids are picked from the catalogue by their properties, so the tests don't depend on
// particular ids.
class TraderTest : public TraderFixture {
protected:
    // Sets the flag directly, and the path must exist because the result of Find is dereferenced
    // unchecked.
    void HideWindow(const char* path) { Find(path)->shown = false; }
    int stackable = 0, single = 0;
    void SetUp() override {
        TraderFixture::SetUp();
        // A price of at least 10 makes a tenth at least one coin, so the coin checks after a sale
        // can't pass with a sum of 0.
        stackable = FirstItem([](const core::ItemData& d) { return d.Stackable && d.price >= 10; });
        single = FirstItem([](const core::ItemData& d) { return !d.Stackable && core::IsWearableType(d.Type) && d.price > 0; });
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with id 0.
        ASSERT_NE(stackable, 0);
        ASSERT_NE(single, 0);
    }
    /// The sell card of the bag entry holding `id`.
    town::itemInventory* SellCard(int id) const {
        // With several entries of the same id the first one wins. The tests look the card up anew
        // for each sale instead of keeping the pointer.
        for (auto* c : inv->tradeCards)
            if (c->id == id) return c;
        return nullptr;
    }
};

TEST_F(TraderTest, SellingPartOfAStackLeavesTheRestAndSellingAllRemovesTheCard) {
    // Ids and counts are parallel lists with a semicolon after each entry: the first count belongs
    // to the first id.
    store.SetString("Inventory_Id", std::to_string(stackable) + ";");
    store.SetString("Inventory_Value", "5;");
    store.SetInt("Coins", 0);
    OpenMap();
    const int each = cat.Item(stackable).price / 10;
    ASSERT_NE(SellCard(stackable), nullptr) << "the buyer lists the bag";
    trader->SetUpSale(*SellCard(stackable));
    EXPECT_EQ(trader->Count(), 0) << "a stack starts at 0";
    EXPECT_EQ(Text("TradePrice"), "0");
    EXPECT_FALSE(Find("TradeSell")->interactable) << "nothing to sell at 0";
    EXPECT_FALSE(Find("TradeMinus")->interactable);
    for (int i = 0; i < 3; ++i) trader->Plus();
    EXPECT_TRUE(Find("TradeSell")->interactable);
    trader->saleItems();
    EXPECT_EQ(store.GetInt("Coins"), 3 * each);
    EXPECT_EQ(store.GetString("Inventory_Value"), "2;");
    EXPECT_EQ(trader->remain, 2);

    // The second deal starts from the 2 pieces left of 5, so Max must give 2 and not the old
    // amount.
    trader->SetUpSale(*SellCard(stackable));
    trader->Max();
    EXPECT_EQ(trader->Count(), 2);
    EXPECT_FALSE(Find("TradePlus")->interactable) << "the count never passes what the entry holds";
    // Calling Plus directly goes past the disabled button, so this checks the limit in the count
    // itself.
    trader->Plus();
    EXPECT_EQ(trader->Count(), 2);
    trader->saleItems();
    // Both sales add up: 3 pieces, then 2.
    EXPECT_EQ(store.GetInt("Coins"), 5 * each);
    EXPECT_EQ(store.GetString("Inventory_Id"), "");
    EXPECT_EQ(SellCard(stackable), nullptr);
    EXPECT_TRUE(inv->inventoryCards.empty());
}

TEST_F(TraderTest, MinusStopsAtZeroAndASingleItemSellsOnePiece) {
    store.SetString("Inventory_Id", std::to_string(single) + ";");
    store.SetString("Inventory_Value", "1;");
    OpenMap();
    trader->SetUpSale(*SellCard(single));
    EXPECT_EQ(trader->Count(), 1) << "a single item is sold as one piece";
    EXPECT_FALSE(Shown("TradeCountButtons"));
    // The first call takes the count from 1 to 0, the second would make it -1 without the lower
    // limit.
    trader->Minus();
    trader->Minus();
    EXPECT_EQ(trader->Count(), 0);
    trader->saleItems();
    EXPECT_EQ(store.GetString("Inventory_Id"), std::to_string(single) + ";") << "nothing is sold at 0";
}

TEST_F(TraderTest, BuyingAddsToAHeldStackOrAppendsASingleItem) {
    store.SetString("Inventory_Id", std::to_string(stackable) + ";" + std::to_string(single) + ";");
    store.SetString("Inventory_Value", "2;1;");
    store.SetInt("Coins", 100000);
    OpenMap();
    // A hand-made card stands for the offer, so the test needs no shop row. GoldPrice makes the
    // deal cost coins.
    town::itemInventory card;
    card.GoldPrice = true;
    card.id = stackable;
    card.value = 10;
    trader->SetUpBuy(card);
    for (int i = 0; i < 4; ++i) trader->Plus();
    EXPECT_EQ(Text("TradePrice"), core::GlobalMethods::GetSuffixValue(4.f * cat.Item(stackable).price));
    trader->takeItems();
    // The 4 bought pieces join the 2 held, while the other entry keeps its 1.
    EXPECT_EQ(store.GetString("Inventory_Value"), "6;1;");
    EXPECT_EQ(store.GetInt("Coins"), 100000 - 4 * cat.Item(stackable).price);

    card.id = single;
    card.value = 1;
    trader->SetUpBuy(card);
    EXPECT_EQ(trader->Count(), 1);
    trader->takeItems();
    EXPECT_EQ(store.GetString("Inventory_Id"),
              std::to_string(stackable) + ";" + std::to_string(single) + ";" + std::to_string(single) + ";")
        << "a second one is a new entry";
}

TEST_F(TraderTest, TooFewCoinsOpensTheWindowThatSaysWhyAndChangesNothing) {
    store.SetInt("Coins", 5);
    OpenMap();
    town::itemInventory card;
    card.GoldPrice = true;
    card.id = single;
    card.value = 1;
    trader->SetUpBuy(card);
    Frame();
    EXPECT_EQ(Find("TradePrice")->color, cat.itemsList.StatColor(-1)) << "a price out of reach is shown in colour 0";
    trader->takeItems();
    EXPECT_TRUE(Shown("OopsWindow"));
    EXPECT_TRUE(Shown("OopsCoins"));
    EXPECT_FALSE(Shown("OopsCrystals"));
    EXPECT_NE(Text("OopsWhy").find("you have 5"), std::string::npos) << Text("OopsWhy");
    EXPECT_EQ(store.GetInt("Coins"), 5);
    EXPECT_TRUE(inv->InventoryID.empty());
}

TEST_F(TraderTest, EveryPurchaseOutOfReachSaysWhatItCostsAndSpendsNothing) {
    store.SetInt("Coins", 40);
    store.SetInt("Crystal", 30);
    OpenMap();
    // Read after OpenMap, so whatever opening the map stores is not taken for a purchase.
    const std::string reserve = store.GetString("ReserveId");
    const struct {
        const char* what;
        // As the function returns void, a case may use ASSERT_TRUE. A failure there leaves only
        // the lambda, and the checks in the loop still run.
        std::function<void()> buy;
        std::string why;
    } cases[] = {
        {"a pawn of the barracks", [&] {
             auto* army = scene().FindComponent<town::TownArmy>();
             army->OpenSale(9);  // 60 coins a pawn
             ASSERT_TRUE(army->BuyButton->interactable) << "the button stays live to say why";
             scene().Click(*army->BuyButton);
         }, "It costs 60 coins, you have 40."},
        {"a grade-1 chest", [&] { scene().CallOperation("ChestShop.BuyChest1"); }, "It costs 100 crystals, you have 30."},
        {"a new row at the seller", [&] { scene().FindComponent<town::GoldShop>()->manuallyRefrash(); },
         "It costs 50 crystals, you have 30."},
    };
    for (const auto& c : cases) {
        // Without this, a window left open by the previous case would satisfy the check even if
        // this purchase opened none.
        HideWindow("OopsWindow");
        c.buy();
        EXPECT_TRUE(Shown("OopsWindow")) << c.what;
        EXPECT_EQ(Text("OopsWhy"), c.why) << c.what;
        EXPECT_EQ(store.GetInt("Coins"), 40) << c.what;
        EXPECT_EQ(store.GetInt("Crystal"), 30) << c.what;
    }
    EXPECT_EQ(store.GetString("ReserveId"), reserve) << "no pawn was bought";
}

TEST_F(TraderTest, BuyingAGoldShopOfferEmptiesEveryPlaceOfThatItem) {
    // Field i belongs to cards[i] and 0 means an empty place. The item sits at 1 and 3, with
    // another offer between them at 2 that must survive.
    store.SetString("SaleForGold", "0;" + std::to_string(single) + ";57;" + std::to_string(single) + ";80;0;0;");
    // A spawn time this far ahead keeps the shops from replacing the row set above.
    store.SetInt("NextGoldShopSpawn", 1 << 30);
    store.SetInt("NextCrystShopSpawn", 1 << 30);
    store.SetInt("Coins", 100000);
    OpenMap();
    auto* shop = scene().FindComponent<town::GoldShop>();
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(shop->cards.at(1), nullptr);
    Find("GoldShopWindow")->shown = true;
    Tap(*shop->cards[1]->object().widget(), "the first shop card");
    EXPECT_TRUE(Shown("TradeWindow"));
    EXPECT_EQ(trader->Count(), 1);
    Tap("TradeBuy");
    EXPECT_EQ(store.GetString("SaleForGold"), "0;0;57;0;80;0;0;");
    EXPECT_FALSE(shop->cards[1]->object().widget()->shown);
    EXPECT_FALSE(shop->cards[3]->object().widget()->shown);
    EXPECT_TRUE(shop->cards[2]->object().widget()->shown);
    // Two places are emptied, but the price is paid once.
    EXPECT_EQ(store.GetInt("Coins"), 100000 - cat.Item(single).price);
}

TEST_F(TraderTest, ACrystalCardBuysTheWholeOfferAtTheShopsPrice) {
    const int item = FirstItem([](const core::ItemData& d) { return core::IsWearableType(d.Type) && d.price >= 2500; });
    ASSERT_NE(item, 0);
    store.SetString("SaleForCrystal", "0;" + std::to_string(item) + ";0;0;0;0;0;");
    store.SetInt("NextGoldShopSpawn", 1 << 30);
    store.SetInt("NextCrystShopSpawn", 1 << 30);
    const int price = town::CrystalShopPrice(cat.Item(item).price);
    // One crystal short, to test the exact limit: price - 1 is refused and price is enough.
    store.SetInt("Crystal", price - 1);
    OpenMap();
    auto* shop = scene().FindComponent<town::CrystalShop>();
    trader->SetUpBuy(*shop->cards.at(1));
    Frame();
    EXPECT_EQ(trader->crystal, price);
    EXPECT_EQ(trader->coins, 0);
    EXPECT_EQ(Find("TradePrice")->color, cat.itemsList.StatColor(-1));
    trader->takeItems();
    EXPECT_TRUE(Shown("OopsCrystals"));
    EXPECT_EQ(store.GetInt("Crystal"), price - 1);
    store.SetInt("Crystal", price);
    // No new SetUpBuy is needed: the refused deal stays set up, and the balance is read again at
    // this call.
    trader->takeItems();
    EXPECT_EQ(store.GetInt("Crystal"), 0);
    EXPECT_EQ(store.GetString("SaleForCrystal"), "0;0;0;0;0;0;0;");
    EXPECT_EQ(store.GetString("Inventory_Id"), std::to_string(item) + ";");
}

}  // namespace

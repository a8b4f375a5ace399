// The map's rotating shops, the shuffles and the two wandering traders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "TraderFixture.h"
#include "core/WanderingTrade.h"
#include "dialogs/DialogsManager.h"
#include "core/GlobalMethods.h"
#include "core/ItemIds.h"
#include "platform/Random.h"
#include "town/MapShop.h"
#include "town/MapShopTraders.h"
#include "town/itemInventory.h"

namespace {

using rpgtest::TraderFixture;

TEST(ShopRules, StockTextRarityAndCrystalPrice) {
    // The stock is text with one number and a semicolon per place, where 0 marks an empty place. A
    // damaged piece must still take up its place: if it were dropped, the 57 after it would move
    // to another card.
    EXPECT_EQ(town::WriteShopText({0, 0, 57, 80}), "0;0;57;80;");
    EXPECT_EQ(town::ReadShopText("0;0;57;80;"), (std::vector<int>{0, 0, 57, 80}));
    EXPECT_EQ(town::ReadShopText("0;x;57;"), (std::vector<int>{0, 0, 57})) << "a damaged piece is an empty place";
    EXPECT_EQ(town::CrystalShopPrice(2500), 20);
    EXPECT_EQ(town::CrystalShopPrice(120), 0);
    // The rolls sit on both sides of the band edges. Gold steps up at 35/36, 75/76, 95/96 and
    // 99/100, crystal at 10/11, 70/71 and 95/96, so moving one of these edges by a single point
    // fails a row.
    const struct {
        int r, gold, crystal;
    } rolls[] = {{0, 1, 1}, {10, 1, 1}, {11, 1, 2}, {35, 1, 3}, {36, 2, 3}, {70, 2, 3}, {71, 2, 4},
                 {75, 2, 4}, {76, 3, 4}, {95, 3, 4}, {96, 4, 5}, {99, 4, 5}, {100, 5, 5}};
    for (const auto& c : rolls) {
        EXPECT_EQ(town::ShopRarity(c.r, false), c.gold) << "gold roll " << c.r;
        EXPECT_EQ(town::ShopRarity(c.r, true), c.crystal) << "crystal roll " << c.r;
    }
}

TEST(ShopRules, ShufflesKeepTheElementsAndMixKeepsTheFirst) {
    // A fixed seed gives the same 400 shuffles on every run, so the check on first elements below
    // cannot fail by chance.
    platform::Random::Seed(3);
    std::map<int, int> firstSeen;
    for (int run = 0; run < 400; ++run) {
        std::vector<int> a{9, 1, 2, 3, 4};
        town::Mix(a);
        EXPECT_EQ(a[0], 9);
        std::vector<int> b{0, 1, 2, 3, 4};
        town::Mix_Start_zero(b);
        // A copy is sorted to show that nothing was lost or doubled; b itself keeps its shuffled
        // order, because b[0] is counted next.
        std::vector<int> sorted = b;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));
        ++firstSeen[b[0]];
    }
    // The map is keyed by the value seen in front, so five keys mean that 0 left the first place
    // in some runs, unlike the 9 that Mix holds there.
    EXPECT_EQ(firstSeen.size(), 5u) << "every element can come first";
    // An empty list has no first element to keep, so the shuffle must return it untouched.
    std::vector<int> empty;
    EXPECT_TRUE(town::Mix(empty).empty());
}

class ShopTest : public TraderFixture {};

TEST_F(ShopTest, ANewStoreSavesEmptyShopsAndTheFirstFrameFillsThem) {
    OpenMap();
    auto* gold = scene().FindComponent<town::GoldShop>();
    auto* cryst = scene().FindComponent<town::CrystalShop>();
    ASSERT_NE(gold, nullptr);
    ASSERT_NE(cryst, nullptr);
    const std::vector<int> stock = town::ReadShopText(store.GetString("SaleForGold"));
    // Place 0 stays 0 and the goods start at place 1, which is why the loops over stock and cards
    // begin there.
    ASSERT_EQ(stock.size(), 7u);
    EXPECT_EQ(stock[0], 0);
    EXPECT_GT(store.GetInt("NextGoldShopSpawn"), Now());
    EXPECT_GT(store.GetInt("NextCrystShopSpawn"), Now());
    for (size_t i = 1; i < stock.size(); ++i) {
        // A filled shop may still have empty places. They are skipped because 0 has no goods to
        // check and may occur several times, which would break the uniqueness check.
        if (stock[i] == 0) continue;
        EXPECT_TRUE(core::IsWearableType(cat.Item(stock[i]).Type));
        EXPECT_EQ(std::count(stock.begin(), stock.end(), stock[i]), 1) << "no item twice in one row";
        EXPECT_EQ(gold->cards[i]->price, cat.Item(stock[i]).price);
    }
    const std::vector<int> cs = town::ReadShopText(store.GetString("SaleForCrystal"));
    for (size_t i = 1; i < cs.size(); ++i) {
        if (cs[i]) {
            // The crystal shop keeps only item numbers in its stock; the price on the card is
            // worked out from the item's gold price.
            EXPECT_EQ(cryst->cards[i]->price, town::CrystalShopPrice(cat.Item(cs[i]).price));
        }
    }
    EXPECT_NE(Text("NextTimeGoldShop").find("Before update "), std::string::npos);
}

TEST_F(ShopTest, AStoredStockShowsItsItemsAndHidesItsEmptyPlaces) {
    store.SetString("SaleForGold", "0;0;57;80;");
    // Both due times lie far ahead of the clock and are set before the map opens; otherwise the
    // first frames would replace the stored stock with a drawn one.
    store.SetInt("NextGoldShopSpawn", 1 << 30);
    store.SetInt("NextCrystShopSpawn", 1 << 30);
    OpenMap();
    auto* gold = scene().FindComponent<town::GoldShop>();
    EXPECT_FALSE(gold->cards[1]->object().widget()->shown);
    EXPECT_TRUE(gold->cards[2]->object().widget()->shown);
    EXPECT_EQ(gold->cards[2]->id, 57);
    EXPECT_EQ(gold->cards[3]->id, 80);
    EXPECT_FALSE(gold->cards[4]->object().widget()->shown) << "places past the stored text are empty";
    EXPECT_EQ(gold->cards[2]->CardPrice->text, core::GlobalMethods::GetSuffixValue(static_cast<float>(cat.Item(57).price)));
}

TEST_F(ShopTest, APaidRefreshNeedsFiftyCrystals) {
    store.SetString("SaleForGold", "0;0;0;0;0;0;0;");
    store.SetInt("NextGoldShopSpawn", 1 << 30);
    store.SetInt("NextCrystShopSpawn", 1 << 30);
    // One crystal short of the price: the refusal must leave both the stock and the due time as
    // they were. With exactly 50 the refresh goes through and leaves 0.
    store.SetInt("Crystal", 49);
    OpenMap();
    auto* gold = scene().FindComponent<town::GoldShop>();
    gold->manuallyRefrash();
    EXPECT_TRUE(Shown("OopsCrystals"));
    EXPECT_EQ(store.GetString("SaleForGold"), "0;0;0;0;0;0;0;");
    EXPECT_EQ(store.GetInt("NextGoldShopSpawn"), 1 << 30);
    store.SetInt("Crystal", 50);
    gold->manuallyRefrash();
    EXPECT_EQ(store.GetInt("Crystal"), 0);
    EXPECT_NE(store.GetString("SaleForGold"), "0;0;0;0;0;0;0;");
    // A paid refresh also restarts the wait, counted from now, instead of keeping the old due
    // time.
    EXPECT_EQ(store.GetInt("NextGoldShopSpawn"), gold->SpawnTime + Now());
}

class TradersTest : public TraderFixture {
protected:
    town::WanderingTraders* npc = nullptr;
    dialogs::DialogsManager* box = nullptr;
    // Returns nothing because ASSERT_NE needs a void function. The components are looked up after
    // OpenMap since they belong to the scene it loads.
    void Open() {
        OpenMap();
        npc = scene().FindComponent<town::WanderingTraders>();
        box = scene().FindComponent<dialogs::DialogsManager>();
        ASSERT_NE(npc, nullptr);
        ASSERT_NE(box, nullptr);
    }
    /// Types the dialog box's phrase out and goes on until its last phrase is shown.
    void ReadToTheEnd() {
        // Both loops are bounded, so a box that never finishes typing or never reaches its last
        // phrase ends in a failed check in the test rather than a hang. Typing runs out before the
        // phrase is tested, so the last one is complete on return.
        for (int guard = 0; guard < 20; ++guard) {
            for (int i = 0; i < 2000 && box->typing; ++i) Frame();
            if (box->LastPhrase()) return;
            box->nextPhrase();
        }
    }
};

TEST_F(TradersTest, TheMerchantsPriceRisesTo6000AndItsStacksTo100) {
    // The price is 1000 plus 500 for each earlier purchase, held at 6000 from the tenth on: 1000 +
    // 10 * 500 = 6000, and n = 11 gives 6000 again.
    const int expected[] = {1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000, 6000};
    for (int n = 0; n < 12; ++n) EXPECT_EQ(core::MerchantPrice(n), expected[n]) << n;
    Open();
    store.SetInt("Coins", 1000000);
    int paid = 0;
    for (int n = 0; n < 11; ++n) {
        // Each purchase starts the cooldown, so it is cleared before the next one; otherwise the
        // merchant would refuse and nothing would be paid.
        store.SetInt("Npc2Cd", 0);
        const int before = store.GetInt("Coins");
        platform::Random::Force({20});  // draw 5: odds and ends, which stack
        npc->Npc2_purchase();
        paid = before - store.GetInt("Coins");
        EXPECT_EQ(paid, expected[n]) << "purchase " << n + 1;
        ASSERT_NE(npc->Npc2_ItemId, 0);
        if (cat.Item(npc->Npc2_ItemId).Stackable) {
            // Stacks grow by 10 with each purchase: 10 for the first, 100 for the tenth, and still
            // 100 for the eleventh.
            EXPECT_EQ(npc->Npc2_ItemValue, 10 * std::min(n + 1, 10)) << "purchase " << n + 1;
        }
    }
    // Eleven purchases were made, but the stored counter stops at 10, the value at which the price
    // reaches its ceiling.
    EXPECT_EQ(store.GetInt("Npc2Purchases"), 10);
    EXPECT_EQ(store.GetInt("Npc2Cd"), npc->Npc2_cd + Now());
    EXPECT_EQ(box->NumDialog, 30);
}

TEST_F(TradersTest, TheMerchantsTalkOffersTheSackAndItsPrizeShowsOnTheSecondPhrase) {
    Open();
    store.SetInt("Coins", 5000);
    // Two earlier purchases make the price 1000 + 2 * 500 = 2000, shown as 2K, so 5000 coins drop
    // to 3000 after the sale.
    store.SetInt("Npc2Purchases", 2);
    scene().Click(*Find("Npc2AnimButton"));
    EXPECT_EQ(box->NumDialog, 22);
    ReadToTheEnd();
    ASSERT_TRUE(Shown("Npc2Btn"));
    EXPECT_EQ(Text("Npc2_GoldText"), "2K");
    // The gambler's streak stands at 2: the merchant's purchase still draws its prize.
    npc->Npc1_stage = 2;
    platform::Random::Force({0});  // the rarest draw
    scene().Click(*Find("Npc2Btn"));
    EXPECT_TRUE(npc->Npc2_ItemId == core::ItemIds::kRarestPrizeA || npc->Npc2_ItemId == core::ItemIds::kRarestPrizeB);
    EXPECT_EQ(box->NumDialog, 25);
    EXPECT_EQ(store.GetInt("Coins"), 3000);
    EXPECT_NE(store.GetString("Inventory_Id").find(std::to_string(npc->Npc2_ItemId)), std::string::npos);
    // The phrase is typed out first, so that nextPhrase moves on to the second one, where the icon
    // appears.
    for (int i = 0; i < 2000 && box->typing; ++i) Frame();
    EXPECT_FALSE(Shown("Npc2_itemIco")) << "the prize waits for the second phrase";
    box->nextPhrase();
    EXPECT_TRUE(Shown("Npc2_itemIco"));
    EXPECT_EQ(Find("Npc2_itemIco")->picture, cat.Item(npc->Npc2_ItemId).icon);
    EXPECT_FALSE(Shown("Npc2_itemValue")) << "a single piece shows no count";
    // A stack shows its count beside the icon.
    store.SetInt("Npc2Cd", 0);
    platform::Random::Force({20});
    npc->Npc2_purchase();
    ASSERT_GT(npc->Npc2_ItemValue, 1);
    for (int i = 0; i < 2000 && box->typing; ++i) Frame();
    box->nextPhrase();
    EXPECT_TRUE(Shown("Npc2_itemValue"));
    EXPECT_EQ(Text("Npc2_itemValue"), core::GlobalMethods::GetSuffixValue(static_cast<float>(npc->Npc2_ItemValue)));
}

TEST_F(TradersTest, TheMerchantRefusesDuringItsCooldownAndWithALightPurse) {
    Open();
    // One coin less than the first price of 1000, with no cooldown running, so the empty purse
    // alone leads to dialog 23.
    store.SetInt("Coins", 999);
    npc->Npc2_purchase();
    EXPECT_EQ(box->NumDialog, 23);
    EXPECT_EQ(store.GetInt("Coins"), 999);
    store.SetInt("Coins", 5000);
    core::GameTimer::Current()->Paused = true;  // the clock stands while the phrase is typed
    store.SetInt("Npc2Cd", Now() + 90);
    scene().Click(*Find("Npc2AnimButton"));
    EXPECT_EQ(box->NumDialog, 24);
    ReadToTheEnd();
    EXPECT_NE(Text("MainDialog").find(core::GlobalMethods::FormatTime(90)), std::string::npos);
    EXPECT_FALSE(Shown("Npc2Btn"));
    // Called directly, since the button is hidden: the purchase itself must check the cooldown, as
    // 5000 coins would cover the price.
    npc->Npc2_purchase();
    EXPECT_EQ(store.GetInt("Coins"), 5000) << "no sale during the cooldown";
}

TEST_F(TradersTest, ThreeWinsThenALossAtStreakThree) {
    Open();
    store.SetInt("Coins", 1000);
    scene().Click(*Find("Npc1AnimButton"));
    EXPECT_EQ(box->NumDialog, 16);
    ReadToTheEnd();
    ASSERT_TRUE(Shown("Npc1Btn"));
    EXPECT_EQ(Text("Npc1_GoldText"), core::GlobalMethods::GetSuffixValue(1000));
    // Each win adds the current stake, which grows by 500: 1000 + 1000 = 2000, then + 1500 = 3500,
    // then + 2000 = 5500. The loss at streak 3 takes 2500 and leaves 3000.
    const int afterWin[] = {2000, 3500, 5500};
    for (int k = 0; k < 3; ++k) {
        platform::Random::Force({0});
        scene().Click(*Find("Npc1Btn"));
        EXPECT_EQ(box->NumDialog, 18);
        EXPECT_EQ(store.GetInt("Coins"), afterWin[k]) << "win " << k + 1;
        EXPECT_EQ(npc->Npc1_stage, k + 1);
        // The talk has to be read through after each win, because the test expects the button for
        // the next, higher stake at its last phrase.
        ReadToTheEnd();
        ASSERT_TRUE(Shown("Npc1Btn"));
        EXPECT_EQ(Text("Npc1_GoldText"), core::GlobalMethods::GetSuffixValue(static_cast<float>(core::GamblerStake(k + 1))));
    }
    platform::Random::Force({6});  // above the 5 that wins at streak 3
    scene().Click(*Find("Npc1Btn"));
    EXPECT_EQ(box->NumDialog, 19);
    EXPECT_EQ(store.GetInt("Coins"), 3000);
    EXPECT_EQ(npc->Npc1_stage, 0);
    EXPECT_EQ(store.GetInt("Npc1Cd"), npc->Npc1_cd + Now());
    // The roll is called without the button, so it has to refuse by itself: dialog 20 comes up and
    // the coins stay at 3000.
    npc->Roll_npc1();
    EXPECT_EQ(store.GetInt("Coins"), 3000) << "no stake during the cooldown";
    EXPECT_EQ(box->NumDialog, 20);
}

TEST_F(TradersTest, TheFifthWinPaysAndClosingATalkEndsAStreak) {
    Open();
    store.SetInt("Coins", 7000);
    // The streak is set by hand to four wins, so a single winning draw is the fifth. It adds 7000
    // coins, ends the streak and starts the cooldown.
    npc->Npc1_stage = 4;
    platform::Random::Force({2});
    npc->Roll_npc1();
    EXPECT_EQ(box->NumDialog, 21);
    EXPECT_EQ(store.GetInt("Coins"), 14000);
    EXPECT_EQ(npc->Npc1_stage, 0);
    EXPECT_GT(store.GetInt("Npc1Cd"), Now());
    // A streak is over as soon as the player closes any talk.
    npc->Npc1_stage = 3;
    // No roll is made here, so the reset from 3 to 0 can come only from the dialog box, not from
    // the gambler's own win or loss handling.
    box->StartDialog(19);
    box->closeDialog();
    EXPECT_EQ(npc->Npc1_stage, 0);
}

}  // namespace

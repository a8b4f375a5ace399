// Chests: what each grade gives, the opening window, the map's chests and the chest shop.
#include <gtest/gtest.h>

#include "TraderFixture.h"
#include "core/GlobalMethods.h"
#include "core/ItemIds.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "platform/Body.h"
#include "platform/Random.h"
#include "platform/ui/Widget.h"
#include "town/Chests.h"

namespace {

using rpgtest::TraderFixture;

// Checks chests from the bare roll up to the windows of the map scene. The first test draws many
// rolls without a scene and holds them against each grade's ranges; the others open the map and
// work through ChestsReward, which rolls a chest, puts its contents in the store and the bag at
// once, and only then reveals them over time. Map chests, bought chests and the guide chest all
// end in that same window. Tests that look at the reveal must advance time or skip the show first.
TEST(ChestRolls, EachGradeStaysInItsRangesAndGivesItsItemAtItsChance) {
    const auto& cat = core::Catalogues::Get();
    // A fixed seed makes the draws the same on every run, so the checks on ranges and shares below
    // do not fail by chance now and then.
    platform::Random::Seed(11);
    constexpr int kRuns = 4000;
    for (int g = 1; g <= 5; ++g) {
        ASSERT_FALSE(town::ItemsOfGrade(g, cat).empty()) << "grade " << g << " needs gear for its chests";
        // Gold runs from 60 to 80 times the grade, so grade 3 gives 180 to 240. Grade 5 leaves the
        // formula, which would give 300 to 400, and uses 700 to 1000.
        const int lowGold = g == 5 ? 700 : 60 * g, highGold = g == 5 ? 1000 : 80 * g;
        // The minimum starts far above and the maximum below any amount a chest gives, so the
        // first roll replaces both.
        int items = 0, minGold = 1 << 30, maxGold = 0;
        for (int i = 0; i < kRuns; ++i) {
            const town::ChestRoll r = town::RollChest(g, cat);
            minGold = std::min(minGold, r.gold);
            maxGold = std::max(maxGold, r.gold);
            ASSERT_TRUE(core::ItemIds::IsIngredient(r.IngrId));
            // The count of ingredients grows with the grade: grade 3 gives between 6 and 12.
            ASSERT_GE(r.IngrValue, 2 * g);
            ASSERT_LE(r.IngrValue, 4 * g);
            // Runes have one id per grade, 11 for grade 1 up to 15 for grade 5.
            ASSERT_EQ(r.RuneId, 10 + g);
            ASSERT_TRUE(r.RuneValue == 1 || r.RuneValue == 2);
            // An itemId of 0 means the chest held no item, so there is no grade or type to check.
            if (r.itemId) {
                ++items;
                ASSERT_EQ(cat.Item(r.itemId).rarity, g);
                ASSERT_TRUE(core::IsWearableType(cat.Item(r.itemId).Type));
            }
        }
        EXPECT_GE(minGold, lowGold);
        EXPECT_LE(maxGold, highGold);
        // The lowest and highest draws must come within a tenth of the range of its ends. For
        // grade 3 that tenth is 6, so the minimum must lie below 186 and the maximum above 234.
        EXPECT_LT(minGold, lowGold + (highGold - lowGold) / 10) << "the whole range is drawn";
        EXPECT_GT(maxGold, highGold - (highGold - lowGold) / 10);
        const double share = 100.0 * items / kRuns;
        // The tolerance is in percentage points. With 4000 rolls the standard deviation of a share
        // is at most about 0.8, so 2.5 leaves room for about three of them.
        EXPECT_NEAR(share, town::ChestItemChance(g), 2.5) << "grade " << g;
    }
    // Grades just outside 1 to 5 have no chance of an item at all.
    EXPECT_EQ(town::ChestItemChance(0), 0);
    EXPECT_EQ(town::ChestItemChance(6), 0);
}

class ChestTest : public TraderFixture {
protected:
    town::ChestsReward* reward = nullptr;
    void Open() {
        OpenMap();
        reward = scene().FindComponent<town::ChestsReward>();
        ASSERT_NE(reward, nullptr);
    }
    // Find gives a negative position for an item not in the bag, which counts as none held;
    // otherwise the position leads to its count in InventoryValue.
    int Held(int id) const {
        const int k = inv->Find(id);
        return k < 0 ? 0 : inv->InventoryValue[static_cast<size_t>(k)];
    }
};

TEST_F(ChestTest, OpeningGivesTheRollAndShowsItOnePlaceAfterTheOther) {
    // Starting from no coins lets the balance be compared with the rolled gold directly.
    store.SetInt("Coins", 0);
    Open();
    reward->OpenChest(3);
    const town::ChestRoll r = reward->last;
    EXPECT_EQ(store.GetInt("Coins"), r.gold) << "the contents are given at once";
    EXPECT_EQ(Held(r.IngrId), r.IngrValue);
    // Item 13 is the rune of grade 3, by the rule of 10 plus the grade.
    EXPECT_EQ(Held(13), r.RuneValue);
    EXPECT_EQ(store.GetInt("LogOpenFullChests"), 1);
    EXPECT_TRUE(Shown("ChestWindow"));
    EXPECT_FALSE(Shown("RewardPlace0")) << "the lid is still on";
    EXPECT_TRUE(Shown("ChestLid"));
    // At 0.8 seconds the lid is off and the first place is out, but the second has still to wait,
    // which fixes the order of the show.
    Advance(0.8f);
    EXPECT_FALSE(Shown("ChestLid"));
    EXPECT_TRUE(Shown("RewardPlace0"));
    EXPECT_FALSE(Shown("RewardPlace1")) << "one after the other";
    EXPECT_FALSE(Shown("ChestCloseButton"));
    // By 2.3 seconds in all the show is over, and only now can the window be closed.
    Advance(1.5f);
    EXPECT_TRUE(Shown("RewardPlace2"));
    EXPECT_EQ(Shown("RewardPlace3"), r.itemId != 0) << "the item place only when the item is won";
    EXPECT_TRUE(Shown("ChestCloseButton"));
    Tap("ChestCloseButton");
    EXPECT_FALSE(Shown("ChestWindow"));
}

TEST_F(ChestTest, TheCardsAChestGivesStandSpacedInTheMiddleOfItsCard) {
    Open();
    reward->OpenChest(3);
    reward->SkipShow();
    const platform::ui::Widget* card = Find("ChestCard");
    const platform::ui::Widget* row = Find("RewardRow");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(row, nullptr);
    ASSERT_GT(row->spacing, 0.f) << "the row says how far apart its cards stand";
    // Places by what they hold: coins, ingredient, runes, item (the guide chest gives the item alone).
    const std::vector<std::vector<size_t>> cases = {{3}, {0, 3}, {0, 1, 2}, {0, 1, 2, 3}};
    for (const auto& places : cases) {
        std::vector<platform::ui::Widget*> cards;
        for (size_t k : places) cards.push_back(reward->RewardPlace[k]);
        town::CentreRewardCards(cards);
        // The rectangles are stale until the canvas is laid out again, so this has to come between
        // placing the cards and measuring them.
        platform::ui::Canvas::Layout(scene().ui());
        const float middle = card->rect.Centre().x;
        for (size_t i = 0; i < cards.size(); ++i) {
            const platform::ui::Rect& r = cards[i]->rect;
            SCOPED_TRACE(std::to_string(cards.size()) + " cards, card " + std::to_string(i));
            // Each card is paired with its mirror: the first must lie as far left of the middle as
            // the last lies right. With an odd number the central card is its own partner and so
            // must stand on the middle.
            EXPECT_NEAR(r.Centre().x - middle, middle - cards[cards.size() - 1 - i]->rect.Centre().x, 0.5f);
            EXPECT_GE(r.x, card->rect.x);
            EXPECT_LE(r.x + r.w, card->rect.x + card->rect.w);
            if (i > 0) {
                // The gap is measured from the right edge of the previous card to the left edge of
                // this one, so it holds whatever the cards' widths.
                EXPECT_NEAR(r.x - (cards[i - 1]->rect.x + cards[i - 1]->rect.w), row->spacing, 0.5f);
            }
        }
    }
}

TEST_F(ChestTest, AMapChestStaysHiddenUntilItsSecondAcrossARestart) {
    Open();
    auto* map = scene().FindComponent<map::OnMapManager>();
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(map->Chests.empty());
    map::ChestOnMap* chest = nullptr;
    for (auto* c : map->Chests)
        if (!c->GuideChest && !chest && c->object().activeInHierarchy()) chest = c;  // one in the hero's zone
    ASSERT_NE(chest, nullptr);
    // The position in the list is kept because the map is opened again below, and the chest must
    // then be found among the new map's objects.
    const size_t index = static_cast<size_t>(std::find(map->Chests.begin(), map->Chests.end(), chest) - map->Chests.begin());
    chest->OpenChest();
    map->SaveChests();
    EXPECT_TRUE(chest->isOpen);
    const int back = chest->NextSpawnTime;
    // The return is stored as a point in time, not as seconds left, so it stays valid while the
    // game is closed.
    EXPECT_EQ(back, map->ChestsSpawnTime + Now());
    EXPECT_TRUE(Shown("ChestWindow"));
    store.Save();

    OpenMap();  // the game comes back before the chest does
    map = scene().FindComponent<map::OnMapManager>();
    // If the time had already passed, the checks for a chest still away would mean nothing.
    ASSERT_LT(Now(), back);
    EXPECT_TRUE(map->Chests.at(index)->isOpen);
    EXPECT_EQ(map->Chests.at(index)->NextSpawnTime, back);
    auto* clock = core::GameTimer::Current();
    clock->CurTime = back - 1;
    Frame();
    EXPECT_TRUE(map->Chests.at(index)->isOpen) << "still away a second before";
    // The comparison includes the second itself: the chest is away at back - 1 and there at back.
    clock->CurTime = back;
    Frame();
    EXPECT_FALSE(map->Chests.at(index)->isOpen) << "back on its second";
}

TEST_F(ChestTest, AChestComingBackUnderTheHeroOffersItselfAgain) {
    Open();
    auto* map = scene().FindComponent<map::OnMapManager>();
    map::ChestOnMap* chest = nullptr;
    for (auto* c : map->Chests)
        if (!c->GuideChest && !chest && c->object().activeInHierarchy()) chest = c;
    ASSERT_NE(chest, nullptr);
    platform::Object* hero = scene().Find("Hero");
    ASSERT_NE(hero, nullptr);
    hero->GetComponent<platform::Body>()->Teleport(chest->object().position());
    Advance(1.5f);  // the map hands the hero his contacts a moment after it opens
    ASSERT_TRUE(Shown("ChestMessageAnim")) << "a hero set down on a chest is at it";
    scene().CallOperation("PlayerControllerMap.OpenChest");
    ASSERT_TRUE(chest->isOpen);
    // The close button appears only at the end of the show, so the reveal is given time to finish
    // before the tap.
    Advance(2.5f);
    Tap("ChestCloseButton");
    Advance(1.f);
    EXPECT_FALSE(Shown("ChestMessageAnim"));
    // The hero waits on the spot until the chest is back: it offers itself again.
    core::GameTimer::Current()->CurTime = chest->NextSpawnTime;
    Advance(0.5f);
    EXPECT_FALSE(chest->isOpen);
    // The hero has not been moved since he opened the chest, so the offer has to come from the
    // chest's return and not from a new arrival.
    EXPECT_TRUE(Shown("ChestMessageAnim"));
}

TEST_F(ChestTest, BuyingAGradeTwoChestWithExactlyItsPrice) {
    Open();
    auto* shop = scene().FindComponent<town::ChestShop>();
    ASSERT_NE(shop, nullptr);
    // One crystal too few must be refused with the notice, and neither the window nor the count of
    // bought chests may change.
    store.SetInt("Crystal", shop->Price(2) - 1);
    shop->BuyChest(2);
    EXPECT_TRUE(Shown("OopsCrystals"));
    EXPECT_FALSE(Shown("ChestWindow"));
    EXPECT_EQ(store.GetInt("LogBytFullChests"), 0);
    store.SetInt("Crystal", shop->Price(2));
    shop->BuyChest(2);
    EXPECT_EQ(store.GetInt("Crystal"), 0);
    EXPECT_EQ(store.GetInt("LogOpenFullChests"), 1);
    // A bought chest is counted twice over, once as opened and once as bought.
    EXPECT_EQ(store.GetInt("LogBytFullChests"), 1);
    EXPECT_TRUE(Shown("ChestWindow"));
    EXPECT_EQ(reward->last.RuneId, 12);
    EXPECT_EQ(Text("ChestPrice2"), core::GlobalMethods::GetSuffixValue(static_cast<float>(shop->Price(2))));
    shop->WhatInChest(4);
    EXPECT_TRUE(Shown("ChestInfo4"));
    EXPECT_FALSE(Shown("ChestInfo2"));
}

TEST_F(ChestTest, TheGuideChestGivesTheTrainingWeaponAndCountsNoChest) {
    // The stage is set before the map opens, so that the guide chest is there to be found active.
    store.SetInt("Training", 3);  // the course has reached its chest
    Open();
    map::ChestOnMap* guide = nullptr;
    for (auto* c : scene().FindComponent<map::OnMapManager>()->Chests)
        if (c->GuideChest) guide = c;
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(guide->object().activeInHierarchy());
    reward->OpenChest(town::kGuideChest);
    // Opening the guide chest moves the course on from 3 to 4, which is also what takes the chest
    // off the map at the end of this test.
    EXPECT_EQ(store.GetInt("Training"), 4);
    EXPECT_EQ(Held(core::ItemIds::kTrainingWeapon), 1);
    EXPECT_EQ(store.GetInt("LogOpenFullChests"), 0);
    EXPECT_EQ(store.GetInt("Coins"), 0);
    EXPECT_EQ(Text("ChestTitle"), "Guide's chest") << "grade-4 pictures, but not an epic chest's name";
    Advance(2.5f);
    EXPECT_FALSE(Shown("RewardPlace0"));
    EXPECT_TRUE(Shown("RewardPlace3"));
    platform::ui::Canvas::Layout(scene().ui());
    // Only the item's place is used, so it must stand in the middle of the card instead of in its
    // spot within a full row.
    EXPECT_NEAR(Find("RewardPlace3")->rect.Centre().x, Find("ChestCard")->rect.Centre().x, 0.5f) << "alone in the middle";
    // Past the course's chest step the guide chest is gone from the map, so it gives once.
    EXPECT_FALSE(guide->object().activeInHierarchy());
}

}  // namespace

/*
 * Runs the gambler's and the merchant's deals on the map. Both go the same way: the cooldown and
 * the coins are checked, a refusal returns before anything is paid, and otherwise the price is
 * taken, a number from 0 to 100 is rolled and a dialog tells the outcome. Coins, cooldowns and the
 * merchant's purchase count are kept in the save store, while the winning streak and the last
 * prize are fields the dialog box can read. Prizes are handed over through the scene's
 * InventoryManager.
 */
#include "town/MapShopTraders.h"

#include <algorithm>
#include <cmath>

#include "core/Catalogues.h"
#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/ItemIds.h"
#include "core/SaveStore.h"
#include "platform/Audio.h"
#include "platform/Config.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "town/InventoryManager.h"
#include "town/MapShop.h"

namespace town {

RPG_REGISTER_COMPONENT(WanderingTraders)

using core::GlobalMethods;

namespace {

core::SaveStore& Store() { return core::SaveStore::Instance(); }
const core::Catalogues& Cat() { return core::Catalogues::Get(); }

int Now() { return core::GameTimer::NowSeconds(); }

/// The traders' refusals, as the dialog box tells them.
constexpr int kGamblerPoor = 17, kGamblerWaiting = 20, kMerchantPoor = 23, kMerchantWaiting = 24;

}  // namespace

void WanderingTraders::ReadConfig(const platform::Config& c) {
    c.Read("Npc1_cd", Npc1_cd);
    c.Read("Npc2_cd", Npc2_cd);
}

void WanderingTraders::Awake() {
    RegisterOperation("Roll_npc1", [this] { Roll_npc1(); });
    RegisterOperation("Npc2_purchase", [this] { Npc2_purchase(); });
    RegisterOperation("EndStreak", [this] { EndStreak(); });
}

// The first bound not below r decides: 0 gives draw 0 and dialog 25, 7 gives draw 3 and dialog 28,
// and anything above 14 keeps the preset draw 5 with dialog 30.
void WanderingTraders::MerchantDraw(int r, int& draw, int& dialog) {
    static constexpr int kUpTo[5] = {0, 2, 5, 9, 14};
    draw = 5;
    for (int d = 0; d < 5; ++d)
        if (r <= kUpTo[d]) {
            draw = d;
            break;
        }
    dialog = 25 + draw;
}

std::vector<int> WanderingTraders::DrawCandidates(int draw) {
    const auto& items = Cat().itemsList.item;
    std::vector<int> ids;
    // Id 0 means no item, so the search starts at 1.
    for (size_t k = 1; k < items.size(); ++k) {
        const auto& it = items[k];
        const int id = static_cast<int>(k);
        const bool rarest = id == core::ItemIds::kRarestPrizeA || id == core::ItemIds::kRarestPrizeB;
        bool take = false;
        switch (draw) {
            case 0: take = rarest; break;
            // The two rarest prizes are matched by id in draw 0 and kept out of this draw,
            // whatever their own grade is.
            case 1: take = !rarest && it.rarity == 5 && core::IsWearableType(it.Type); break;
            // The higher the draw, the lower the grade: draws 2, 3 and 4 take rarity 4, 3 and 2.
            case 2: case 3: case 4: take = it.rarity == 6 - draw && core::IsWearableType(it.Type); break;
            case 5: take = it.rarity == 0; break;
            default: break;
        }
        if (take) ids.push_back(id);
    }
    return ids;
}

void WanderingTraders::Say(int dialog) {
    lastDialog = dialog;
    scene().CallOperation("DialogsManager.OpenDialog", static_cast<float>(dialog));
}

void WanderingTraders::Roll_npc1() {
    const int stake = core::GamblerStake(Npc1_stage);
    // The dialog box only offers a stake the player can pay, outside the cooldown; a stray press
    // (a box left open from before) changes nothing and tells why.
    if (Store().GetInt("Npc1Cd") > Now() || Store().GetInt("Coins") < stake || stake <= 0) {
        // The cooldown is tested first, so a player who is both early and short of coins is told
        // to wait.
        lastDialog = Store().GetInt("Npc1Cd") > Now() ? kGamblerWaiting : kGamblerPoor;
        scene().CallOperation("DialogsManager.StartDialog_Npc1");
        return;
    }
    const int r = platform::Random::RangeInclusive(0, 100);
    // The stake leaves before the result is known and a win pays it back twice: 1000 coins with a
    // stake of 100 go to 900, then to 1100.
    GlobalMethods::LoseGold(stake);
    auto& s = Store();
    // The highest winning roll for each streak from 0 to 3. Zero counts as a roll, so the first
    // step wins on 51 of the 101 numbers.
    static constexpr int kWinUpTo[4] = {50, 25, 12, 5};
    if (Npc1_stage < 4) {
        if (r <= kWinUpTo[Npc1_stage]) {
            s.SetInt("Coins", s.GetInt("Coins") + 2 * stake);
            ++Npc1_stage;
            platform::PlaySound("coins");
            s.Save();
            Say(18);
            // A win below streak 4 returns here, before the reset and the cooldown, so the next
            // and higher stake can be played without waiting.
            return;
        }
        Say(19);
    } else if (r <= 2) {
        // The win at streak 4 is the last one: it pays out but then runs into the same reset and
        // cooldown as a loss.
        s.SetInt("Coins", s.GetInt("Coins") + 2 * stake);
        platform::PlaySound("coins");
        Say(21);
    } else {
        Say(19);
    }
    Npc1_stage = 0;
    s.SetInt("Npc1Cd", Npc1_cd + Now());
    s.Save();
}

void WanderingTraders::Npc2_purchase() {
    auto& s = Store();
    const int price = core::MerchantPrice(s.GetInt("Npc2Purchases"));
    if (s.GetInt("Npc2Cd") > Now() || s.GetInt("Coins") < price) {
        lastDialog = s.GetInt("Npc2Cd") > Now() ? kMerchantWaiting : kMerchantPoor;
        scene().CallOperation("DialogsManager.StartDialog_Npc2");
        return;
    }
    GlobalMethods::LoseGold(price);
    // Raised after the price was read and before the prize is rolled: this purchase is charged by
    // the old count, while Npc2_RollItem sizes a stack by the new one.
    if (s.GetInt("Npc2Purchases") < core::kMerchantMaxPurchases) s.SetInt("Npc2Purchases", s.GetInt("Npc2Purchases") + 1);
    // Every purchase draws its prize and tells it, whatever the gambler's streak stands at.
    int draw = 5, dialog = 30;
    MerchantDraw(platform::Random::RangeInclusive(0, 100), draw, dialog);
    Npc2_RollItem(draw);
    platform::PlaySound("chest_open");
    s.SetInt("Npc2Cd", Npc2_cd + Now());
    s.Save();
    Say(dialog);
}

void WanderingTraders::Npc2_RollItem(int draw) {
    Npc2_AllItems = DrawCandidates(draw);
    // The prize fields are cleared before the empty check, so a draw without candidates does not
    // show the previous prize.
    Npc2_ItemId = 0;
    Npc2_ItemValue = 0;
    if (Npc2_AllItems.empty()) return;
    Npc2_ItemId = Mix_Start_zero(Npc2_AllItems).front();
    const bool stackable = Cat().Item(Npc2_ItemId).Stackable;
    // With a purchase count of 3 a stackable prize comes as 30 pieces; other items come singly.
    Npc2_ItemValue = stackable ? 10 * Store().GetInt("Npc2Purchases") : 1;
    if (InventoryManager* inv = InventoryManager::Current()) {
        if (stackable)
            inv->Add(Npc2_ItemId, Npc2_ItemValue, Cat());
        else
            inv->Append(Npc2_ItemId, 1);
        // Saving must come first, since LoadInventory rebuilds the lists from the store and would
        // drop the new item.
        inv->SaveInventory();
        inv->LoadInventory();
    }
}

}  // namespace town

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
#include "platform/ui/Binding.h"
#include "town/InventoryManager.h"
#include "town/MapShop.h"

namespace town {

RPG_REGISTER_COMPONENT(WanderingTraders)

namespace ui = platform::ui;
using core::GlobalMethods;

namespace {

core::SaveStore& Store() { return core::SaveStore::Instance(); }
const core::Catalogues& Cat() { return core::Catalogues::Get(); }

int Now() { return core::GameTimer::NowSeconds(); }

constexpr int kMaxPurchases = 10;
constexpr int kFirstStake = 1000;

}  // namespace

void WanderingTraders::ReadConfig(const platform::Config& c) {
    c.Read("Npc1_cd", Npc1_cd);
    c.Read("Npc2_cd", Npc2_cd);
}

const ui::WidgetTable* WanderingTraders::widgetTable() const {
    using M = WanderingTraders;
    static const auto table = ui::WidgetTable::Of<M>({
        {"GamblerLine", &M::GamblerLine},
        {"StakeButton", &M::StakeButton},
        {"StakeText", &M::StakeText},
        {"MerchantLine", &M::MerchantLine},
        {"OfferButton", &M::OfferButton},
        {"OfferText", &M::OfferText},
        {"PrizePlace", &M::PrizePlace},
        {"PrizeIcon", &M::PrizeIcon},
        {"PrizeCount", &M::PrizeCount},
    });
    return &table;
}

void WanderingTraders::Awake() {
    RegisterOperation("ShowGambler", [this] { ShowGambler(); });
    RegisterOperation("ShowMerchant", [this] { ShowMerchant(); });
    RegisterOperation("Roll_npc1", [this] { Roll_npc1(); });
    RegisterOperation("Npc2_purchase", [this] { Npc2_purchase(); });
}

int WanderingTraders::Stake(int stage) {
    static constexpr int kStakes[5] = {1000, 1500, 2000, 2500, 7000};
    return stage >= 0 && stage < 5 ? kStakes[stage] : 0;
}

int WanderingTraders::MerchantPrice(int purchases) {
    return 1000 + 500 * std::clamp(purchases, 0, kMaxPurchases);
}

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
    for (size_t k = 1; k < items.size(); ++k) {
        const auto& it = items[k];
        const int id = static_cast<int>(k);
        const bool rarest = id == core::ItemIds::kRarestPrizeA || id == core::ItemIds::kRarestPrizeB;
        bool take = false;
        switch (draw) {
            case 0: take = rarest; break;
            case 1: take = !rarest && it.rarity == 5 && core::IsWearableType(it.Type); break;
            case 2: case 3: case 4: take = it.rarity == 6 - draw && core::IsWearableType(it.Type); break;
            case 5: take = it.rarity == 0; break;
            default: break;
        }
        if (take) ids.push_back(id);
    }
    return ids;
}

void WanderingTraders::Say(Widget* line, int dialog, const std::string& tail) {
    lastDialog = dialog;
    std::string text;
    const auto& dialogs = Cat().dialogData;
    if (dialog >= 0 && static_cast<size_t>(dialog) < dialogs.size())
        for (const auto& p : dialogs[static_cast<size_t>(dialog)].Phrase) text += (text.empty() ? "" : " ") + p;
    ui::SetText(line, text + tail);
}

void WanderingTraders::ShowGambler() {
    const int left = Store().GetInt("Npc1Cd") - Now();
    ui::Show(StakeButton, false);
    if (left > 0) {
        Say(GamblerLine, 20, GlobalMethods::FormatTime(static_cast<float>(left)) + ".");
    } else if (Store().GetInt("Coins") < kFirstStake && Npc1_stage == 0) {
        Say(GamblerLine, 17);
    } else {
        Say(GamblerLine, 16);
        ui::Show(StakeButton, true);
        ui::SetText(StakeText, "Stake " + GlobalMethods::GetSuffixValue(static_cast<float>(Stake(Npc1_stage))));
    }
}

void WanderingTraders::Roll_npc1() {
    const int stake = Stake(Npc1_stage);
    // The window only offers a stake the player can pay, outside the cooldown; a stray press
    // (an old window left open) changes nothing.
    if (Store().GetInt("Npc1Cd") > Now() || Store().GetInt("Coins") < stake || stake <= 0) {
        ShowGambler();
        return;
    }
    const int r = platform::Random::RangeInclusive(0, 100);
    GlobalMethods::LoseGold(stake);
    auto& s = Store();
    static constexpr int kWinUpTo[4] = {50, 25, 12, 5};
    ui::Show(StakeButton, false);
    if (Npc1_stage < 4) {
        if (r <= kWinUpTo[Npc1_stage]) {
            Say(GamblerLine, 18);
            s.SetInt("Coins", s.GetInt("Coins") + 2 * stake);
            ++Npc1_stage;
            ui::Show(StakeButton, true);
            ui::SetText(StakeText, "Stake " + GlobalMethods::GetSuffixValue(static_cast<float>(Stake(Npc1_stage))));
            platform::PlaySound("coins");
            s.Save();
            return;
        }
        Say(GamblerLine, 19);
    } else if (r <= 2) {
        Say(GamblerLine, 21);
        s.SetInt("Coins", s.GetInt("Coins") + 2 * stake);
        platform::PlaySound("coins");
    } else {
        Say(GamblerLine, 19);
    }
    Npc1_stage = 0;
    s.SetInt("Npc1Cd", Npc1_cd + Now());
    s.Save();
}

void WanderingTraders::ShowMerchant() {
    const int left = Store().GetInt("Npc2Cd") - Now();
    const int price = MerchantPrice(Store().GetInt("Npc2Purchases"));
    ui::Show(OfferButton, false);
    ui::Show(PrizePlace, false);
    if (left > 0) {
        Say(MerchantLine, 24, GlobalMethods::FormatTime(static_cast<float>(left)) + ".");
    } else if (Store().GetInt("Coins") < price) {
        Say(MerchantLine, 23);
    } else {
        Say(MerchantLine, 22);
        ui::Show(OfferButton, true);
        ui::SetText(OfferText, "Open a sack: " + GlobalMethods::GetSuffixValue(static_cast<float>(price)));
    }
}

void WanderingTraders::Npc2_purchase() {
    auto& s = Store();
    const int price = MerchantPrice(s.GetInt("Npc2Purchases"));
    if (s.GetInt("Npc2Cd") > Now() || s.GetInt("Coins") < price) {
        ShowMerchant();
        return;
    }
    GlobalMethods::LoseGold(price);
    if (s.GetInt("Npc2Purchases") <= kMaxPurchases - 1) s.SetInt("Npc2Purchases", s.GetInt("Npc2Purchases") + 1);
    // Every purchase draws its prize and tells it, whatever the gambler's streak stands at.
    int draw = 5, dialog = 30;
    MerchantDraw(platform::Random::RangeInclusive(0, 100), draw, dialog);
    Npc2_RollItem(draw);
    Say(MerchantLine, dialog);
    ui::Show(OfferButton, false);
    ui::Show(PrizePlace, Npc2_ItemId != 0);
    ui::SetPicture(PrizeIcon, Cat().Item(Npc2_ItemId).icon);
    ui::Show(PrizeCount, Npc2_ItemValue > 1);
    ui::SetText(PrizeCount, "x" + GlobalMethods::GetSuffixValue(static_cast<float>(Npc2_ItemValue)));
    if (PrizePlace) PrizePlace->Play("PrizeShow");
    platform::PlaySound("chest_open");
    s.SetInt("Npc2Cd", Npc2_cd + Now());
    s.Save();
}

void WanderingTraders::Npc2_RollItem(int draw) {
    Npc2_AllItems = DrawCandidates(draw);
    Npc2_ItemId = 0;
    Npc2_ItemValue = 0;
    if (Npc2_AllItems.empty()) return;
    Npc2_ItemId = Mix_Start_zero(Npc2_AllItems).front();
    const bool stackable = Cat().Item(Npc2_ItemId).Stackable;
    Npc2_ItemValue = stackable ? 10 * Store().GetInt("Npc2Purchases") : 1;
    if (InventoryManager* inv = InventoryManager::Current()) {
        if (stackable)
            inv->Add(Npc2_ItemId, Npc2_ItemValue, Cat());
        else
            inv->Append(Npc2_ItemId, 1);
        inv->SaveInventory();
        inv->LoadInventory();
    }
}

}  // namespace town

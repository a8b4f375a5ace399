/*
 * Carries out single deals between the hero and the shops. A TradeCard passes its item to the
 * scene's TraderSc, whose SetUpSale or SetUpBuy fills the panel and the deal's state. SetCount and
 * Refresh then keep the count, the price and the buttons in step, and takeItems or saleItems
 * settles the deal. The cost settled on a purchase is the one left in coins or crystal by the
 * setup or by Refresh, so both must run before takeItems. The free functions hold the price rules
 * and the notices for a deal done or refused.
 */
#include "town/TraderSc.h"

#include <algorithm>
#include <cmath>

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/ItemIds.h"
#include "core/SaveStore.h"
#include "platform/Audio.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "town/InventoryManager.h"
#include "town/MapShop.h"
#include "town/itemInventory.h"

namespace town {

RPG_REGISTER_COMPONENT(TraderSc)
RPG_REGISTER_COMPONENT(TradeCard)

namespace ui = platform::ui;
using core::GlobalMethods;

namespace {

const core::Catalogues& Cat() { return core::Catalogues::Get(); }
core::SaveStore& Store() { return core::SaveStore::Instance(); }

platform::Color StatColor(size_t k) { return ui::ColorAt(Cat().itemsList.statsColor, k); }

// Accepts null, so Refresh can run over whole lists of buttons without checking each one.
void Enable(ui::Widget* w, bool on) {
    if (w) w->interactable = on;
}

}  // namespace

// The cut is made per piece and before multiplying: 4 pieces priced 57 bring 4 * 5 = 20 coins, not
// 22. A price below 10 brings nothing.
int SalePrice(int count, int price) {
    // Whole coins per piece, cut toward zero; the count is whole, so the product is too.
    return count * static_cast<int>(std::trunc(price / 10.0));
}

int BuyPrice(int count, int price) { return price * count; }

// One window serves both currencies: the flag picks the picture, the wording and the store key of
// the balance shown. If the scene has no such window, the call ends without the sound.
void ShowNotEnough(platform::Scene& scene, bool crystals, int price) {
    ui::Widget* window = scene.Widget("OopsWindow");
    if (!window) return;
    window->shown = true;
    window->Play("ShowWindow");
    ui::Show(window->Find("OopsCoins"), !crystals);
    ui::Show(window->Find("OopsCrystals"), crystals);
    const int have = Store().GetInt(crystals ? "Crystal" : "Coins");
    ui::SetText(window->Find("OopsWhy"), std::string("It costs ") + GlobalMethods::GetSuffixValue(static_cast<float>(price)) +
                                              (crystals ? " crystals" : " coins") + ", you have " +
                                              GlobalMethods::GetSuffixValue(static_cast<float>(have)) + ".");
    platform::PlaySound("block");
}

void ShowComment(platform::Scene& scene, bool sold) {
    ui::Widget* bought = scene.Widget("TradeBought");
    ui::Widget* soldW = scene.Widget("TradeSold");
    // The opposite comment is hidden first, so a purchase right after a sale does not leave both
    // on screen. Update hides the new one when its animation ends.
    ui::Show(sold ? bought : soldW, false);
    if (ui::Widget* w = sold ? soldW : bought) {
        w->shown = true;
        w->Play("CommentRise");
    }
    platform::PlaySound("coins");
}

// ---------------------------------------------------------------- the deal panel

void TraderSc::ReadConfig(const platform::Config& c) {
    // Read only when the key is there, so the member's own default stays otherwise. Refresh takes
    // entry 0 for a button that is off and entry 1 for one that is on.
    if (c.Has("colorPlusMinus")) colorPlusMinus = ui::ReadColors(c, "colorPlusMinus");
}

const ui::WidgetTable* TraderSc::widgetTable() const {
    using M = TraderSc;
    static const auto table = ui::WidgetTable::Of<M>({
        {"TradeWindow", &M::TradeWindow},
        {"TradeCount", &M::TradeCount},
        {"TradeSlider", &M::TradeSlider, ui::kOptional},
        {"TradeCountButtons", &M::TradeCountButtons},
        {"TradeZero", &M::TradeZero},
        {"TradeMinus", &M::TradeMinus},
        {"TradePlus", &M::TradePlus},
        {"TradeMax", &M::TradeMax},
        {"TradeBuy", &M::TradeBuy},
        {"TradeSell", &M::TradeSell},
        {"TradePriceBlock", &M::TradePriceBlock},
        {"TradePrice", &M::TradePrice},
        {"TradeCoin", &M::TradeCoin},
        {"TradeCrystal", &M::TradeCrystal},
        {"TradeIcon", &M::TradeIcon},
        {"TradeFrame", &M::TradeFrame, ui::kOptional},
        {"TradeIconCount", &M::TradeIconCount},
        {"TradeName", &M::TradeName},
        {"TradeText", &M::TradeText},
        {"TradeStats", &M::TradeStats},
        {"TradeStat", &M::TradeStat},
    });
    return &table;
}

void TraderSc::Awake() {
    RegisterOperation("takeItems", [this] { takeItems(); });
    RegisterOperation("saleItems", [this] { saleItems(); });
    // The buying and the selling set of count buttons behave the same.
    for (const char* mode : {"ToBuy", "ToSale"}) {
        // Both names of a pair lead to the same method and the same count; isSale alone tells a
        // sale from a purchase.
        const std::string m = mode;
        RegisterOperation("Zero" + m, [this] { Zero(); });
        RegisterOperation("Minus" + m, [this] { Minus(); });
        RegisterOperation("Plus" + m, [this] { Plus(); });
        RegisterOperation("Max" + m, [this] { Max(); });
    }
    RegisterOperation("buyValueFrominpField", [this] { ValueFromField(); });
    RegisterOperation("saleValueFrominpField", [this] { ValueFromField(); });
    // Rounded rather than cut, so a slider resting at 2.9999 counts as 3.
    RegisterOperation("SliderMoved", [this](float v) { SetCount(static_cast<int>(std::lround(v))); });
    RegisterOperation("oopsCoinOpen", [this] { oopsCoinOpen(); });
    RegisterOperation("oopsCrystalOpen", [this] { oopsCrystalOpen(); });
    RegisterOperation("CloseOops", [this] { ui::Show(scene().Widget("OopsWindow"), false); });
    RegisterOperation("CloseTrade", [this] { Close(); });
}

// Gives null when there is no engine, no scene or no panel in it, so callers have to check before
// use.
TraderSc* TraderSc::Current() {
    if (!platform::Engine::Exists()) return nullptr;
    platform::Scene* s = platform::Engine::Get().scene();
    return s ? s->FindComponent<TraderSc>() : nullptr;
}

void TraderSc::SetCount(int n) {
    // The upper bound is raised to at least 0 because std::clamp needs its bounds in order. With
    // MaxValue 5, asking for 12 gives 5; with a negative MaxValue the count is 0.
    count_ = std::clamp(n, 0, std::max(0, MaxValue));
    if (TradeSlider && static_cast<int>(TradeSlider->value) != count_) {
        TradeSlider->maxValue = static_cast<float>(std::max(1, MaxValue));
        TradeSlider->value = static_cast<float>(count_);
    }
    Refresh();
}

void TraderSc::ShowItem(int id) {
    const core::ItemData& item = Cat().Item(id);
    ui::SetPicture(TradeIcon, item.icon);
    const auto& frames = Cat().itemsList.rarityFrame;
    // A rarity without a frame leaves the picture that was there.
    if (TradeFrame && item.rarity >= 0 && static_cast<size_t>(item.rarity) < frames.size())
        ui::SetPicture(TradeFrame, frames[static_cast<size_t>(item.rarity)]);
    ui::SetTextColor(TradeName, item.itemName,
                     ui::ColorAt(Cat().itemsList.rarityColorText, static_cast<size_t>(std::max(0, item.rarity))));
    ui::SetText(TradeText, item.itemText);
    // The description and the stat block take turns: an item with stats shows no text.
    ui::Show(TradeText, !item.haveStats);
    ui::Show(TradeStats, item.haveStats);
    // The order has to match the TradeStat widgets, and the array must have at least as many
    // entries as there are widgets.
    const int stats[5] = {item.PDmg, item.PDef, item.MDmg, item.MDef, item.Hp};
    for (size_t k = 0; k < TradeStat.size(); ++k) InventoryManager::ShowStat(TradeStat[k], stats[k], Cat().itemsList);
}

void TraderSc::SetUpSale(const itemInventory& card) {
    ui::Show(TradeWindow, true);
    if (TradeWindow) TradeWindow->Play("ShowWindow");
    ui::Show(TradeIconCount, false);
    isSale = true;
    CustomPrice = GoldPrice = CrystalPrice = false;
    ui::Show(TradeSell, true);
    ui::Show(TradeBuy, false);
    ui::Show(TradePriceBlock, true);
    ui::Show(TradeCoin, true);
    ui::Show(TradeCrystal, false);
    // The position and the id are both kept, so that saleItems can tell whether the entry still
    // holds this item.
    indexOfInventory = card.indexOfInventory;
    CurId = card.id;
    const core::ItemData& item = Cat().Item(card.id);
    price = item.price;
    type = item.Type;
    Stackable = item.Stackable;
    haveStats = item.haveStats;
    if (TradePrice) TradePrice->color = StatColor(3);
    // The limit, the price and isSale must all be set before SetCount, which clamps to the limit
    // and redraws the price through Refresh.
    MaxValue = card.value;
    coins = crystal = 0;
    ShowItem(card.id);
    ui::Show(TradeCountButtons, Stackable);
    // A stack starts at 0, so the player has to pick an amount before the sell button works. A
    // single item starts at 1 with the count buttons hidden.
    SetCount(Stackable ? 0 : 1);
}

void TraderSc::SetUpBuy(const itemInventory& card) {
    ui::Show(TradeWindow, true);
    if (TradeWindow) TradeWindow->Play("ShowWindow");
    isSale = false;
    GoldPrice = card.GoldPrice;
    CustomPrice = card.CustomPrice;
    CrystalPrice = card.CrystalPrice;
    ui::Show(TradeSell, false);
    ui::Show(TradeBuy, true);
    ui::Show(TradeCrystal, CrystalPrice);
    ui::Show(TradeCoin, !CrystalPrice);
    ui::Show(TradePriceBlock, true);
    const core::ItemData& item = Cat().Item(card.id);
    CurId = card.id;
    price = item.price;
    type = item.Type;
    Stackable = item.Stackable;
    haveStats = item.haveStats;
    MaxValue = card.value;
    coins = crystal = 0;
    if (CustomPrice) {
        // The whole offer at the shop's own price.
        ui::Show(TradeIconCount, !card.ItemOnSale);
        ui::SetText(TradeIconCount, GlobalMethods::GetSuffixValue(static_cast<float>(card.value)));
        ui::Show(TradeCountButtons, false);
        // A crystal offer carries one price for the whole lot: 5 pieces at a card price of 40 cost
        // 40 crystals, not 200. Refresh therefore shows this amount without multiplying.
        if (CrystalPrice) {
            coins = 0;
            crystal = card.price;
        }
        ShowItem(card.id);
        // The count is fixed at the full offer, which is why the count buttons are hidden above.
        SetCount(card.value);
    } else {
        ui::Show(TradeIconCount, false);
        ShowItem(card.id);
        ui::Show(TradeCountButtons, Stackable);
        SetCount(Stackable ? 0 : 1);
    }
}

void TraderSc::Refresh() {
    ui::SetText(TradeCount, std::to_string(count_));
    const platform::Color off = ui::ColorAt(colorPlusMinus, 0), on = ui::ColorAt(colorPlusMinus, 1);
    const bool some = count_ > 0;
    // At a count of 0 there is nothing to trade or take away, so these four go off together. Which
    // of the buy and sell buttons is visible was settled in the setup.
    for (Widget* b : {TradeBuy, TradeSell, TradeMinus, TradeZero}) Enable(b, some);
    for (Widget* b : {TradeMinus, TradeZero})
        if (b) b->color = some ? on : off;
    if (some) {
        if (isSale) {
            coins = SalePrice(count_, price);
            crystal = 0;
            ui::SetTextColor(TradePrice, GlobalMethods::GetSuffixValue(static_cast<float>(coins)), StatColor(3));
        } else if (CustomPrice) {
            const int cost = CrystalPrice ? crystal : coins;
            const int have = Store().GetInt(CrystalPrice ? "Crystal" : "Coins");
            // Entry 0 of the stat colours marks a price above the hero's balance, entry 3 one that
            // can be paid. The buy button stays on either way, and takeItems answers a short
            // balance with the notice.
            ui::SetTextColor(TradePrice, GlobalMethods::GetSuffixValue(static_cast<float>(cost)),
                             StatColor(have < cost ? 0 : 3));
        } else {
            const int cost = BuyPrice(count_, price);
            if (GoldPrice) {
                // Kept for takeItems, which charges this stored amount instead of working out the
                // price again.
                coins = cost;
                crystal = 0;
            }
            ui::SetTextColor(TradePrice, GlobalMethods::GetSuffixValue(static_cast<float>(cost)),
                             StatColor(Store().GetInt("Coins") < cost ? 0 : 3));
        }
    } else {
        // The stored costs are not reset here; they cannot be charged, because takeItems turns
        // down a count of 0.
        ui::SetTextColor(TradePrice, "0", StatColor(3));
    }
    // At the top of the range the plus and max buttons go off, as the minus and zero buttons do at
    // the bottom.
    const bool more = count_ != MaxValue;
    for (Widget* b : {TradePlus, TradeMax}) {
        Enable(b, more);
        if (b) b->color = more ? on : off;
    }
}

void TraderSc::Update() {
    // A comment goes once it has risen.
    for (const char* name : {"TradeBought", "TradeSold"})
        if (Widget* w = scene().Widget(name); w && w->shown && !w->animPlaying) w->shown = false;
    // Follows a slider moved by hand. A count changed without moving the slider would be
    // overwritten here on the next Update, which is why SetCount writes to both.
    if (TradeSlider && static_cast<int>(std::lround(TradeSlider->value)) != count_)
        count_ = std::clamp(static_cast<int>(std::lround(TradeSlider->value)), 0, std::max(0, MaxValue));
    // Redrawn on each Update while open, so the price colour follows a balance that changes in the
    // meantime.
    if (TradeWindow && TradeWindow->shown) Refresh();
}

void TraderSc::ValueFromField() {
    SetCount(MaxValue);
    Enable(TradeBuy, true);
    Enable(TradeSell, true);
}

// Settles a purchase: check the balance, take the payment, empty the shop's places for the item,
// then hand over the goods. A short balance opens the notice and returns before anything has
// changed, leaving the panel open for a smaller count.
void TraderSc::takeItems() {
    if (isSale || count_ <= 0 || CurId == core::ItemIds::kNone) return;
    bool made = false;
    if (GoldPrice) {
        if (Store().GetInt("Coins") < coins) {
            oopsCoinOpen();
            return;
        }
        ShowComment(scene(), false);
        GlobalMethods::LoseGold(coins);
        // The places are cleared by item id, so CurId must still be the item that was on the card.
        if (auto* shop = scene().FindComponent<GoldShop>()) shop->EmptyPlacesOf(CurId);
        made = true;
    } else if (CrystalPrice) {
        if (Store().GetInt("Crystal") < crystal) {
            oopsCrystalOpen();
            return;
        }
        ShowComment(scene(), false);
        GlobalMethods::LoseCrystals(crystal);
        if (auto* shop = scene().FindComponent<CrystalShop>()) shop->EmptyPlacesOf(CurId);
        made = true;
    }
    // A card with neither price flag set ends here, with nothing paid and nothing given.
    if (!made) return;
    if (InventoryManager* inv = InventoryManager::Current()) {
        if (Stackable)
            inv->Add(CurId, count_, Cat());
        else
            inv->Append(CurId, 1);
        inv->SaveInventory();
        inv->LoadInventory();
    }
    Close();
}

void TraderSc::saleItems() {
    if (!isSale || count_ <= 0) return;
    InventoryManager* inv = InventoryManager::Current();
    // The position comes from a card made earlier, so it is checked against the list as it is now
    // before it is used.
    if (!inv || indexOfInventory < 0 || static_cast<size_t>(indexOfInventory) >= inv->InventoryID.size()) return;
    const auto k = static_cast<size_t>(indexOfInventory);
    // The entry may have changed since the card was made: never sell more than it holds.
    const int sold = std::min(count_, inv->InventoryValue[k]);
    // Another item may have moved into this position, and selling it at the old card's price would
    // be wrong; an entry with nothing left is refused too.
    if (inv->InventoryID[k] != CurId || sold <= 0) return;
    // Paid for what is actually sold: with 5 chosen but 3 left, the hero is paid for 3.
    GlobalMethods::GetGold(SalePrice(sold, price));
    inv->InventoryValue[k] -= sold;
    remain = inv->InventoryValue[k];
    // An emptied entry is marked as holding no item instead of being erased, so the other
    // positions do not shift before the save.
    if (remain <= 0) inv->InventoryID[k] = core::ItemIds::kNone;
    ShowComment(scene(), true);
    inv->SaveInventory();
    inv->LoadInventory();
    Close();
}

void TraderSc::oopsCoinOpen() { ShowNotEnough(scene(), false, coins); }
void TraderSc::oopsCrystalOpen() { ShowNotEnough(scene(), true, crystal); }

void TraderSc::Close() { ui::Show(TradeWindow, false); }

// ---------------------------------------------------------------- cards

void TradeCard::Awake() {
    RegisterOperation("ToSale", [this] { ToSale(); });
    RegisterOperation("GoBuy", [this] { GoBuy(); });
}

// Needs an itemInventory on the same object. The panel is looked up at the press, and a card
// holding no item does nothing.
void TradeCard::ToSale() {
    auto* card = object().GetComponent<itemInventory>();
    TraderSc* panel = TraderSc::Current();
    if (card && panel && card->id != core::ItemIds::kNone) panel->SetUpSale(*card);
}

// The buying counterpart: the card must already carry the shop's price flags, since SetUpBuy
// copies them from it.
void TradeCard::GoBuy() {
    auto* card = object().GetComponent<itemInventory>();
    TraderSc* panel = TraderSc::Current();
    if (card && panel && card->id != core::ItemIds::kNone) panel->SetUpBuy(*card);
}

}  // namespace town

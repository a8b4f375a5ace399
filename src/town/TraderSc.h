#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Object.h"

namespace platform {
class Scene;
}
namespace platform::ui {
class Widget;
}

namespace town {

class itemInventory;

/// Coins a sale of `count` pieces brings: a tenth of the catalogue price per piece, in whole
/// coins (95 sells for 9 a piece, 9 for nothing).
int SalePrice(int count, int price);
/// Coins a purchase of `count` pieces at `price` each costs.
int BuyPrice(int count, int price);

/// The not-enough window: which currency is short, what the deal costs and what the player has.
void ShowNotEnough(platform::Scene& scene, bool crystals, int price);
/// The short "Bought!" / "Sold!" comment over the town's windows.
void ShowComment(platform::Scene& scene, bool sold);

/// The deal panel behind every purchase and sale of items. A card sets it up (a shop card for
/// buying its offer, a sell-list card for selling from its inventory entry); the panel keeps the
/// count, the price and its buttons up to date every frame and carries the deal out.
///
/// Scene file: {"type": "TraderSc", "colorPlusMinus": ["#off", "#on"], "widgets": {...}}.
class TraderSc : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    bool isSale = false;
    bool CustomPrice = false, GoldPrice = false, CrystalPrice = false;
    int CurId = 0;
    int indexOfInventory = -1;
    int type = 0;
    int price = 0;
    bool Stackable = false, haveStats = false;
    int MaxValue = 0;
    int coins = 0, crystal = 0;
    int remain = 0;
    std::vector<platform::Color> colorPlusMinus;  ///< [0] a button that does nothing now, [1] one that does

    Widget* TradeWindow = nullptr;
    Widget* TradeCount = nullptr;
    Widget* TradeSlider = nullptr;  ///< optional: the count as a slider
    Widget* TradeCountButtons = nullptr;  ///< the panel of the four count buttons
    Widget* TradeZero = nullptr;
    Widget* TradeMinus = nullptr;
    Widget* TradePlus = nullptr;
    Widget* TradeMax = nullptr;
    Widget* TradeBuy = nullptr;
    Widget* TradeSell = nullptr;
    Widget* TradePriceBlock = nullptr;
    Widget* TradePrice = nullptr;
    Widget* TradeCoin = nullptr;
    Widget* TradeCrystal = nullptr;
    Widget* TradeIcon = nullptr;
    Widget* TradeFrame = nullptr;  ///< optional
    Widget* TradeIconCount = nullptr;   ///< the count on the item's icon
    Widget* TradeName = nullptr;
    Widget* TradeText = nullptr;
    Widget* TradeStats = nullptr;
    std::array<Widget*, 5> TradeStat{};

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Update() override;

    /// The panel of the open scene, or nullptr.
    static TraderSc* Current();

    /// Sets the panel up for selling from a sell-list card.
    void SetUpSale(const itemInventory& card);
    /// Sets the panel up for buying a shop card's offer.
    void SetUpBuy(const itemInventory& card);

    int Count() const { return count_; }
    void SetCount(int n);
    /// The per-frame bookkeeping: price, colours and which buttons may be pressed.
    void Refresh();

    void takeItems();
    void saleItems();
    void Zero() { SetCount(0); }
    void Minus() { SetCount(count_ >= 1 ? count_ - 1 : 0); }
    void Plus() { if (count_ < MaxValue) SetCount(count_ + 1); }
    void Max() { SetCount(MaxValue); }
    /// The count input: the whole offer, and the deal buttons enabled.
    void ValueFromField();
    void oopsCoinOpen();
    void oopsCrystalOpen();
    void Close();

private:
    void ShowItem(int id);
    int count_ = 0;
};

/// What a card offers the trader panel: the sell-list cards sell through it, the shop cards buy
/// through it. Sits beside the card's itemInventory.
///
/// Scene file (a template's component): {"type": "TradeCard"}.
class TradeCard : public platform::Component {
public:
    void Awake() override;
    void ToSale();
    void GoBuy();
};

}  // namespace town

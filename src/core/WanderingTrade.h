#pragma once
#include <algorithm>

namespace core {

/// The gambler's stake at a step of his winning streak: 1000, 1500, 2000, 2500, 7000 for steps
/// 0 to 4, and no stake beyond.
constexpr int GamblerStake(int step) {
    constexpr int kStakes[5] = {1000, 1500, 2000, 2500, 7000};
    return step >= 0 && step < 5 ? kStakes[step] : 0;
}

/// The merchant's count of purchases stops rising at this.
constexpr int kMerchantMaxPurchases = 10;

/// The merchant's price after `purchases` purchases: 1000 and 500 more for each, 6000 at most.
constexpr int MerchantPrice(int purchases) {
    return 1000 + 500 * std::clamp(purchases, 0, kMerchantMaxPurchases);
}

/// What the map's dialog box reads of the two wandering traders while it tells their talks:
/// the gambler's winning streak (his stake button) and the merchant's last prize (shown on the
/// second phrase of the prize dialogs). The traders hold this state; the dialog box keeps no copy.
class WanderingTradeState {
public:
    virtual ~WanderingTradeState() = default;
    /// The gambler's winning streak, 0 to 4.
    virtual int GamblerStep() const = 0;
    /// Any talk that ends ends the gambler's streak.
    virtual void EndStreak() = 0;
    /// The item the merchant gave last (0 for none) and how many.
    virtual int PrizeItem() const = 0;
    virtual int PrizeCount() const = 0;
};

}  // namespace core

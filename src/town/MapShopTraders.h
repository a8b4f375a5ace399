#pragma once
#include <string>
#include <vector>

#include "platform/Object.h"

namespace platform::ui {
class Widget;
}

namespace town {

/// The two wandering traders of the map. The gambler (the first) doubles a stake on a won roll
/// and raises the stake along a winning streak; the merchant (the second) sells a sack with a
/// random item whose quality is rolled per purchase and whose price rises with every purchase.
/// Each has its window with the trader's words, the offer button and the outcome.
///
/// Scene file: {"type": "WanderingTraders", "Npc1_cd": 1800, "Npc2_cd": 3600, "widgets": {...}}.
class WanderingTraders : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    int Npc1_cd = 1800, Npc2_cd = 3600;
    int Npc1_stage = 0;  ///< the gambler's winning streak, 0..4; only while the map is open
    std::vector<int> Npc2_AllItems;
    int Npc2_ItemId = 0, Npc2_ItemValue = 0;
    int lastDialog = 0;  ///< the dialog the last step showed

    Widget* GamblerLine = nullptr;
    Widget* StakeButton = nullptr;
    Widget* StakeText = nullptr;
    Widget* MerchantLine = nullptr;
    Widget* OfferButton = nullptr;
    Widget* OfferText = nullptr;
    Widget* PrizePlace = nullptr;
    Widget* PrizeIcon = nullptr;
    Widget* PrizeCount = nullptr;

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    /// The stake of a streak: 1000, 1500, 2000, 2500, 7000 for 0..4, 0 beyond.
    static int Stake(int stage);
    /// The merchant's price after `purchases` purchases: 1000 + 500 each, 6000 at most.
    static int MerchantPrice(int purchases);
    /// The draw and the outcome dialog of a merchant's roll r of 0..100.
    static void MerchantDraw(int r, int& draw, int& dialog);
    /// The candidates of a merchant's draw 0..5.
    static std::vector<int> DrawCandidates(int draw);

    /// Opens the gambler's words: a refusal (cooldown, light purse) or the offer with the stake.
    void ShowGambler();
    void ShowMerchant();
    void Roll_npc1();
    void Npc2_purchase();
    void Npc2_RollItem(int WhatIsRolling);

private:
    void Say(Widget* line, int dialog, const std::string& tail = "");
};

}  // namespace town

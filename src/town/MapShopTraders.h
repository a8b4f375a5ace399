#pragma once
#include <string>
#include <vector>

#include "core/WanderingTrade.h"
#include "platform/Object.h"

namespace town {

/// The two wandering traders of the map. The gambler (the first) doubles a stake on a won roll
/// and raises the stake along a winning streak; the merchant (the second) sells a sack with a
/// random item whose quality is rolled per purchase and whose price rises with every purchase.
/// They speak through the map's dialog box: its trader buttons call Roll_npc1 and Npc2_purchase,
/// each of which opens the dialog that tells the outcome, and the box reads the streak and the
/// prize from here.
///
/// Scene file: {"type": "WanderingTraders", "Npc1_cd": 1800, "Npc2_cd": 3600}.
class WanderingTraders : public platform::Component, public core::WanderingTradeState {
public:
    int Npc1_cd = 1800, Npc2_cd = 3600;
    int Npc1_stage = 0;  ///< the gambler's winning streak, 0..4; only while the map is open
    std::vector<int> Npc2_AllItems;
    int Npc2_ItemId = 0, Npc2_ItemValue = 0;
    int lastDialog = 0;  ///< the dialog the last step opened

    void ReadConfig(const platform::Config& config) override;
    void Awake() override;

    /// The draw and the outcome dialog of a merchant's roll r of 0..100.
    static void MerchantDraw(int r, int& draw, int& dialog);
    /// The candidates of a merchant's draw 0..5.
    static std::vector<int> DrawCandidates(int draw);

    void Roll_npc1();
    void Npc2_purchase();
    void Npc2_RollItem(int WhatIsRolling);

    int GamblerStep() const override { return Npc1_stage; }
    void EndStreak() override { Npc1_stage = 0; }
    int PrizeItem() const override { return Npc2_ItemId; }
    int PrizeCount() const override { return Npc2_ItemValue; }

private:
    /// Opens a dialog of the trader in the map's dialog box.
    void Say(int dialog);
};

}  // namespace town

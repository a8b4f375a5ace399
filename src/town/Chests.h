#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace platform::ui {
class Widget;
}
namespace core {
class Catalogues;
}

namespace town {

/// The guide chest of the training course: it gives the training weapon and nothing else.
constexpr int kGuideChest = -1;

/// What one chest gave. Grades are 1..5, the rarity grades of the items.
struct ChestRoll {
    int grade = 0;
    int gold = 0;
    int IngrId = 0, IngrValue = 0;
    int RuneId = 0, RuneValue = 0;
    int candidate = 0;   ///< the item that could have come out (0 when the grade has none)
    int chanceRoll = 0;  ///< 1..100; the item comes out when it is at most the grade's chance
    int itemId = 0;      ///< the item that came out, or 0
};

/// Percent chance of an item in a chest of `grade` (0 outside 1..5).
int ChestItemChance(int grade);
/// Wearable items (magic, armour, weapon, ring) of rarity `grade`, from catalogue index 1 on.
std::vector<int> ItemsOfGrade(int grade, const core::Catalogues& cat);
/// Rolls a chest of `grade` with platform::Random: coins, an ingredient, the runes of the grade
/// and maybe an item, drawn in that order.
ChestRoll RollChest(int grade, const core::Catalogues& cat);
/// Sets the reward cards shown in a row side by side, in their order, centred in the row:
/// each card as wide as its own size, the row's `spacing` between one card and the next.
void CentreRewardCards(const std::vector<platform::ui::Widget*>& cards);

/// The chest opening window. A chest opens as a small moment: the closed chest shakes, the lid
/// flies off, then the coins, the ingredient, the runes and (when won) the item come out one
/// after the other. The contents are given at once; the show only follows.
///
/// Scene file: {"type": "ChestsReward", "spritesClosed": [...6], "spritesOpened": [...6],
/// "widgets": {...}}; pictures are indexed by grade (entry 0 unused).
class ChestsReward : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    std::vector<std::string> spritesClosed, spritesOpened;

    Widget* ChestWindow = nullptr;
    Widget* ChestPicture = nullptr;
    Widget* ChestLid = nullptr;       ///< flies off when the chest opens (optional)
    Widget* ChestTitle = nullptr;     ///< "Rare chest" (optional)
    Widget* ChestCloseButton = nullptr;
    std::array<Widget*, 4> RewardPlace{};  ///< coins, ingredient, runes, item
    std::array<Widget*, 4> RewardIcon{};
    std::array<Widget*, 3> RewardAmount{};

    ChestRoll last;  ///< the last roll (gold, IngrId, IngrValue, RuneId, RuneValue, itemId)

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Update() override;

    /// Rolls, gives and shows a chest of grade `chest` (1..5), or the guide chest (-1).
    void OpenChest(int chest);
    void CloseChest();
    /// Shows everything at once (a tap while the chest is still opening).
    void SkipShow();
    /// How many of the four places the show has revealed so far.
    int revealed() const { return revealed_; }
    bool opening() const { return showTime_ >= 0; }

private:
    void ShowPanel(int grade, const char* title = nullptr);
    /// Centres the places this chest gives in the reward row (the others stay hidden).
    void PlaceWonCards();
    void Reveal(int upTo);
    std::array<bool, 4> placeWon_{};
    int revealed_ = 0;
    float showTime_ = -1;
    float shakeBase_ = 0;
};

/// The chest shop: five grades of chest for crystals, each with its information panel.
///
/// Scene file: {"type": "ChestShop", "ChestInShopPrice": [0, p1, .., p5], "widgets": {...}}.
class ChestShop : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    std::vector<int> ChestInShopPrice{0, 100, 250, 500, 1000, 2500};

    std::array<Widget*, 6> PriceText{};   ///< entry 0 unused
    Widget* ChestInfoWindow = nullptr;
    std::array<Widget*, 6> ChestsInfo{};  ///< information panel per grade (entry 0 unused)
    Widget* OopsCrystalWindow = nullptr;

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    /// Writes each grade's price into the shop's price texts.
    void ShowPrices();
    /// Buys and opens a chest of grade `Chest`, or tells the player that crystals are short.
    void BuyChest(int Chest);
    void WhatInChest(int chest);
    int Price(int grade) const;
};

}  // namespace town

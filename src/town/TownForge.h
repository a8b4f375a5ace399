#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace platform::ui {
class Widget;
}

namespace town {

class InventoryManager;

/// The forge: twenty recipes (an item type and a rarity grade each) that turn ingredients,
/// runes and coins into a random item of that type and grade. Shows the chosen recipe's costs
/// against what the hero holds, marks the recipes that cannot be paid for, and makes the item
/// behind a short pause that blocks every tap, then shows it on a result panel.
///
/// Scene file: {"type": "TownForge", "TypePrice": [0, 60, 0, 50, 40, 70], "CraftedPoitionValue": 3,
/// "FullType": [0, 4, 4, ...], "FullRarity": [0, 1, 2, ...], "Type": 4, "Rarity": 1,
/// "TypeSprite": ["", "icon_book", "", "icon_armor", "icon_sword", "icon_ring"], "widgets": {...}}.
/// Entry 0 of the per-type and per-button lists is not used.
class TownForge : public platform::Component {
public:
    using Widget = platform::ui::Widget;
    static constexpr int kRecipes = 20;

    // ---- configured with the scene
    std::vector<int> TypePrice{0, 60, 0, 50, 40, 70};  ///< coins per rarity step, by item type
    int CraftedPoitionValue = 3;                       ///< pieces one magic recipe makes
    std::vector<int> FullType, FullRarity;             ///< recipe button i (1..20)
    std::vector<std::string> TypeSprite;               ///< the type's picture, by item type

    // ---- widgets
    std::array<Widget*, kRecipes + 1> CraftAweliable{};  ///< marker of an unaffordable recipe
    std::array<Widget*, kRecipes + 1> Chosen{};          ///< marker of the selected recipe (optional)
    Widget* FrameImage = nullptr;       ///< the selected recipe's frame by rarity
    Widget* TypeImage = nullptr;        ///< the selected recipe's type picture
    Widget* IngredientImage = nullptr;
    Widget* RuneImage = nullptr;
    Widget* IngredientText = nullptr;   ///< held / needed
    Widget* RuneText = nullptr;
    Widget* GoldText = nullptr;
    Widget* RecipeTitle = nullptr;      ///< "Rare weapon" (optional)
    Widget* MakeButton = nullptr;
    Widget* NoClick = nullptr;          ///< blocks every tap while the item is made
    Widget* ResultPanel = nullptr;
    Widget* ResultBack = nullptr;
    Widget* ResultFrame = nullptr;
    Widget* ResultIcon = nullptr;
    Widget* ResultName = nullptr;

    // ---- state
    int Type = 4, Rarity = 1;
    int tempType = 1;  ///< ingredient id of Type
    int runeId = 11;   ///< rune id of Rarity
    int NeedIngridients = 0, NeedRunes = 0, NeedGold = 0;
    std::vector<int> ItemsCanCraft;
    int lastMade = 0;  ///< the id of the last item made

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;

    /// Selects recipe "type+rarity" ("4+3").
    void ClickOnItem(const std::string& TypePlusRarity);
    /// Spends the selected recipe's costs and makes one of its items; nothing when the costs
    /// are not all held.
    void CreateItem();
    void WhatIsAvailable();
    void GetCraftInfo();
    void Activate_TakeItem();
    void CloseResult();

    /// The ingredient a type is made from (weapon 1, armor 2, ring 3, magic 4; 0 otherwise).
    static int IngredientOf(int type);
    /// Whether recipe (type, rarity) can be paid for with what the hero holds now.
    bool Affordable(int type, int rarity) const;

private:
    InventoryManager* Inv() const;
    int Held(int id) const;
    int Coins() const;
    int PriceOf(int type) const;
};

}  // namespace town

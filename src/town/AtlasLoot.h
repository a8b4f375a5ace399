#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Object.h"

namespace platform::ui {
class Widget;
}

namespace town {

class AtlasLoot;

/// One entry of the item atlas: a tap shows its item in the atlas' item panel.
///
/// Made by the atlas from its entry template (prefabs/card_atlas.json).
class AtlasLootItem : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    AtlasLoot* atlasLoot = nullptr;
    int id = 0;  ///< the catalogue index of the item

    Widget* EntryIcon = nullptr;
    Widget* EntryFrame = nullptr;
    Widget* EntryLabel = nullptr;

    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    void ShowStats();
};

/// The item atlas: every item of the catalogue up to the mythic grade, by category (materials
/// and ingredients, weapons, armour, rings, magic). The selector picks the category; a tap on an
/// entry shows the item's picture, name, grade and kind, price and its text or its bonuses. It is
/// built once when the map opens and reads only the catalogue, never the player's bag.
///
/// Scene file: {"type": "AtlasLoot", "Entry": "AtlasCard", "NameColor": ["#rest", "#chosen"],
/// "widgets": {"ListOfItems": [...5], "ScrollRect": [...5], "StatText": [...5], "CategoryName":
/// [...5]}}. The chosen category's name under the selector takes the second colour, the others
/// the first. The grade names and colours are the catalogue's.
class AtlasLoot : public platform::Component {
public:
    using Widget = platform::ui::Widget;
    static constexpr int kLists = 5;
    /// Items above this grade (the legendary and the training pieces) have no entry.
    static constexpr int kTopRarity = 5;

    std::string Entry = "AtlasCard";  ///< the entry template
    std::vector<platform::Color> NameColor;  ///< a category name at rest, and chosen

    std::array<Widget*, kLists> ListOfItems{};
    std::array<Widget*, kLists> ScrollRect{};
    Widget* slider = nullptr;
    Widget* Header = nullptr;
    Widget* ItemPanel = nullptr;   ///< the item panel (hidden until an entry is tapped)
    Widget* ItemIcon = nullptr;
    Widget* ItemFrame = nullptr;
    Widget* ItemName = nullptr;
    Widget* RarityText = nullptr;  ///< the grade's name and the kind of item
    Widget* PriceText = nullptr;
    Widget* StatsBlock = nullptr;
    Widget* ItemText = nullptr;
    std::array<Widget*, 5> StatText{};  ///< PDmg, PDef, MDmg, MDef, Hp
    std::array<Widget*, kLists> CategoryName{};  ///< the names under the selector (optional)

    std::vector<AtlasLootItem*> entries;

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;

    /// The category list an item type belongs to (-1 for a type the atlas does not show).
    static int ListOfType(int type);
    /// The header of a category.
    static const char* HeaderOf(int list);
    /// "Material" for a material; otherwise the grade's name and the kind (" ring", ...).
    static std::string RarityLine(int rarity, int type);

    void OpenList();
    void ShowStats(int id);
    void WriteStats(int id);

private:
    void Build();
};

}  // namespace town

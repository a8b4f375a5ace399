#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/Inventory.h"
#include "platform/Object.h"

namespace platform {
class Scene;
}
namespace platform::ui {
class Widget;
}
namespace core {
struct ItemsList;
}

namespace town {

class itemInventory;
class ItemEquiped;

/// Refreshes the window of the enemy band the hero is touching, when the map has one up, after
/// the equipment or the army changed.
void RefreshEnemyWindow(platform::Scene& scene);

/// The one owner of the player's items on the map: the inventory and the hero's equipment (the
/// lists and rules of core::Inventory), the inventory window's cards, the hero panel's badges
/// and totals, and the item information window. Every change writes the four store keys, saves
/// the store and rebuilds everything derived from them.
///
/// Scene file: {"type": "InventoryManager", "EquipedValue": "0", "InventoryCard": "ItemCard",
/// "TradeCard": "", "EquipBadge": "EquipBadge", "InfoHeight": [text, stats, button], "widgets":
/// {...}}. "TradeCard" names the template of the trader's sell-list cards ("" while the scene has
/// no trader). "InfoHeight" is the item window's height for an item told in words, one with
/// figures, and one with its put-on or take-off button (platform/ui/WindowHeights.h).
class InventoryManager : public platform::Component, public core::Inventory {
public:
    using Widget = platform::ui::Widget;

    // ---- configured with the scene
    std::string EquipedValue = "0";      ///< written to `Equiped_value`, never read
    std::string InventoryCard = "ItemCard";
    std::string TradeCard;
    std::string EquipBadge = "EquipBadge";
    std::vector<float> InfoHeight;  ///< the item window's height: text only, stats, with a button

    // ---- widgets
    Widget* InventoryList = nullptr;     ///< the inventory window's grid of cards
    Widget* SellList = nullptr;          ///< the trader's sell list (optional)
    Widget* ItemCount = nullptr;         ///< "12 items" under the grid (optional)
    std::array<Widget*, 7> SlotHolder{};  ///< the hero panel's holder per equipment slot
    std::array<Widget*, 5> StatText{};   ///< the hero panel's five totals
    Widget* InfoWindow = nullptr;        ///< the item information window
    Widget* InfoIcon = nullptr;
    Widget* InfoFrame = nullptr;         ///< the icon's frame by rarity grade
    Widget* InfoName = nullptr;
    Widget* InfoKind = nullptr;          ///< "Mythic weapon"
    Widget* InfoText = nullptr;          ///< the description of an item without stats
    Widget* InfoStats = nullptr;         ///< the block of the five stats
    std::array<Widget*, 5> InfoStat{};
    Widget* UseButton = nullptr;
    Widget* TakeOffButton = nullptr;

    // ---- working state
    int tempId = 0;    ///< the item shown in the information window
    int tempType = 0;  ///< and its type: the slot put-on and take-off act on
    std::string EquipedID, ID, values;  ///< the texts the last save wrote
    std::vector<itemInventory*> inventoryCards;
    std::vector<itemInventory*> tradeCards;
    std::array<ItemEquiped*, 7> badges{};

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    /// The inventory of the open scene, or nullptr.
    static InventoryManager* Current();

    /// Rebuilds everything from the store: the lists, both card lists, the badges, the totals
    /// and the ingredient and rune counts.
    void LoadInventory();
    /// Writes the four keys from the lists, then saves the store.
    void SaveInventory();
    /// Adds pieces of an item by the stacking rule; saves and reloads.
    void takeItem(int id, int value);
    /// Appends one entry without saving (callers save and reload).
    void takeNewItem(int id, int value);
    /// Wears item `tempId` in slot `tempType`; saves and reloads.
    void putOnItem();
    /// Takes off what slot `tempType` holds; saves and reloads.
    void putOffItem();
    /// The equipment list gets all seven places (the map's start-up).
    void ResizeEquipment();
    /// Places one badge per worn item in the hero panel.
    void CreateEquip();
    /// The totals of the worn items, shown on the hero panel by the stat display rule.
    void getPlayerStats();
    void find_mat();
    void find_crystal();

    /// Opens the information window for an item: with the put-on button (an inventory card of
    /// a wearable item) or with the take-off button (a badge).
    void ShowItemInfo(int id, bool fromBadge);
    void CloseItemInfo();

    /// Writes a bonus by the stat display rule: "-2" in stat colour 0, "0" in colour 1, "+7" in
    /// colour 2.
    static void ShowStat(Widget* text, int value, const core::ItemsList& items);

private:
    void ClearCards();
    /// The short confirmation of a change: the badge of `slot` pulses, and a sound.
    void Confirm(int slot);
};

}  // namespace town

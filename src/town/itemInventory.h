#pragma once
#include "platform/Object.h"

namespace platform::ui {
class Widget;
}

namespace town {

/// One item card: an item's icon in its rarity frame, its count or price. Inventory cards open
/// the item information window with the put-on button. The card's button reaches the card's own
/// object, so every card of a list opens its own item.
///
/// Scene file (a template's component): {"type": "itemInventory", "ItemOnSale": false,
/// "CustomPrice": false, "GoldPrice": false, "CrystalPrice": false}.
class itemInventory : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    int id = 0;                 ///< catalogue item id; 0 for an empty shop card
    int value = 0;              ///< the entry's count, or the pieces a shop card offers
    int indexOfInventory = -1;  ///< sell-list cards: the inventory entry the card stands for
    int type = 0;
    int price = 0;
    bool Stackable = false, haveStats = false;
    bool ItemOnSale = false;    ///< a shop card: its count text is hidden
    bool CustomPrice = false;   ///< the shop sets the price and sells the whole offer at once
    bool GoldPrice = false, CrystalPrice = false;

    Widget* CardIcon = nullptr;
    Widget* CardFrame = nullptr;  ///< the frame of the item's rarity grade (optional)
    Widget* CardCount = nullptr;
    Widget* CardPrice = nullptr;  ///< shop cards (optional)

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    /// Refreshes the card's look from `id` and `value`.
    void UpdateItem();
    /// A tap on an inventory card: the item information window with the put-on button.
    void ItemInfo();
};

/// An equipped item's badge in the hero panel's holder of its slot; a tap opens the item
/// information window with the take-off button.
class ItemEquiped : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    int id = 0;
    Widget* BadgeIcon = nullptr;
    Widget* BadgeFrame = nullptr;  ///< optional

    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    /// Shows the item's icon and frame.
    void Show();
    void takeOff();
};

}  // namespace town

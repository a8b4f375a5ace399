#pragma once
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

class itemInventory;

/// Shuffles the whole list in place (each element swapped with one at or after it) and returns it.
std::vector<int>& Mix_Start_zero(std::vector<int>& num);
/// The same from index 1 on: element 0 stays where it is.
std::vector<int>& Mix(std::vector<int>& num);

/// A shop's stock as the store keeps it: every place's item id, place 0 included, each followed
/// by ";" ("0;0;57;80;").
std::string WriteShopText(const std::vector<int>& ids);
/// Reads a stored stock; a piece that is not a whole number is an empty place.
std::vector<int> ReadShopText(const std::string& text);
/// The rarity grade a roll r of 0..100 gives in the gold shop or in the crystal shop.
int ShopRarity(int r, bool crystalShop);
/// Crystals a crystal-shop card asks for an item of catalogue price `price`.
int CrystalShopPrice(int price);

/// A rotating shop on the map: a row of card places (place 0 is never used) filled with
/// wearable items, drawn anew when its refresh second passes or at once for 50 crystals.
/// GoldShop and CrystalShop differ in their keys, their rarity rolls and their prices.
///
/// Scene file: {"type": "GoldShop" | "CrystalShop", "Places": 7, "Card": "ShopCard",
/// "SpawnTime": 3600, "widgets": {"ShopList": ...}}.
class MapShop : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    int Places = 7;                 ///< card places, place 0 included
    std::string Card = "ShopCard";  ///< the card template
    int SpawnTime = 3600;           ///< seconds between two automatic refreshes
    static constexpr int kRefreshPrice = 50;

    Widget* ShopList = nullptr;
    std::vector<int> ShopId;              ///< the item id of each place, 0 for an empty one
    std::vector<itemInventory*> cards;    ///< the card of each place (entry 0 is null)

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    virtual bool crystalShop() const = 0;
    virtual const char* stockKey() const = 0;
    virtual const char* spawnKey() const = 0;

    void LoadShop();
    void SaveShop();
    void Refresh();
    void manuallyRefrash();
    /// A purchase: every place holding `id` is emptied, then the shop is saved and reloaded.
    void EmptyPlacesOf(int id);
    /// The price the shop asks for item `id`.
    int PriceOf(int id) const;

private:
    void MakeCards();
    void SetPlace(size_t i, int id);
};

class GoldShop : public MapShop {
public:
    bool crystalShop() const override { return false; }
    const char* stockKey() const override { return "SaleForGold"; }
    const char* spawnKey() const override { return "NextGoldShopSpawn"; }
};

class CrystalShop : public MapShop {
public:
    bool crystalShop() const override { return true; }
    const char* stockKey() const override { return "SaleForCrystal"; }
    const char* spawnKey() const override { return "NextCrystShopSpawn"; }
};

}  // namespace town

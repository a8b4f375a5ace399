#pragma once
// The player's items: the inventory (entries of an item id and a count, in order of
// acquisition) and the hero's equipment (one item id per equipment slot), with the rules that
// change them and what is derived from them. The town's inventory keeps its working copy in one
// of these; the battle reads the worn items and their totals through the same functions, so the
// hero panel and the battle always agree.
#include <array>
#include <span>
#include <string>
#include <vector>

namespace core {

class Catalogues;
class SaveStore;

/// Equipment totals, in this order: physical damage, physical defence, magic damage, magic
/// defence, hit points.
using StatTotals = std::array<int, 5>;
enum StatIndex : int { kStatPDmg = 0, kStatPDef = 1, kStatMDmg = 2, kStatMDef = 3, kStatHp = 4 };

/// The worn items as stored under `Equiped_id`, by equipment slot: an unreadable piece is an
/// empty slot, pieces past the last slot are dropped. Empty before anything was ever worn.
std::vector<int> ReadEquipment(const SaveStore& store);
/// The five totals of the worn items (an id outside the catalogue adds nothing).
StatTotals EquipmentTotals(std::span<const int> worn, const Catalogues& catalogues);
/// The item worn in `slot`, or 0.
int WornIn(std::span<const int> worn, int slot);
/// Whether `id` (not 0) is worn in any slot.
bool IsWorn(std::span<const int> worn, int id);

/// Adds pieces of an item to the stored inventory by the stacking rule and saves the store, for
/// scenes and layers that give items without the town's inventory at hand (battle rewards applied
/// on the map, chests, level-up gifts); the town's inventory then reloads ("LoadInventory").
void TakeItemIntoStore(SaveStore& store, const Catalogues& catalogues, int id, int value);

/// The inventory and the equipment as the town works on them. Field names are the ones the
/// town's other windows (trader, forge) write into directly before they save and reload.
class Inventory {
public:
    /// Item id of each entry, in order of acquisition; 0 marks an entry removed since the last
    /// save (a save leaves it out).
    std::vector<int> InventoryID;
    /// Count of each entry, parallel to InventoryID.
    std::vector<int> InventoryValue;
    /// Item id per equipment slot (the slot number is the item's type); empty until the first
    /// put-on or take-off, then exactly kEquipmentSlots long.
    std::vector<int> PlayersSlotId;
    /// Totals of the worn items (StatIndex order).
    StatTotals Stat{};
    /// [k] for k 1..5: the count held of item k (the ingredients and the training weapon).
    std::array<int, 6> HaveMaterials{};
    /// [g] for g 1..5: the count held of the crystal of grade g.
    std::array<int, 6> HaveCrystals{};

    /// The three stored texts.
    struct Texts {
        std::string equipedId;  ///< every slot, empty ones as 0
        std::string ids;        ///< the ids of the live entries
        std::string values;     ///< their counts
    };

    /// Replaces the lists with what the store holds (`Equiped_id`, `Inventory_Id`,
    /// `Inventory_Value`) and derives the totals and counts. Entries without an id are not kept.
    void Read(const SaveStore& store, const Catalogues& catalogues);
    /// The texts a save writes: every equipment slot, and the entries whose id is not 0.
    Texts Write() const;
    /// Writes `Equiped_id`, `Equiped_value`, `Inventory_Id` and `Inventory_Value` in this
    /// order (no save).
    void WriteTo(SaveStore& store, const std::string& equipedValue) const;
    /// Works out Stat, HaveMaterials and HaveCrystals from the lists.
    void Derive(const Catalogues& catalogues);

    /// The stacking rule: a stackable item that is already held adds to its first entry;
    /// anything else becomes a new entry at the end. Any id and count is taken.
    void Add(int id, int value, const Catalogues& catalogues);
    /// A new entry at the end, whatever is already held.
    void Append(int id, int value);
    /// Index of the first entry holding `id`, or -1.
    int Find(int id) const;

    /// Wears item `id` in equipment slot `slot` (1, 3, 4 or 5): the item worn there before goes
    /// back into the inventory by the stacking rule, then the first entry of `id` is cleared
    /// (whatever its count). Returns false, and changes nothing, for a slot that takes no item.
    bool PutOn(int id, int slot, const Catalogues& catalogues);
    /// Empties equipment slot `slot` and puts what it held back into the inventory. Returns the
    /// item taken off (0 when the slot was empty).
    int TakeOff(int slot, const Catalogues& catalogues);

private:
    void MakeSlots();
};

}  // namespace core

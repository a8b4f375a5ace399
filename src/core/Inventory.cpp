/*
 * Turns the stored text lists of items and worn equipment into vectors, applies the stacking and
 * wearing rules to them and turns them back into text. `Read` fills the lists and ends with
 * `Derive`, which works out the totals and counts from them. `Add`, `Append`, `PutOn` and
 * `TakeOff` change the lists alone, so `Derive` has to run again before `Stat`, `HaveMaterials` or
 * `HaveCrystals` are read. `InventoryID` and `InventoryValue` are paired by index, and a removed
 * entry stays in place with id 0 until `Write` leaves it out.
 */
#include "core/Inventory.h"

#include <algorithm>
#include <limits>

#include "core/Catalogues.h"
#include "core/ItemIds.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"

namespace core {

std::vector<int> ReadEquipment(const SaveStore& store) {
    // `kNone` is an int, so this is the overload whose second argument fills unreadable pieces,
    // not the one that takes a slot count. The result can be shorter than `kEquipmentSlots`, even
    // empty.
    std::vector<int> worn = ListCodec::ReadSlots(store.GetString(StoreKeys::kEquipedId), ItemIds::kNone);
    // The hero has a fixed number of places: an item listed past them is not worn.
    if (worn.size() > static_cast<size_t>(kEquipmentSlots)) worn.resize(kEquipmentSlots);
    return worn;
}

// Sums over positions, not distinct ids: an id listed in two slots counts twice.
StatTotals EquipmentTotals(std::span<const int> worn, const Catalogues& catalogues) {
    StatTotals total{};
    for (int id : worn) {
        if (id == ItemIds::kNone) continue;
        const ItemData& it = catalogues.Item(id);
        total[kStatPDmg] += it.PDmg;
        total[kStatPDef] += it.PDef;
        total[kStatMDmg] += it.MDmg;
        total[kStatMDef] += it.MDef;
        total[kStatHp] += it.Hp;
    }
    return total;
}

int WornIn(std::span<const int> worn, int slot) {
    // The sign is tested before the cast, since a negative slot would become a huge index. A list
    // shorter than the slot number reads as an empty slot.
    return slot >= 0 && static_cast<size_t>(slot) < worn.size() ? worn[static_cast<size_t>(slot)] : ItemIds::kNone;
}

bool IsWorn(std::span<const int> worn, int id) {
    return id != ItemIds::kNone && std::find(worn.begin(), worn.end(), id) != worn.end();
}

// Works on a fresh copy read from the store. An `Inventory` already in memory does not see the new
// item, and writing that one out afterwards would overwrite it, so it must be read again first.
void TakeItemIntoStore(SaveStore& store, const Catalogues& catalogues, int id, int value) {
    Inventory inv;
    inv.Read(store, catalogues);
    inv.Add(id, value, catalogues);
    const Inventory::Texts texts = inv.Write();
    // The worn items and `Equiped_value` are left as they are.
    store.SetString(StoreKeys::kInventoryId, texts.ids);
    store.SetString(StoreKeys::kInventoryValue, texts.values);
    store.Save();
}

void Inventory::Read(const SaveStore& store, const Catalogues& catalogues) {
    PlayersSlotId = ReadEquipment(store);
    InventoryID.clear();
    InventoryValue.clear();
    for (const ListCodec::Entry& e : ListCodec::ReadEntries(store.GetString(StoreKeys::kInventoryId),
                                                            store.GetString(StoreKeys::kInventoryValue))) {
        // Id 0 marks a removed entry; a save never keeps one, so neither does a load.
        if (e.id == ItemIds::kNone) continue;
        InventoryID.push_back(e.id);
        InventoryValue.push_back(e.count);
    }
    // Comes last because it needs all three lists filled.
    Derive(catalogues);
}

Inventory::Texts Inventory::Write() const {
    std::vector<ListCodec::Entry> live;
    // Other code may write the two lists directly, so only indexes present in both are paired.
    const size_t n = std::min(InventoryID.size(), InventoryValue.size());
    for (size_t k = 0; k < n; ++k)
        if (InventoryID[k] != ItemIds::kNone) live.push_back({InventoryID[k], InventoryValue[k]});
    ListCodec::EntryTexts texts = ListCodec::WriteEntries(live);
    return {ListCodec::Write(PlayersSlotId), std::move(texts.ids), std::move(texts.counts)};
}

// `equipedValue` is passed through unchanged, as this class holds nothing to build it from. The
// caller still has to save the store.
void Inventory::WriteTo(SaveStore& store, const std::string& equipedValue) const {
    const Texts texts = Write();
    store.SetString(StoreKeys::kEquipedId, texts.equipedId);
    store.SetString(StoreKeys::kEquipedValue, equipedValue);
    store.SetString(StoreKeys::kInventoryId, texts.ids);
    store.SetString(StoreKeys::kInventoryValue, texts.values);
}

void Inventory::Derive(const Catalogues& catalogues) {
    Stat = EquipmentTotals(PlayersSlotId, catalogues);
    // The loop below sets only ids that are present, so without clearing, an item that is gone
    // would keep its old count.
    HaveMaterials.fill(0);
    HaveCrystals.fill(0);
    const size_t n = std::min(InventoryID.size(), InventoryValue.size());
    // A later entry of the same id overwrites an earlier one's count.
    for (size_t k = 0; k < n; ++k) {
        const int id = InventoryID[k];
        if (id >= ItemIds::kFirstMaterialCount && id <= ItemIds::kLastMaterialCount)
            HaveMaterials[static_cast<size_t>(id)] = InventoryValue[k];
        // Grade 0 means the id is no crystal and is skipped; id 13 gives grade 3 and fills
        // `HaveCrystals[3]`.
        if (const int grade = ItemIds::GradeOfCrystal(id)) HaveCrystals[static_cast<size_t>(grade)] = InventoryValue[k];
    }
}

int Inventory::Find(int id) const {
    const auto it = std::find(InventoryID.begin(), InventoryID.end(), id);
    return it == InventoryID.end() ? -1 : static_cast<int>(it - InventoryID.begin());
}

void Inventory::Add(int id, int value, const Catalogues& catalogues) {
    // Id 0 is never looked up, since `Find(0)` could hit a removed entry and put the count there.
    const int at = catalogues.Item(id).Stackable && id != ItemIds::kNone ? Find(id) : -1;
    if (at < 0 || static_cast<size_t>(at) >= InventoryValue.size()) {
        Append(id, value);
        return;
    }
    // Counts stop at the largest whole number instead of turning negative.
    long long sum = static_cast<long long>(InventoryValue[static_cast<size_t>(at)]) + value;
    // Holds the sum at both ends: 2147483640 plus 10 is stored as 2147483647.
    sum = std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    InventoryValue[static_cast<size_t>(at)] = static_cast<int>(sum);
}

void Inventory::Append(int id, int value) {
    // Brings the counts to the length of the ids first, padding with 0 or cutting extras, so that
    // the new id and count land on the same index.
    InventoryValue.resize(InventoryID.size(), 0);
    InventoryID.push_back(id);
    InventoryValue.push_back(value);
}

void Inventory::MakeSlots() { PlayersSlotId.resize(kEquipmentSlots, ItemIds::kNone); }

bool Inventory::PutOn(int id, int slot, const Catalogues& catalogues) {
    if (!IsWearableType(slot) || id == ItemIds::kNone) return false;
    // The index stays right across the `Add` below, which only changes a count or appends and
    // never moves an entry.
    const int found = Find(id);
    // What the slot held goes back first, so that it lands on its stack or at the end.
    if (const int old = WornIn(PlayersSlotId, slot); old != ItemIds::kNone) Add(old, 1, catalogues);
    if (found >= 0) {
        InventoryID[static_cast<size_t>(found)] = ItemIds::kNone;
        if (static_cast<size_t>(found) < InventoryValue.size()) InventoryValue[static_cast<size_t>(found)] = 0;
    }
    // The slot list may still be empty here; it must have its full length before it is indexed.
    MakeSlots();
    PlayersSlotId[static_cast<size_t>(slot)] = id;
    return true;
}

// The slot is emptied before its item goes back. An out-of-range slot returns 0, though the slot
// list has been brought to full length by then.
int Inventory::TakeOff(int slot, const Catalogues& catalogues) {
    MakeSlots();
    if (slot < 0 || slot >= kEquipmentSlots) return ItemIds::kNone;
    const int old = PlayersSlotId[static_cast<size_t>(slot)];
    PlayersSlotId[static_cast<size_t>(slot)] = ItemIds::kNone;
    // Only what was worn comes back: a second tap on an emptied badge makes no item.
    if (old != ItemIds::kNone) Add(old, 1, catalogues);
    return old;
}

}  // namespace core

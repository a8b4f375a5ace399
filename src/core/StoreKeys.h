#pragma once
// Names of the store's keys that code builds from a number, and of the list keys, so that no
// code spells a key at run time. Every name given here is in the store's table (a test checks
// it); a slot number outside 1..3 names no key and is refused.
#include <array>
#include <stdexcept>

namespace core {
class SaveStore;
}

namespace core::StoreKeys {

/// Whose army slot: the player's (`Slot_N_Id`, `Slot_N_quant`) or the coming enemy's
/// (`Enemy_Slot_N_id`, `Enemy_Slot_N_quant`).
enum class Army { Player, Enemy };

constexpr int kArmySlots = 3;  ///< army slots are numbered 1..3

namespace detail {
constexpr std::array<const char*, 4> kPlayerId{nullptr, "Slot_1_Id", "Slot_2_Id", "Slot_3_Id"};
constexpr std::array<const char*, 4> kPlayerQuant{nullptr, "Slot_1_quant", "Slot_2_quant", "Slot_3_quant"};
constexpr std::array<const char*, 4> kEnemyId{nullptr, "Enemy_Slot_1_id", "Enemy_Slot_2_id", "Enemy_Slot_3_id"};
constexpr std::array<const char*, 4> kEnemyQuant{nullptr, "Enemy_Slot_1_quant", "Enemy_Slot_2_quant",
                                                 "Enemy_Slot_3_quant"};
constexpr int Checked(int slot) {
    // In a constant expression a bad slot does not compile; at run time it throws.
    if (slot < 1 || slot > kArmySlots) throw std::out_of_range("army slots are numbered 1 to 3");
    return slot;
}
}  // namespace detail

/// The class id key of army slot `slot` (1..3).
constexpr const char* SlotId(Army army, int slot) {
    return (army == Army::Player ? detail::kPlayerId : detail::kEnemyId)[static_cast<size_t>(detail::Checked(slot))];
}
/// The count key of army slot `slot` (1..3).
constexpr const char* SlotQuant(Army army, int slot) {
    return (army == Army::Player ? detail::kPlayerQuant
                                 : detail::kEnemyQuant)[static_cast<size_t>(detail::Checked(slot))];
}

// The list keys.
constexpr const char* kInventoryId = "Inventory_Id";
constexpr const char* kInventoryValue = "Inventory_Value";
constexpr const char* kEquipedId = "Equiped_id";
constexpr const char* kEquipedValue = "Equiped_value";
constexpr const char* kReserveId = "ReserveId";
constexpr const char* kReserveValue = "ReserveValue";
constexpr const char* kAcceptedQuests = "AcceptedQuests";
constexpr const char* kValueInQuest = "ValueInQuest";
constexpr const char* kCurValueInQuest = "CurValueInQuest";
constexpr const char* kEnemyIsDead = "EnemyIsDead";
constexpr const char* kEnemySpawnTime = "EnemySpawnTime";
constexpr const char* kEnemyLvls = "EnemyLvls";
constexpr const char* kEnemyPawns = "EnemyPawns";
constexpr const char* kMaxEnemyIndex = "MaxEnemyIndex";
constexpr const char* kChestSpawnTime = "ChestSpawnTime";
constexpr const char* kSaleForCrystal = "SaleForCrystal";
constexpr const char* kSaleForGold = "SaleForGold";

/// Every name above, for the test that holds them to the store's table.
constexpr std::array<const char*, 17> kListKeys{
    kInventoryId,   kInventoryValue, kEquipedId,       kEquipedValue, kReserveId,     kReserveValue,
    kAcceptedQuests, kValueInQuest,  kCurValueInQuest, kEnemyIsDead,  kEnemySpawnTime, kEnemyLvls,
    kEnemyPawns,    kMaxEnemyIndex,  kChestSpawnTime,  kSaleForCrystal, kSaleForGold};

}  // namespace core::StoreKeys

namespace core {

/// One army slot as stored: a pawn class id and a count; a count of 0 or less is an empty slot.
struct ArmySlot {
    int id = 0;
    int count = 0;
    bool Empty() const { return count <= 0; }
    bool operator==(const ArmySlot&) const = default;
};

/// An army as stored, by slot number (index 0 is unused and stays empty).
using ArmySlots = std::array<ArmySlot, 4>;

/// Reads the three slots of an army from the store.
ArmySlots ReadArmy(const SaveStore& store, StoreKeys::Army whose);
/// Writes the three slots of an army (no save).
void WriteArmy(SaveStore& store, StoreKeys::Army whose, const ArmySlots& army);

}  // namespace core

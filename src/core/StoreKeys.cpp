#include "core/StoreKeys.h"

#include "core/SaveStore.h"

namespace core {

ArmySlots ReadArmy(const SaveStore& store, StoreKeys::Army whose) {
    ArmySlots army{};
    for (int n = 1; n <= StoreKeys::kArmySlots; ++n)
        army[static_cast<size_t>(n)] = {store.GetInt(StoreKeys::SlotId(whose, n)),
                                        store.GetInt(StoreKeys::SlotQuant(whose, n))};
    return army;
}

void WriteArmy(SaveStore& store, StoreKeys::Army whose, const ArmySlots& army) {
    for (int n = 1; n <= StoreKeys::kArmySlots; ++n) {
        store.SetInt(StoreKeys::SlotId(whose, n), army[static_cast<size_t>(n)].id);
        store.SetInt(StoreKeys::SlotQuant(whose, n), army[static_cast<size_t>(n)].count);
    }
}

}  // namespace core

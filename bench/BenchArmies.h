#pragma once
// The armies every battle benchmark fights with, written into the store.
#include <array>
#include <string>

#include "core/SaveStore.h"

namespace bench {

/// Resets the store and writes both armies (three full stacks a side of different weights and
/// specials), the course as finished and the battle speed.
inline void WriteBenchArmies(core::SaveStore& s, int speed) {
    s.ResetToDefaults();
    s.SetInt("Training", 10);
    s.SetInt("LastTimeScale", speed);
    s.SetInt("AttackedEnemyLvl", 4);
    const std::array<std::array<int, 2>, 3> player{{{1, 10}, {4, 8}, {6, 6}}};
    const std::array<std::array<int, 2>, 3> enemy{{{5, 8}, {7, 6}, {2, 8}}};
    for (int n = 1; n <= 3; ++n) {
        const auto i = static_cast<size_t>(n - 1);
        s.SetInt("Slot_" + std::to_string(n) + "_Id", player[i][0]);
        s.SetInt("Slot_" + std::to_string(n) + "_quant", player[i][1]);
        s.SetInt("Enemy_Slot_" + std::to_string(n) + "_id", enemy[i][0]);
        s.SetInt("Enemy_Slot_" + std::to_string(n) + "_quant", enemy[i][1]);
    }
}

}  // namespace bench

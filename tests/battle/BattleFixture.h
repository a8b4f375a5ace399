#pragma once
// Opens the battle scene on the headless engine with two armies from the store; taps, reads
// and steps it through the shared scene fixture. Shared by the battle tests.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "battle/Match.h"
#include "battle/PawnStats.h"
#include "battle/TempStats.h"
#include "battle/UiManager.h"
#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/ui/Widget.h"
#include "SceneFixture.h"

namespace battle::testing {

/// A vibrator that is there, so that pulses are recorded.
class RecordingVibrator : public platform::Vibrator {
public:
    bool HasVibrator() const override { return true; }
};

/// One army slot: class id and unit count.
struct Stack {
    int id = 0;
    int quant = 0;
};
using Army = std::array<Stack, 3>;

class BattleFixture : public rpgtest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        core::Catalogues::Load(engine.dataDir);
        store().ResetToDefaults();
        engine.vibrator = std::make_unique<RecordingVibrator>();
        // A finished tutorial and a level-2 band unless a test says otherwise.
        store().SetInt("Training", 10);
        store().SetInt("AttackedEnemyLvl", 2);
    }
    void TearDown() override { platform::Engine::Get().time.timeScale = 1.f; }

    static core::SaveStore& store() { return core::SaveStore::Instance(); }

    /// Writes both armies to the store (the player's slot keys and the enemy's).
    void SetArmies(const Army& player, const Army& enemy) {
        for (int n = 1; n <= 3; ++n) {
            const auto& p = player[static_cast<size_t>(n - 1)];
            const auto& e = enemy[static_cast<size_t>(n - 1)];
            store().SetInt("Slot_" + std::to_string(n) + "_Id", p.id);
            store().SetInt("Slot_" + std::to_string(n) + "_quant", p.quant);
            store().SetInt("Enemy_Slot_" + std::to_string(n) + "_id", e.id);
            store().SetInt("Enemy_Slot_" + std::to_string(n) + "_quant", e.quant);
        }
    }

    /// Opens "matchScene" from its file. Nothing has started yet: the first frame starts it.
    platform::Scene& Open() {
        platform::Scene& s = SceneFixture::Open("matchScene");
        match = s.FindComponent<Match>();
        ui = s.FindComponent<UiManager>();
        return s;
    }

    /// Opens the scene and runs it until the stacks are loaded (the start button is usable).
    platform::Scene& OpenLoaded() {
        platform::Scene& s = Open();
        Advance(1.3f);
        return s;
    }

    /// A widget by unique name, or "Name/Child/..." (the battle tests' short name for Find).
    platform::ui::Widget* W(const std::string& path) const { return Find(path); }

    PawnStats& Pawn(int globalNumber) const { return *match->AllPawnStats[static_cast<size_t>(globalNumber)]; }
    TempStats& Health(int globalNumber) const { return *match->tempStats[static_cast<size_t>(globalNumber)]; }
    const RecordingVibrator& vibrator() const { return static_cast<const RecordingVibrator&>(*engine.vibrator); }

    Match* match = nullptr;
    UiManager* ui = nullptr;
};

}  // namespace battle::testing

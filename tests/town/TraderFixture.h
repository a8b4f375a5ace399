#pragma once
// The whole map scene with a store set up by the test: the trader, the shops, the wandering
// traders and the chests as the player meets them.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/Catalogues.h"
#include "core/GameTimer.h"
#include "core/SaveStore.h"
#include "town/InventoryManager.h"
#include "town/TraderSc.h"

namespace rpgtest {

class TraderFixture : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        store.ResetToDefaults();
        store.SetInt("Training", 10);  // past the training course
    }
    void TearDown() override { store.ResetToDefaults(); }

    /// Opens the map on the store as the test left it and runs its start-up.
    platform::Scene& OpenMap() {
        engine.LoadScene("Map");
        Frame();
        Frame();
        inv = scene().FindComponent<town::InventoryManager>();
        trader = scene().FindComponent<town::TraderSc>();
        EXPECT_NE(inv, nullptr);
        EXPECT_NE(trader, nullptr);
        return scene();
    }
    /// The game clock's current second.
    int Now() const {
        auto* clock = core::GameTimer::Current();
        return clock ? static_cast<int>(clock->CurTime) : 0;
    }
    /// The first catalogue item (from index 1 on) that fits.
    template <class F>
    int FirstItem(F fits) const {
        const auto& items = cat.itemsList.item;
        for (size_t i = 1; i < items.size(); ++i)
            if (fits(items[i])) return static_cast<int>(i);
        return 0;
    }

    core::SaveStore& store = core::SaveStore::Instance();
    const core::Catalogues& cat = core::Catalogues::Get();
    town::InventoryManager* inv = nullptr;
    town::TraderSc* trader = nullptr;
};

}  // namespace rpgtest

// The pause window's sound and vibration toggles: one window file and one component behind them,
// the same in the battle and on the map.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/PauseToggles.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SceneFile.h"
#include "platform/ui/Widget.h"

namespace {

// The parameter is a scene name, so each TEST_P body runs once per scene. The settings live in the
// process-wide SaveStore, which SetUp puts back to its defaults; a test that needs another
// starting value sets it before calling Open().
class PauseTogglesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        platform::Log::SetMuted(true);
        core::SaveStore::Instance().ResetToDefaults();
        platform::Random::Seed(3);
    }
    platform::Scene& Open() {
        engine.LoadScene(GetParam());
        engine.Frame(0.02f);
        return *engine.scene();
    }
    bool Shown(const char* name) {
        auto* w = engine.scene()->Widget(name);
        // EXPECT_NE records the failure but carries on, so the return below still has to guard
        // against null. A missing widget reads as hidden, yet the test fails even where hidden was
        // expected.
        EXPECT_NE(w, nullptr) << name;
        return w && w->shown;
    }
    /// Opens the pause window and taps the middle of a widget with the pointer.
    void Tap(const char* name) {
        // Shown directly, without a pause button; the scene must have a PauseWindow, as the
        // pointer is not checked.
        engine.scene()->Widget("PauseWindow")->shown = true;
        auto* w = engine.scene()->Widget(name);
        ASSERT_NE(w, nullptr) << name;
        // Laid out again after the window is shown, so that the rect read below is current.
        platform::ui::Canvas::Layout(engine.scene()->ui());
        // The hidden button of a pair cannot be tapped: SoundBtn1 needs sounds switched off first.
        // A failed ASSERT leaves only Tap, and the calling test goes on.
        ASSERT_TRUE(w->VisibleInTree()) << name;
        const platform::Vec2 p = w->rect.Centre();
        // Press and release each get their own frame, so the engine sees both states.
        engine.input.SetPointer(p, true);
        engine.Frame(0.02f);
        engine.input.SetPointer(p, false);
        engine.Frame(0.02f);
    }
    platform::Engine engine;
};

TEST_P(PauseTogglesTest, TheSceneOpensWithTheStoredSettingsShown) {
    core::SaveStore::Instance().SetBool("Sounds", false);
    Open();
    EXPECT_FALSE(Shown("SoundBtn0"));
    EXPECT_TRUE(Shown("SoundBtn1"));
    EXPECT_TRUE(Shown("VibroBtn0"));
    EXPECT_FALSE(Shown("VibroBtn1"));
}

TEST_P(PauseTogglesTest, EachButtonSwitchesItsSettingAndShowsTheOtherOfThePair) {
    auto& store = core::SaveStore::Instance();
    Open();
    Tap("SoundBtn0");
    EXPECT_FALSE(store.GetBool("Sounds"));
    EXPECT_TRUE(Shown("SoundBtn1"));
    EXPECT_FALSE(Shown("SoundBtn0"));
    EXPECT_TRUE(store.GetBool("Vibration")) << "one toggle must not switch the other";
    Tap("SoundBtn1");
    EXPECT_TRUE(store.GetBool("Sounds"));
    EXPECT_TRUE(Shown("SoundBtn0"));

    Tap("VibroBtn0");
    EXPECT_FALSE(store.GetBool("Vibration"));
    EXPECT_TRUE(Shown("VibroBtn1"));
    EXPECT_FALSE(Shown("VibroBtn0"));
    EXPECT_TRUE(store.GetBool("Sounds"));
}

TEST_P(PauseTogglesTest, ThePauseWindowComesFromTheSharedFile) {
    const nlohmann::json d = engine.ReadSceneFile(GetParam());
    const auto& children = d["ui"]["children"];
    // Counted because a scene without the window would otherwise pass with nothing checked.
    int found = 0;
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].value("name", "") == "PauseWindow") {
            ++found;
            EXPECT_EQ(platform::scenefile::SourceOf(d, "/ui/children/" + std::to_string(i)), "ui/pause.json");
        }
    EXPECT_EQ(found, 1);
}

INSTANTIATE_TEST_SUITE_P(BattleAndMap, PauseTogglesTest, ::testing::Values("matchScene", "Map"));

TEST(PauseToggles, ASceneWithoutTheWindowStillSwitchesTheSetting) {
    platform::Log::SetMuted(true);
    core::SaveStore::Instance().ResetToDefaults();
    platform::Engine engine;
    // An empty object gives a scene with no toggle buttons to update. Both settings start as true,
    // so one change each must leave false.
    platform::Scene& s = engine.OpenScene("Bare", nlohmann::json::object());
    core::PauseToggles::ChangeSoundsIn(s);
    core::PauseToggles::ChangeVibroIn(s);
    EXPECT_FALSE(core::SaveStore::Instance().GetBool("Sounds"));
    EXPECT_FALSE(core::SaveStore::Instance().GetBool("Vibration"));
}

}  // namespace

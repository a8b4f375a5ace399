#pragma once
// A scene on the headless engine, driven as a player would: open it, run frames, tap widgets,
// read what they show. Every scene test builds on it (the battle's fixture adds its armies).
//
//     class ChestTest : public rpgtest::SceneFixture {};
//     TEST_F(ChestTest, OpeningShowsThePrize) {
//         Open("Map");                       // data/scenes/Map.json with its includes
//         Tap("ChestButton");                // press and release on its centre, two frames
//         EXPECT_TRUE(Shown("PrizeWindow"));
//         EXPECT_EQ(Text("PrizeWindow/Title"), "A chest");
//         Advance(2.f);                      // two seconds of frames
//     }
//
// Scenes opened here are strict (see platform::Checks): a missing widget or a binding to no
// operation fails the test where the scene opens.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"

namespace rpgtest {

class SceneFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.f / 60.f;

    void SetUp() override {
        platform::Log::SetMuted(true);
        platform::Log::Clear();
        platform::Random::Seed(7);
    }

    platform::Scene& scene() const { return *engine.scene(); }

    /// Opens data/scenes/NAME.json (with its included windows and prefabs). Nothing has
    /// started yet: the first frame starts it.
    platform::Scene& Open(const std::string& name) { return engine.OpenScene(name, engine.ReadSceneFile(name)); }
    /// Opens a scene written by the test.
    platform::Scene& Open(const std::string& name, const nlohmann::json& description) {
        return engine.OpenScene(name, description);
    }

    void Frame() { engine.Frame(kFrame); }
    /// Runs whole frames covering `seconds` of real time.
    void Advance(float seconds) {
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) Frame();
    }

    /// Presses and releases the pointer on the centre of a visible widget (two frames).
    void Tap(const std::string& path) {
        platform::ui::Widget* w = Find(path);
        ASSERT_NE(w, nullptr) << "no widget " << path;
        Tap(*w, path);
    }
    void Tap(platform::ui::Widget& w, const std::string& label = "the widget") {
        platform::ui::Canvas::Layout(scene().ui());
        ASSERT_TRUE(w.VisibleInTree()) << label << " is hidden";
        const platform::Vec2 p = w.rect.Centre();
        engine.input.SetPointer(p, true);
        Frame();
        engine.input.SetPointer(p, false);
        Frame();
    }

    /// A widget by unique name, or "Name/Child/..." below the first widget of that name.
    platform::ui::Widget* Find(const std::string& path) const {
        if (!engine.scene()) return nullptr;
        auto slash = path.find('/');
        platform::ui::Widget* w = engine.scene()->Widget(path.substr(0, slash));
        if (!w || slash == std::string::npos) return w;
        return w->Find(path.substr(slash + 1));
    }
    /// The text of a widget, or "<missing PATH>".
    std::string Text(const std::string& path) const {
        auto* w = Find(path);
        return w ? w->text : "<missing " + path + ">";
    }
    /// Shown with all its parents.
    bool Shown(const std::string& path) const {
        auto* w = Find(path);
        return w && w->VisibleInTree();
    }

    platform::Engine engine;
};

}  // namespace rpgtest

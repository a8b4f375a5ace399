// The frame loop's side of a still screen and of smooth motion: a frame is drawn only when its
// picture changed, the loop knows when the next timer is due, and moving bodies are drawn
// between their last two physics steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/Body.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/TileLayer.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/Widget.h"

using namespace platform;
using nlohmann::json;

namespace {

constexpr float kFrame = 1.f / 60;

class CountingRenderer : public Renderer {
public:
    int renders = 0;
    void Render(Scene&) override { ++renders; }
    bool Screenshot(Scene&, const std::string&) override { return false; }
};

/// A board with a camera, a sprite, a tile layer, a resting and a sliding pawn, and a few widgets.
const json kStill = json::parse(R"({
  "objects": [
    {"name": "Cam", "components": [{"type": "Camera", "size": 480, "main": true}]},
    {"name": "Tiles", "components": [{"type": "TileLayer", "cellSize": 10, "width": 2, "height": 1, "tiles": [1, 2]}]},
    {"name": "Marker", "position": [50, 50], "components": [{"type": "Sprite", "shape": "circle", "size": [10, 10]}]},
    {"name": "Pawn", "position": [0, 0], "components": [
      {"type": "Body", "radius": 6.5, "mass": 1, "drag": 0},
      {"type": "Sprite", "shape": "circle", "size": [13, 13], "color": "#FF0000"}],
     "children": [{"name": "Badge", "position": [0, 10], "components": [{"type": "Sprite", "size": [4, 4]}]}]}
  ],
  "ui": {"name": "Root", "color": "#00000000", "children": [
    {"name": "Title", "type": "text", "text": "Hello", "pos": [0, -300]},
    {"name": "Name", "type": "input", "pos": [0, -200]},
    {"name": "Go", "type": "button", "text": "Go", "pos": [0, 300]}]}
})");

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetMuted(true);
        auto r = std::make_unique<CountingRenderer>();
        counter = r.get();
        engine.renderer = std::move(r);
        scene = &engine.OpenScene("Still", kStill);
    }
    /// Runs frames and returns how many were drawn.
    int Frames(int n) {
        const int before = counter->renders;
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
        return counter->renders - before;
    }
    Engine engine;
    CountingRenderer* counter = nullptr;
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(FrameTest, AStillScreenIsDrawnOnceAndEachVisibleChangeDrawsItAgain) {
    EXPECT_EQ(Frames(1), 1) << "a new scene is drawn";
    EXPECT_EQ(Frames(30), 0) << "nothing changed: nothing drawn";
    EXPECT_FALSE(engine.frameDrawn());

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a text", [&] { scene->Widget("Title")->text = "Hello!"; }},
        {"a widget hidden", [&] { scene->Widget("Go")->shown = false; }},
        {"a button pressed", [&] { scene->Widget("Name")->focused = true; }},
        {"typed text", [&] { scene->Widget("Name")->text += "a"; }},
        {"a sprite's colour", [&] { scene->Find("Marker")->GetComponent<Sprite>()->color = ui::Color{1, 2, 3, 255}; }},
        {"an object moved", [&] { scene->Find("Marker")->SetPosition({51, 50}); }},
        {"an object turned", [&] { scene->Find("Marker")->local().rotation = 30; }},
        {"a sprite hidden", [&] { scene->Find("Marker")->GetComponent<Sprite>()->visible = false; }},
        {"a child object", [&] { scene->Find("Badge")->local().scale = 2; }},
        {"an object switched off", [&] { scene->Find("Badge")->SetActive(false); }},
        {"the camera moved", [&] { scene->Find("Cam")->SetPosition({0, 5}); }},
        {"the camera zoomed", [&] { scene->Find("Cam")->GetComponent<Camera>()->size = 300; }},
        {"a tile", [&] { scene->Find("Tiles")->GetComponent<TileLayer>()->SetTile(1, 0, 7); }},
        {"a redraw asked for", [&] { engine.RequestRedraw(); }},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(Frames(1), 1) << c.what;
        EXPECT_EQ(Frames(3), 0) << c.what << ": drawn once, then still again";
    }

    // An effect running draws every frame until it ends.
    scene->Widget("Title")->Play("TitlePulse");
    EXPECT_EQ(Frames(5), 5);
    Frames(120);
    EXPECT_EQ(Frames(5), 0) << "the effect is over";

    // A moving body draws every frame; at rest it costs nothing again.
    auto* body = scene->Find("Pawn")->GetComponent<Body>();
    body->SetVelocity({120, 0});  // two pixels a frame here
    Frames(2);
    EXPECT_EQ(Frames(20), 20);
    body->SetVelocity({});
    Frames(2);
    EXPECT_EQ(Frames(10), 0);

    // A drift too slow to see costs a frame only once it adds up to a whole pixel.
    Object& marker = *scene->Find("Marker");
    marker.GetComponent<Sprite>()->visible = true;
    scene->Find("Cam")->GetComponent<Camera>()->size = 480;  // one pixel a world unit again
    EXPECT_EQ(Frames(1), 1);
    int drawn = 0;
    for (int i = 0; i < 16; ++i) {
        marker.SetPosition(marker.position() + Vec2{0.25f, 0});
        drawn += Frames(1);
    }
    EXPECT_EQ(drawn, 4) << "four pixels in sixteen frames";
    // A turn counts by how far it moves the edge: a tenth of a degree is nothing on a 10-unit sprite.
    marker.local().rotation += 0.1f;
    EXPECT_EQ(Frames(1), 0);
    marker.local().rotation += 15.f;
    EXPECT_EQ(Frames(1), 1);

    engine.OpenScene("Again", kStill);
    EXPECT_EQ(Frames(1), 1) << "another scene, even a look-alike, is drawn";
}

TEST_F(FrameTest, ADeveloperSeesWhatMadeEachFrameDraw) {
    engine.explainRedraws = true;
    Frames(1);
    EXPECT_EQ(engine.redrawReasons().at("new scene"), 1);
    scene->Widget("Title")->text = "Hello!";
    Frames(1);
    scene->Find("Marker")->SetPosition({60, 50});
    Frames(1);
    engine.RequestRedraw();
    Frames(1);
    const auto& why = engine.redrawReasons();
    EXPECT_EQ(why.count("Root/Title"), 1u);
    EXPECT_EQ(why.count("moved Marker"), 1u);
    EXPECT_EQ(why.count("asked for"), 1u);
    EXPECT_EQ(why.size(), 4u) << "nothing else changed";
    Frames(static_cast<int>(Engine::kExplainPeriod / kFrame) + 1);
    EXPECT_TRUE(Log::Contains("Frames in 10.0 s")) << "summed up in the log";
    EXPECT_TRUE(engine.redrawReasons().empty()) << "and counted afresh";
}

TEST_F(FrameTest, TheLoopKnowsWhenTheNextTimerIsDueInRealTime) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    EXPECT_EQ(engine.SecondsToNextCall(), kNever);
    auto* sprite = scene->Find("Marker")->GetComponent<Sprite>();
    sprite->RegisterOperation("Blink", [sprite] { sprite->visible = !sprite->visible; });
    sprite->Invoke("Blink", 2.f);
    EXPECT_NEAR(engine.SecondsToNextCall(), 2.0, 1e-9);
    engine.time.timeScale = 2;  // a battle at 2x: game time runs twice as fast
    EXPECT_NEAR(engine.SecondsToNextCall(), 1.0, 1e-9);
    engine.time.timeScale = 0;
    EXPECT_EQ(engine.SecondsToNextCall(), kNever) << "frozen game time: no timer comes due";
    engine.time.timeScale = 1;
    Frames(1);
    EXPECT_NEAR(engine.SecondsToNextCall(), 2.0 - kFrame, 1e-6);
    EXPECT_FALSE(engine.busy());
    engine.LoadSceneAsync("Elsewhere");
    EXPECT_TRUE(engine.busy()) << "a scene load needs its frames whatever the picture";
}

TEST_F(FrameTest, TheLoopRestsOutTheFrameAfterADrawingAndTillTheNextTimerWhenStill) {
    constexpr double kBudget = 1.0 / 60, kSpent = 0.004;
    Frames(1);
    ASSERT_TRUE(engine.frameDrawn());
    Engine::Rest rest = engine.NextRest(kBudget, kSpent, false);
    EXPECT_NEAR(rest.seconds, kBudget - kSpent, 1e-9) << "a drawn frame: the rest of its budget";
    EXPECT_FALSE(rest.untilEvent);
    EXPECT_EQ(engine.NextRest(kBudget, 0.05, false).seconds, 0) << "a frame over its budget: the next at once";

    Frames(1);
    ASSERT_FALSE(engine.frameDrawn());
    rest = engine.NextRest(kBudget, kSpent, false);
    EXPECT_TRUE(rest.untilEvent);
    EXPECT_NEAR(rest.seconds, Engine::kIdleTick, 1e-9) << "still, no timer: the updates run again after a tick";
    EXPECT_LT(Engine::kIdleTick + kSpent, 0.1) << "a frame counts at most 0.1 s: a longer rest would lose time";

    auto* sprite = scene->Find("Marker")->GetComponent<Sprite>();
    sprite->RegisterOperation("Blink", [sprite] { sprite->visible = !sprite->visible; });
    sprite->Invoke("Blink", 0.03f);
    EXPECT_NEAR(engine.NextRest(kBudget, kSpent, false).seconds, 0.03 - kSpent, 1e-6) << "until the timer is due";

    rest = engine.NextRest(kBudget, kSpent, true);
    EXPECT_FALSE(rest.untilEvent) << "a press waits for its frame";
    EXPECT_NEAR(rest.seconds, kBudget - kSpent, 1e-9);
    engine.LoadSceneAsync("Elsewhere");
    EXPECT_FALSE(engine.NextRest(kBudget, kSpent, false).untilEvent) << "a scene load runs frame after frame";
}

TEST_F(FrameTest, ABodyAtConstantSpeedIsDrawnFurtherAlongInEveryFrame) {
    Object& pawn = *scene->Find("Pawn");
    Object& badge = *scene->Find("Badge");
    pawn.GetComponent<Body>()->SetVelocity({30, 0});
    // Under way (the first frame of 1/60 s comes before the first step of 1/50 s).
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    float last = engine.DrawPosition(pawn).x;
    for (int frame = 0; frame < 60; ++frame) {
        engine.Frame(kFrame);
        const float drawn = engine.DrawPosition(pawn).x;
        EXPECT_GT(drawn, last + 0.1f) << "frame " << frame << " (steps this frame: " << engine.time.fixedStepsThisFrame << ")";
        // Never ahead of the physics, and at most one step behind it.
        EXPECT_LE(drawn, pawn.position().x + 1e-3f) << frame;
        EXPECT_GE(drawn, pawn.position().x - 30 * Time::kFixedDeltaTime - 1e-3f) << frame;
        // What the pawn carries is drawn with it.
        EXPECT_NEAR(engine.DrawPosition(badge).x - drawn, 0, 1e-4) << frame;
        last = drawn;
    }
    // The game's own place for the body is the physics' one: 51 whole steps in 62 frames.
    EXPECT_NEAR(pawn.position().x, 30 * 51 * Time::kFixedDeltaTime, 0.01);

    // Placed by the game between steps: drawn exactly there, no glide from the old place.
    pawn.SetPosition({-100, 0});
    EXPECT_EQ(engine.DrawPosition(pawn).x, -100);
    EXPECT_EQ(engine.DrawPosition(*scene->Find("Marker")).x, 50) << "objects without a body are drawn where they are";
}

TEST_F(FrameTest, TheRendererDrawsTheInterpolatedPlace) {
    auto offscreen = sdl::SdlRenderer::Offscreen(540, 960);
    ASSERT_TRUE(offscreen);
    Object& pawn = *scene->Find("Pawn");
    pawn.GetComponent<Body>()->SetVelocity({120, 0});
    // The leftmost red column of the pawn, in pixels, frame after frame.
    auto leftEdge = [&] {
        offscreen->Draw(*scene);
        Pixels px = offscreen->ReadPixels();
        for (int x = 0; x < px.w; ++x)
            for (int y = 470; y < 490; ++y)
                if ((px.At(x, y) >> 24) > 200 && ((px.At(x, y) >> 16) & 255) < 60) return x;
        return -1;
    };
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    int last = leftEdge();
    if (last < 0) offscreen->Screenshot(*scene, "/tmp/rpg_frame_test.png");
    ASSERT_GE(last, 0);
    for (int frame = 0; frame < 12; ++frame) {
        engine.Frame(kFrame);
        const int now = leftEdge();
        EXPECT_GT(now, last) << "frame " << frame;
        last = now;
    }
}

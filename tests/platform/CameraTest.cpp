// Orthographic cameras: world <-> layout mapping, visibility and finding the main camera.
#include <gtest/gtest.h>

#include "platform/Camera.h"

#include <nlohmann/json.hpp>
#include "platform/Engine.h"
#include "platform/Log.h"

using namespace platform;
using nlohmann::json;

namespace {

// Builds one scene object with a camera on it. The camera's keys are taken by value, so adding the
// type does not change the caller's json.
json CameraObject(const std::string& name, Vec2 pos, json camera, bool active = true) {
    camera["type"] = "Camera";
    return {{"name", name}, {"position", {pos.x, pos.y}}, {"active", active}, {"components", {camera}}};
}

class CameraTest : public ::testing::Test {
protected:
    // The log is silenced because some tests open faulty scenes on purpose.
    void SetUp() override { Log::SetMuted(true); }
    // Opening replaces the engine's current scene, so a camera pointer from an earlier call must
    // not be used afterwards.
    Scene& Open(const json& objects) { return engine.OpenScene("CameraTest", json{{"objects", objects}}); }
    Engine engine;
};

}  // namespace

TEST_F(CameraTest, WorldAndScreenMapBothWaysWithYUp) {
    // The viewport here is the expected one: the whole 540 x 960 layout when the config names
    // none, otherwise the rectangle in the config.
    struct Case {
        Vec2 pos;
        json config;
        ui::Rect viewport;
    };
    // The last case sets aspect 2 in a square viewport, so the axes scale differently: size 20
    // gives half extents 40 x 20, which is 2.5 layout units per world unit across and 5 up.
    const Case cases[] = {
        {{0, 0}, {{"size", 480}}, {0, 0, 540, 960}},
        {{120, -35}, {{"size", 50}}, {0, 0, 540, 960}},
        {{-7, 300}, {{"size", 12.5}, {"viewport", {400, 20, 120, 160}}}, {400, 20, 120, 160}},
        {{3, 4}, {{"size", 20}, {"aspect", 2}, {"viewport", {10, 600, 200, 200}}}, {10, 600, 200, 200}},
    };
    for (const auto& c : cases) {
        Scene& s = Open(json::array({CameraObject("Cam", c.pos, c.config)}));
        const Camera* cam = s.Find("Cam")->GetComponent<Camera>();
        SCOPED_TRACE(c.config.dump());
        // The camera's position sits at the viewport's centre; one `size` up is its top edge.
        Vec2 centre = cam->WorldToScreen(c.pos);
        EXPECT_NEAR(centre.x, c.viewport.x + c.viewport.w / 2, 1e-3);
        EXPECT_NEAR(centre.y, c.viewport.y + c.viewport.h / 2, 1e-3);
        // World y grows upwards and layout y downwards, so the top edge is the smaller value. In
        // the second case, y -35 plus size 50 is world 15 and maps to layout 0.
        EXPECT_NEAR(cam->WorldToScreen({c.pos.x, c.pos.y + cam->size}).y, c.viewport.y, 1e-3);
        Vec2 half = cam->view().HalfExtents();
        EXPECT_NEAR(cam->WorldToScreen({c.pos.x + half.x, c.pos.y}).x, c.viewport.x + c.viewport.w, 1e-3);
        // Points far outside the view must survive the round trip too, so neither mapping may
        // clamp to the viewport.
        for (Vec2 p : {Vec2{0, 0}, Vec2{-13.25f, 88}, Vec2{1000, -2000}}) {
            Vec2 back = cam->ScreenToWorld(cam->WorldToScreen(p));
            EXPECT_NEAR(back.x, p.x, 1e-2);
            EXPECT_NEAR(back.y, p.y, 1e-2);
        }
    }
}

TEST_F(CameraTest, InViewCountsTheRadiusAtTheEdges) {
    // size 10 at the origin with the portrait aspect: half extents 5.625 x 10.
    Scene& s = Open(json::array({CameraObject("Cam", {0, 0}, {{"size", 10}})}));
    const Camera* cam = s.Find("Cam")->GetComponent<Camera>();
    // A point with its radius, and whether the circle should count as in view.
    struct Case {
        Vec2 p;
        float radius;
        bool in;
    };
    // The edge itself counts as in view. A radius reaches inwards: at y -10.5 with radius 0.6 the
    // nearest point is 9.9 away, within 10, while x 6 with radius 0.3 comes no nearer than 5.7,
    // beyond 5.625.
    const Case cases[] = {
        {{0, 0}, 0, true},       {{0, 10}, 0, true},     {{0, 10.01f}, 0, false}, {{0, -10.5f}, 0.6f, true},
        {{5.625f, 0}, 0, true},  {{5.7f, 0}, 0, false},  {{-7, 0}, 1.5f, true},   {{6, 11}, 0.3f, false},
        {{-6, -10.2f}, 0.5f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cam->InView(c.p, c.radius), c.in) << c.p.x << "," << c.p.y << " r=" << c.radius;
}

TEST_F(CameraTest, MainIsTheActiveCameraMarkedMainElseTheFirstActive) {
    Scene& s = Open(json::array({
        CameraObject("Mini", {0, 0}, {{"size", 5}, {"viewport", {0, 0, 100, 100}}}),
        CameraObject("Sleeping", {0, 0}, {{"size", 5}, {"main", true}}, false),
        CameraObject("World", {0, 0}, {{"size", 5}, {"main", true}}),
    }));
    // Mini is active but not marked, and Sleeping is marked but inactive. World is the one with
    // both, though it stands last.
    EXPECT_EQ(Camera::Main(s), s.Find("World")->GetComponent<Camera>());
    s.Find("World")->SetActive(false);
    // No active camera is marked main now, so the first active one is taken.
    EXPECT_EQ(Camera::Main(s), s.Find("Mini")->GetComponent<Camera>());
    // Switching off the component is enough to rule a camera out, even while its object stays
    // active.
    s.Find("Mini")->GetComponent<Camera>()->SetEnabled(false);
    EXPECT_EQ(Camera::Main(s), nullptr);
    // The scene keeps its cameras between lookups: one woken, one made, one destroyed.
    s.Find("Sleeping")->SetActive(true);
    EXPECT_EQ(Camera::Main(s), s.Find("Sleeping")->GetComponent<Camera>());
    auto late = std::make_unique<Camera>();
    late->main = true;
    // The raw pointer is taken before the move below, which leaves late empty.
    Camera* made = late.get();
    s.CreateObject("Late").Attach(std::move(late), "Camera");
    s.Find("Sleeping")->Destroy();
    // No frame runs after Destroy, so the lookup must pass over a destroyed camera straight away
    // and also find one attached after the scene was opened.
    EXPECT_EQ(Camera::Main(s), made);
}

TEST_F(CameraTest, SceneFileMistakesAreReportedWithTheKey) {
    // A value out of range, a list that is too short, a misspelt key and a value of the wrong
    // kind, each with the key the message must name.
    const std::pair<json, std::string> cases[] = {
        {{{"size", 0}}, "size"},
        {{{"viewport", {0, 0, 10}}}, "viewport"},
        {{{"sise", 5}}, "sise"},
        {{{"background", "blue"}}, "background"},
    };
    for (const auto& [config, key] : cases) {
        try {
            Open(json::array({CameraObject("Cam", {0, 0}, config)}));
            ADD_FAILURE() << config.dump() << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
}

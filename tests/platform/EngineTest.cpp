// The frame loop, time scale, delayed calls, scenes and the object hierarchy on the headless clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Log.h"

using namespace platform;
using nlohmann::json;

namespace {

/// Records every hook it gets, in order, into a shared journal.
class Recorder : public Component {
public:
    // Points at the running test's journal, and is null between tests.
    static inline std::vector<std::string>* journal = nullptr;
    std::string label = "r";
    void ReadConfig(const Config& c) override { c.Read("label", label); }
    void Awake() override {
        Note("awake");
        // Both operations are registered in Awake, so tests can call or delay them before the
        // first frame has run Start.
        RegisterOperation("Ping", [this] { Note("ping"); });
        RegisterOperation("Tick", [this] { Note("tick"); });
    }
    void Start() override { Note("start"); }
    void Update() override { Note("update"); }
    void FixedUpdate() override { Note("fixed"); }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void Note(const std::string& what) {
        // Writes entries such as "a:start". The null check matters because the fixture's engine
        // outlives TearDown, and its components may still get hooks while it is destroyed.
        if (journal) journal->push_back(label + ":" + what);
    }
};
RPG_REGISTER_COMPONENT(Recorder)

int Count(const std::vector<std::string>& j, const std::string& entry) {
    // std::count returns a wide signed type; the cast lets tests compare with plain ints.
    return static_cast<int>(std::count(j.begin(), j.end(), entry));
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::journal = &journal;
        Log::SetMuted(true);
    }
    // Runs before the fixture's members are destroyed, so a late hook finds null and not a vector
    // that is going away.
    void TearDown() override { Recorder::journal = nullptr; }
    // Wraps a list of objects into a scene description and makes it the engine's scene, unloading
    // the one before.
    Scene& Open(const json& objects) { return engine.OpenScene("Test", json{{"objects", objects}}); }
    std::vector<std::string> journal;
    Engine engine;
};

// The smallest useful scene: object A with one Recorder that writes under "a".
const json kOne = json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"label", "a"}}}}}});

}  // namespace

TEST_F(EngineTest, FrameRunsFixedStepsBeforeUpdatesAndDelayedCallsAfter) {
    Scene& s = Open(kOne);
    auto* r = s.Find("A")->GetComponent<Recorder>();
    // Due after 0.01 s, so it falls inside the single 0.02 s frame below and its place within that
    // frame can be seen.
    r->Invoke("Ping", 0.01f);
    // Drops what opening the scene wrote, such as awake. Start is still to come, since it waits
    // for the first frame.
    journal.clear();
    engine.Frame(0.02f);
    ASSERT_EQ(journal, (std::vector<std::string>{"a:start", "a:fixed", "a:update", "a:ping"}));
}

TEST_F(EngineTest, TimeScaleDrivesFixedStepsAndDelayedCalls) {
    // One speed with the fixed steps it gives per 0.02 s frame, and whether a call one game second
    // away has come after one real second.
    struct Case {
        float scale;
        int fixedPerFrame;
        bool pingAfterOneSecond;
    };
    for (Case c : {Case{0.f, 0, false}, Case{1.f, 1, true}, Case{3.f, 3, true}}) {
        SCOPED_TRACE(c.scale);
        Scene& s = Open(kOne);
        engine.time.timeScale = c.scale;
        s.Find("A")->GetComponent<Recorder>()->Invoke("Ping", 1.0f);
        journal.clear();
        engine.Frame(0.02f);
        // A step covers 0.02 game seconds: a frame at scale 1 holds one, at scale 3 it advances
        // 0.06 and holds three, and at scale 0 none.
        EXPECT_EQ(engine.time.fixedStepsThisFrame, c.fixedPerFrame);
        EXPECT_EQ(Count(journal, "a:fixed"), c.fixedPerFrame);
        for (int i = 0; i < 49; ++i) engine.Frame(0.02f);  // one real second in all
        // With the frame above the loop makes 50 frames, or 1 s. At scale 3 the call came long
        // before, and the count of exactly one also shows that it did not repeat.
        EXPECT_EQ(Count(journal, "a:ping") == 1, c.pingAfterOneSecond);
    }
    // At speed 3 a call one game second away comes after a third of a real second.
    Scene& s = Open(kOne);
    engine.time.timeScale = 3.f;
    s.Find("A")->GetComponent<Recorder>()->Invoke("Ping", 1.0f);
    journal.clear();
    // 16 frames of 0.02 s at speed 3 make 0.96 game seconds, just short of the call; the 17th
    // reaches 1.02.
    for (int i = 0; i < 16; ++i) engine.Frame(0.02f);
    EXPECT_EQ(Count(journal, "a:ping"), 0);
    engine.Frame(0.02f);
    EXPECT_EQ(Count(journal, "a:ping"), 1);
}

TEST_F(EngineTest, RepeatingAndCancelledCalls) {
    Scene& s = Open(kOne);
    auto* r = s.Find("A")->GetComponent<Recorder>();
    // First after 0.1 s, then again every 0.1 s: five ticks in the 0.5 s below, the last one due
    // in the final frame.
    r->InvokeRepeating("Tick", 0.1f, 0.1f);
    r->Invoke("Ping", 0.2f);
    EXPECT_TRUE(r->IsInvoking("Ping"));
    // Cancels by name, so the repeating Tick on the same component goes on.
    r->CancelInvoke("Ping");
    EXPECT_FALSE(r->IsInvoking("Ping"));
    journal.clear();
    for (int i = 0; i < 25; ++i) engine.Frame(0.02f);  // 0.5 s
    EXPECT_EQ(Count(journal, "a:tick"), 5);
    EXPECT_EQ(Count(journal, "a:ping"), 0);
}

TEST_F(EngineTest, UnloadingASceneDropsItsPendingCalls) {
    Scene& s = Open(kOne);
    s.Find("A")->GetComponent<Recorder>()->Invoke("Ping", 0.5f);
    // Opening another scene unloads the first, so the object that asked for the call is gone.
    Open(json::array());
    journal.clear();
    // 1.2 s in all, well past the 0.5 s at which the dropped call would have come.
    for (int i = 0; i < 60; ++i) engine.Frame(0.02f);
    EXPECT_EQ(Count(journal, "a:ping"), 0);
    EXPECT_EQ(engine.scene()->PendingCalls(), 0u);
}

TEST_F(EngineTest, ActiveFlagFlowsThroughTheHierarchy) {
    // P has two children: C, which is active, and Off, whose own flag is false from the start.
    json tree = json::array({{{"name", "P"},
                              {"components", {{{"type", "Recorder"}, {"label", "p"}}}},
                              {"children",
                               {{{"name", "C"}, {"components", {{{"type", "Recorder"}, {"label", "c"}}}}},
                                {{"name", "Off"}, {"active", false}, {"components", {{{"type", "Recorder"}, {"label", "off"}}}}}}}}});
    Scene& s = Open(tree);
    Object* p = s.Find("P");
    Object* c = s.Find("C");
    EXPECT_EQ(Count(journal, "off:enable"), 0);
    engine.Frame(0.02f);
    journal.clear();
    p->SetActive(false);
    // The child keeps its own flag; what changes is the state it gets through its parent. That
    // kept flag is what lets it come back when P does.
    EXPECT_TRUE(c->activeSelf());
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_EQ(Count(journal, "c:disable"), 1);
    EXPECT_EQ(Count(journal, "off:disable"), 0);  // it was never enabled
    engine.Frame(0.02f);
    EXPECT_EQ(Count(journal, "c:update"), 0);
    p->SetActive(true);
    EXPECT_EQ(Count(journal, "c:enable"), 1);
    // Switching P on again does not wake Off, because its own flag is still false.
    EXPECT_EQ(Count(journal, "off:enable"), 0);
    // A path from the parent and a bare name lead to the same object.
    EXPECT_EQ(s.Find("P/Off"), s.Find("Off"));
}

/// Runs a test's code in its Update.
class Doer : public Component {
public:
    // May be empty, and then Update does nothing. The tests store lambdas that capture locals by
    // reference, so these must live as long as frames are run with them.
    std::function<void()> onUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

// A frame walks the components that were live when its phase began; what one of them changes
// (enabled flags, active flags, new and destroyed objects) reaches the very next phase.
TEST_F(EngineTest, ChangesMadeDuringAFrameReachTheNextPhase) {
    // D stands first so that its Update runs before B's. The check that B is skipped within the
    // same phase depends on this order.
    json tree = json::array({{{"name", "D"}},
                             {{"name", "B"}, {"components", {{{"type", "Recorder"}, {"label", "b"}}}}},
                             {{"name", "Late"}, {"active", false}, {"components", {{{"type", "Recorder"}, {"label", "late"}}}}}});
    Scene& s = Open(tree);
    auto& doer = s.Find("D")->AddComponent<Doer>();
    auto* b = s.Find("B")->GetComponent<Recorder>();
    Object* late = s.Find("Late");
    // A first frame gets the starts of D and B out of the way, so the journal below shows just the
    // changes.
    engine.Frame(0.02f);

    journal.clear();
    // Declared outside the lambda because the next one needs the same object in order to destroy
    // it.
    Object* made = nullptr;
    doer.onUpdate = [&] {
        b->SetEnabled(false);
        made = &s.CreateObject("New");
        made->AddComponent<Recorder>().label = "new";
        late->SetActive(true);
    };
    engine.Frame(0.02f);
    EXPECT_EQ(Count(journal, "b:update"), 0) << "disabled earlier in the same phase";
    EXPECT_EQ(Count(journal, "new:update"), 0) << "made during the phase";
    EXPECT_EQ(Count(journal, "late:update"), 0) << "activated during the phase";

    journal.clear();
    // Destroys New from within an Update, while the frame is still walking its components.
    doer.onUpdate = [&] { made->Destroy(); };
    engine.Frame(0.02f);  // LateUpdate and the next frame run after the object is gone
    // Start runs ahead of the Update phase, so New still starts in the very frame in which Doer
    // destroys it.
    EXPECT_EQ(Count(journal, "new:start"), 1);
    EXPECT_EQ(Count(journal, "late:start"), 1);
    EXPECT_EQ(Count(journal, "late:update"), 1);
    EXPECT_EQ(Count(journal, "new:destroy"), 1);
    EXPECT_EQ(Count(journal, "b:update"), 0);

    journal.clear();
    // Has to be cleared before the next frame: made now points to an object that is gone, and the
    // lambda would destroy it again.
    doer.onUpdate = nullptr;
    b->SetEnabled(true);
    engine.Frame(0.02f);
    EXPECT_EQ(Count(journal, "b:update"), 1);
    EXPECT_EQ(Count(journal, "late:update"), 1);
    EXPECT_EQ(Count(journal, "late:start"), 0) << "Start runs once";
    EXPECT_EQ(Count(journal, "new:update"), 0);
}

// The scene calls a frame hook only on the types that override it, found at compile time;
// a type inherits what its base overrides.
struct OnlyLate : Component {
    void LateUpdate() override {}
};
// Adds one hook of its own and inherits LateUpdate, so both bits must be set.
struct LateAndFixed : OnlyLate {
    void FixedUpdate() override {}
};
// The base class declares the hooks but overrides none, so it counts as having none. These checks
// run at compile time, and a wrong mask stops the build.
static_assert(FrameHooksOf<Component>() == 0);
static_assert(FrameHooksOf<OnlyLate>() == kHookLateUpdate);
static_assert(FrameHooksOf<LateAndFixed>() == (kHookLateUpdate | kHookFixedUpdate));
// Recorder also overrides Awake, Start and the enable hooks, but these are not part of the
// per-frame mask.
static_assert(FrameHooksOf<Recorder>() == (kHookUpdate | kHookFixedUpdate));

TEST_F(EngineTest, TemplatesAreCopiedUnderAParentAndDestroyedWithIt) {
    json d = {{"objects", json::array({{{"name", "Holder"}}})},
              {"templates", {{"Card", {{"name", "Card"}, {"tag", "Card"}, {"components", {{{"type", "Recorder"}, {"label", "card"}}}}}}}}};
    Scene& s = engine.OpenScene("T", d);
    Object* holder = s.Find("Holder");
    Object& copy = s.Instantiate("Card", holder);
    EXPECT_EQ(copy.parent(), holder);
    // No frame has run yet, so Awake must have happened within Instantiate.
    EXPECT_EQ(Count(journal, "card:awake"), 1);
    s.Instantiate("Card", holder);
    EXPECT_EQ(s.FindWithTag("Card").size(), 2u);
    holder->Destroy();
    engine.Frame(0.02f);
    // One for each of the two copies: destroying the parent takes its children along.
    EXPECT_EQ(Count(journal, "card:destroy"), 2);
    EXPECT_EQ(s.Find("Holder"), nullptr);
    EXPECT_EQ(s.FindWithTag("Card").size(), 0u);
}

TEST_F(EngineTest, OperationsAreReachedByName) {
    Scene& s = Open(kOne);
    journal.clear();
    EXPECT_TRUE(s.CallOperation("Recorder.Ping"));
    EXPECT_TRUE(s.CallOperation("Ping"));
    // A name that matches nothing gives false and does not throw, whether the operation or the
    // component type is unknown.
    EXPECT_FALSE(s.CallOperation("Recorder.Nothing"));
    EXPECT_FALSE(s.CallOperation("Other.Ping"));
    // Just the two calls that returned true reached the operation, one with the type in front of
    // the name and one without.
    EXPECT_EQ(Count(journal, "a:ping"), 2);
}

TEST_F(EngineTest, BackgroundLoadReportsProgressThenSwitches) {
    auto dir = std::filesystem::temp_directory_path() / "rpg_engine_test_scenes";
    std::filesystem::create_directories(dir / "scenes");
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the load reads it.
    std::ofstream(dir / "scenes" / "Next.json") << R"({"objects":[{"name":"N"}]})";
    // Scenes loaded by name come from the scenes folder below this directory.
    engine.dataDir = dir.string();
    Open(kOne);
    AsyncLoad& load = engine.LoadSceneAsync("Next");
    EXPECT_FLOAT_EQ(load.progress, 0.f);
    std::vector<float> seen;
    // At most five frames, so a load that does not finish fails the check below instead of hanging
    // the test.
    for (int i = 0; i < 5 && engine.scene()->name() == "Test"; ++i) {
        // Sampled before the frame runs, because the frame that switches scenes may also end the
        // load. The 1 stands in when there is no load to ask.
        seen.push_back(engine.asyncLoad() ? engine.asyncLoad()->progress : 1.f);
        engine.Frame(0.02f);
    }
    EXPECT_EQ(engine.scene()->name(), "Next");
    ASSERT_GE(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);  // the last frame before the switch shows 0.9
    EXPECT_NE(engine.scene()->Find("N"), nullptr);
    // Held back, the load waits at 0.9.
    AsyncLoad& held = engine.LoadSceneAsync("Next");
    // Set before any frame runs, so the load cannot reach the switch first.
    held.allowSceneActivation = false;
    Scene* before = engine.scene();
    for (int i = 0; i < 5; ++i) engine.Frame(0.02f);
    // The second load names the same scene, so comparing names would prove nothing; the pointer
    // shows that no switch took place.
    EXPECT_EQ(engine.scene(), before);
    EXPECT_FLOAT_EQ(engine.asyncLoad()->progress, 0.9f);
}

TEST_F(EngineTest, UnknownComponentTypeNamesTheObject) {
    try {
        Open(json::array({{{"name", "Bad"}, {"components", {{{"type", "NoSuchThing"}}}}}}));
        // FAIL returns from the test without throwing, so the catch below sees just what Open
        // threw.
        FAIL();
    } catch (const std::runtime_error& e) {
        // Both the object and the unknown type must be named, so that the entry can be found in a
        // large scene file.
        EXPECT_NE(std::string(e.what()).find("Bad"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("NoSuchThing"), std::string::npos);
    }
}

// Any component of a scene file may start switched off; a value that is not a flag is refused.
TEST_F(EngineTest, SceneFileCanStartAComponentSwitchedOff) {
    Scene& s = Open(json::array({{{"name", "A"}, {"components", {{{"type", "Recorder"}, {"label", "a"}, {"enabled", false}}}}}}));
    engine.Frame(0.02f);
    EXPECT_FALSE(s.Find("A")->GetComponent<Recorder>()->enabled());
    // A component that starts switched off still wakes, so its operations are registered; enable
    // and update are held back.
    EXPECT_EQ(Count(journal, "a:awake"), 1);
    EXPECT_EQ(Count(journal, "a:enable"), 0);
    EXPECT_EQ(Count(journal, "a:update"), 0);
    try {
        // A number is refused even though it could be read as true, and the message names the
        // object and the key.
        Open(json::array({{{"name", "Odd"}, {"components", {{{"type", "Recorder"}, {"enabled", 3}}}}}}));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Odd"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("enabled"), std::string::npos);
    }
}

// The training course's pointers on a small scene: the flashing hint buttons while the army and
// the sword are got ready, the map buttons kept back until the end, the hint at the hero's
// buttons, the markers over the course's places, and the course's end in the town.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "SceneFixture.h"
#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "dialogs/DialogsManager.h"
#include "dialogs/GuideMarker.h"
#include "dialogs/Training.h"
#include "platform/Camera.h"
#include "platform/Scene.h"
#include "platform/TileLayer.h"
#include "platform/ui/Widget.h"

namespace {

using dialogs::GuideMarker;
using dialogs::Training;
using platform::Vec2;

// The parser throws on a file that is missing, empty or malformed, so a broken data file fails the
// test that reads it instead of giving an empty widget.
nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

// The empty array is spelled out because an empty brace pair would become a JSON null, not a list
// without components.
nlohmann::json At(const std::string& name, float x, float y) {
    return {{"name", name}, {"position", {x, y}}, {"components", nlohmann::json::array()}};
}

nlohmann::json Panel(const std::string& name, bool shown = true) {
    return {{"name", name}, {"type", "panel"}, {"anchor", "center"}, {"size", {40, 40}}, {"shown", shown}};
}

// Builds a scene with just what the course needs. A test steers it through the store (the stage in
// "Training", the army slots), runs a frame or calls PlaceObjects, and reads the result from the
// widgets and objects.
class CourseTest : public rpgtest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The store is one shared instance, so it is reset before the scene opens; otherwise the
        // components would start from whatever stage an earlier test had left.
        store.ResetToDefaults();
        const std::string data = engine.dataDir;
        nlohmann::json objects = nlohmann::json::array();
        objects.push_back({{"name", "GameTimer"}, {"components", {{{"type", "GameTimer"}}}}});
        // Both components find their widgets by name, so these names must match the panels and the
        // two UI files put together below. The order inside animButtons and charWindow matters
        // too: a button or window is known by its index.
        objects.push_back(
            {{"name", "Dialogs"},
             {"components",
              {{{"type", "DialogsManager"}, {"SpeakerSprite", {"pawn_5"}}, {"widgets", {{"NextBtn", {"NextButton", "NextArrow"}}}}},
               {{"type", "Training"},
                {"widgets",
                 {{"Btns", {"RenurnTwnBtn0", "RenurnTwnBtn1"}},
                  {"animButtons", {"FullArmyButton", "ArmyButton", "HeroBagButton"}},
                  {"charWindow", {"InventoryWindow", "ArmyWindow"}},
                  {"OpenPlayerInfo", "HeroHint"},
                  {"OpenPlayerInfoBtn", "HeroHintBtn"}}}}}}});
        // The view is centred on the origin. With this size StarterPawns at (100, -40) is on the
        // screen and Far at x 3000 is well off it, which the edge test depends on.
        objects.push_back({{"name", "MainCamera"},
                           {"position", {0, 0}},
                           {"components", {{{"type", "Camera"}, {"size", 300}, {"main", true}}}}});
        // The hero starts away from the marked places, since a marker hides when he stands at its
        // target. GuidePlace4 at (400, 520) is where the guide is expected once the course is
        // over.
        for (const auto& [name, x, y] : std::vector<std::tuple<std::string, float, float>>{
                 {"Hero", 0, 0}, {"Guide", -60, 20}, {"StarterPawns", 100, -40}, {"Far", 3000, 0}, {"TownDot", 500, 500},
                 {"GuidePlace0", -60, 20}, {"GuidePlace1", 10, 10}, {"GuidePlace2", 20, 20}, {"GuidePlace3", 30, 30},
                 {"GuidePlace4", 400, 520}})
            objects.push_back(At(name, x, y));
        // Stage 1 marks the beginners, stage 2 a place far off to the east, stage 3 the guide.
        objects.push_back({{"name", "CourseMarker"},
                           {"components",
                            {{{"type", "GuideMarker"},
                              {"Targets", {"", "StarterPawns", "Far", "Guide", "", "", "", "", "", "", ""}},
                              {"widgets", {{"Marker", "CourseMark"}, {"Tail", "CourseMarkTail"}, {"Arrow", "CourseMarkArrow"}}}}}}});
        // Targets is indexed by the stage: 11 entries for stages 0 to 10, an empty name marking
        // nothing. In stage 3 both markers point at the guide, which is the case YieldTo settles.
        objects.push_back({{"name", "GuideMarker"},
                           {"components",
                            {{{"type", "GuideMarker"},
                              {"Targets", {"", "Guide", "Guide", "Guide", "", "", "", "", "", "", ""}},
                              {"edge", false},
                              {"widgets", {{"Marker", "GuideMark"}, {"Tail", "GuideMarkTail"}, {"YieldTo", "CourseMark"}}}}}}});
        nlohmann::json ui = {{"name", "Canvas"}, {"type", "panel"}, {"anchor", "stretch"}};
        // The hints and the dialog box come from the game's own data, so a renamed widget there
        // shows up here. The cancel button and both windows start hidden.
        ui["children"] = {ReadJson(data + "/ui/course_hints.json"),
                          Panel("RenurnTwnBtn0"),
                          Panel("RenurnTwnBtn1", false),
                          Panel("FullArmyButton"),
                          Panel("ArmyButton"),
                          Panel("HeroBagButton"),
                          Panel("InventoryWindow", false),
                          Panel("ArmyWindow", false),
                          ReadJson(data + "/ui/dialog_box.json")};
        Open("Map", {{"objects", objects}, {"ui", ui}});
        Frame();
        tr = scene().FindComponent<Training>();
        dm = scene().FindComponent<dialogs::DialogsManager>();
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // pointers without checking them again.
        ASSERT_NE(tr, nullptr);
        ASSERT_NE(dm, nullptr);
    }
    void TearDown() override { store.ResetToDefaults(); }

    // The army's size is the sum of the three slots: Army(1, 1, 0) is two pawns, Army(1, 1, 1) the
    // three that count as full.
    void Army(int a, int b, int c) {
        store.SetInt("Slot_1_quant", a);
        store.SetInt("Slot_2_quant", b);
        store.SetInt("Slot_3_quant", c);
    }
    // The name must belong to a widget of the open scene, because the pointer is dereferenced
    // without a check.
    platform::ui::Widget& W(const std::string& name) const { return *scene().Widget(name); }
    bool Flashing(const std::string& name) const {
        // One flash follows another: between two the state stays while the effect restarts.
        return W(name).animState == "Flash_image";
    }
    /// Which of the three hint buttons flash, as "0", "12", "" ...
    std::string Lit() const {
        std::string lit;
        // The order follows animButtons in SetUp, so the digits of Lit() are the same numbers
        // FlashingButton returns.
        const char* names[] = {"FullArmyButton", "ArmyButton", "HeroBagButton"};
        for (int b = 0; b < 3; ++b)
            if (Flashing(names[b])) lit += static_cast<char>('0' + b);
        return lit;
    }
    // A name that fits neither window, such as "", closes both.
    void OpenWindow(const char* name) {
        W("InventoryWindow").shown = std::string(name) == "InventoryWindow";
        W("ArmyWindow").shown = std::string(name) == "ArmyWindow";
    }
    GuideMarker& Marker(const std::string& object) const {
        return *scene().Find(object)->GetComponent<GuideMarker>();
    }

    core::SaveStore& store = core::SaveStore::Instance();
    // Both point into the open scene and are owned by it, so they must not be used once a test has
    // made the game leave the map.
    Training* tr = nullptr;
    dialogs::DialogsManager* dm = nullptr;
};

TEST(CourseHints, TheButtonToPressByArmyAndOpenWindow) {
    struct Case { int stage, pawns, tab, lit; };
    // Each row is stage, pawns, open tab and expected button, with -1 for none. Tabs 0 and 1
    // follow charWindow: the bag, then the army. So {4, 2, 1, 0} reads: getting ready, one pawn
    // short, army open, flash FullArmyButton. Three pawns is the turning point, and seven must act
    // like three.
    const Case cases[] = {
        {4, 2, 1, 0},  {4, 2, 0, 1},  {4, 2, 2, 1}, {4, 0, 2, 1},  // the army first: its button, then the reserve
        {4, 3, 1, 2},  {4, 3, 2, 2},  {4, 7, 0, -1},               // a full army: the bag, where nothing flashes
        {5, 2, 1, -1}, {3, 0, 2, -1}, {10, 3, 2, -1},              // outside getting ready, nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialogs::FlashingButton(c.stage, c.pawns, c.tab), c.lit) << c.stage << " " << c.pawns << " " << c.tab;
}

TEST_F(CourseTest, OnlyTheButtonToPressFlashesAndKeepsFlashing) {
    store.SetInt("Training", 4);
    Army(1, 1, 0);
    OpenWindow("ArmyWindow");
    Frame();
    EXPECT_EQ(Lit(), "0");  // two pawns in the army and the army open: the reserve, alone
    // Three flash lengths, so a flash played just once would have ended by now.
    Advance(3 * Training::kFlashTime);
    EXPECT_EQ(Lit(), "0") << "the flash goes on until the step is done";
    Army(1, 1, 1);
    Frame();
    // The third pawn fills the army while its window is still open, so the hint moves on from the
    // reserve to the bag button.
    EXPECT_EQ(Lit(), "2");
    EXPECT_EQ(W("FullArmyButton").animState, "Flash_image_idle");
    EXPECT_FLOAT_EQ(W("FullArmyButton").opacity, 1.f) << "a button that stops flashing is left as it looked";
    OpenWindow("InventoryWindow");
    Frame();
    EXPECT_EQ(Lit(), "");
    OpenWindow("");
    store.SetInt("Training", 5);
    Frame();
    EXPECT_EQ(Lit(), "");
    // Another effect of a button is not cut short by the hints.
    W("ArmyButton").Play("QuantDamageTake");
    Frame();
    EXPECT_TRUE(W("ArmyButton").animPlaying);
}

TEST_F(CourseTest, TheReturnToTownWaitsForTheEndOfTheCourse) {
    for (int stage : {0, 1, 4, 9, 10}) {
        // Both buttons are put back before each stage, so the result comes from this call of
        // PlaceObjects and not from the pass before.
        W("RenurnTwnBtn0").shown = true;
        W("RenurnTwnBtn1").shown = false;
        store.SetInt("Training", stage);
        tr->PlaceObjects();
        EXPECT_EQ(Shown("RenurnTwnBtn0"), stage >= 10) << stage;
        EXPECT_FALSE(Shown("RenurnTwnBtn1")) << "the cancel button is never brought up by the course, stage " << stage;
    }
}

TEST_F(CourseTest, HintAtTheHeroButtonsWhileGettingReady) {
    store.SetInt("Training", 4);
    tr->PlaceObjects();
    EXPECT_TRUE(Shown("HeroHint")) << "a map opened while getting ready points at the buttons at once";
    // Opening the dialog takes the hint away, and scrolling its text brings the hint back while
    // the dialog is still open.
    dm->StartDialog(5);
    EXPECT_FALSE(Shown("HeroHint"));
    dm->ScrollDownText();
    EXPECT_TRUE(Shown("HeroHint"));
    EXPECT_TRUE(Shown("HeroHintBtn"));
    dm->closeDialog();
    // Written after the close, because closing a dialog can itself move the stage on, as the
    // greeting's does in NewGameTest.
    store.SetInt("Training", 5);  // the army and the sword are ready
    Frame();
    EXPECT_FALSE(Shown("HeroHint"));
    EXPECT_FALSE(Shown("HeroHintBtn"));
}

TEST_F(CourseTest, FinishingTheCourseReopensTheMapInTheTown) {
    // The clock has a fraction while the store keeps whole seconds: 777.4 has to arrive as 777.
    core::GameTimer::Current()->CurTime = 777.4;
    store.SetInt("Training", 9);
    // A zone other than the town's, so the 1 expected below can only come from finishing the
    // course.
    store.SetInt("Zone", 3);
    dm->StartDialog(14);
    dm->closeDialog();  // the map is left at once: nothing of the scene is touched after this
    // These checks read only the store and a static value, which outlive the scene; tr and dm are
    // no longer valid here.
    EXPECT_EQ(store.GetInt("Training"), 10);
    EXPECT_EQ(store.GetInt("Zone"), 1);
    EXPECT_EQ(store.GetInt("GlobalTime"), 777);
    EXPECT_EQ(core::GlobalMethods::scene, "Map");
}

TEST_F(CourseTest, AfterTheCourseTheGuideWaitsInTheTownsZoneOnly) {
    store.SetInt("Training", 10);
    for (int zone : {1, 2, 6}) {
        // Zone 2 switches her off, so without this zone 6 would pass on what the earlier pass left
        // behind.
        scene().Find("Guide")->SetActive(true);
        store.SetInt("Zone", zone);
        tr->PlaceObjects();
        EXPECT_EQ(scene().Find("Guide")->activeSelf(), zone == 1) << zone;
        // Checked in every zone: she is moved to GuidePlace4 even where she is switched off.
        EXPECT_EQ(scene().Find("Guide")->position(), (Vec2{400, 520})) << "her last place";
    }
}

TEST(GuideMarkerArrows, PointTowardsThePlace) {
    struct Case { float dx, dy; const char* arrow; };
    // Y grows downwards, so (0, 1) points down. The last two pairs lie slightly off an axis, (5,
    // 1) by about 11 degrees, and must snap to the straight arrow rather than the diagonal one.
    const Case cases[] = {{1, 0, "▶"},  {1, 1, "◢"},   {0, 1, "▼"},  {-1, 1, "◣"},  {-1, 0, "◀"},
                          {-1, -1, "◤"}, {0, -1, "▲"}, {1, -1, "◥"}, {5, 1, "▶"}, {-1, -0.1f, "◀"}};
    for (const Case& c : cases) EXPECT_STREQ(dialogs::EdgeArrow(c.dx, c.dy), c.arrow) << c.dx << " " << c.dy;
}

TEST_F(CourseTest, MarkerStandsOverThePlaceAndWaitsAtTheEdgeWhenItIsOff) {
    GuideMarker& course = Marker("CourseMarker");
    platform::Camera* cam = platform::Camera::Main(scene());
    ASSERT_NE(cam, nullptr);
    store.SetInt("Training", 1);  // the beginners, on the screen
    Frame();
    ASSERT_TRUE(Shown("CourseMark"));
    EXPECT_FALSE(course.AtEdge());
    EXPECT_TRUE(Shown("CourseMarkTail"));
    EXPECT_FALSE(Shown("CourseMarkArrow"));
    // The marker's tip belongs at the target moved by lift along y in world units, and only then
    // turned into screen coordinates. The small tolerance below allows for float rounding.
    const Vec2 tip = cam->WorldToScreen(Vec2{100, -40 + course.lift});
    EXPECT_NEAR(W("CourseMark").offset.x, tip.x, 0.01);
    EXPECT_NEAR(W("CourseMark").offset.y, tip.y, 0.01);

    store.SetInt("Training", 2);  // far to the east
    Frame();
    ASSERT_TRUE(Shown("CourseMark"));
    EXPECT_TRUE(course.AtEdge());
    // Far is at x 3000, so the marker is held at the right limit. There the arrow takes the place
    // of the tail, as there is nothing under the marker to point down at.
    EXPECT_FLOAT_EQ(W("CourseMark").offset.x, GuideMarker::kRight);
    EXPECT_TRUE(Shown("CourseMarkArrow"));
    EXPECT_FALSE(Shown("CourseMarkTail"));
    EXPECT_EQ(W("CourseMarkArrow").text, "▶");
    EXPECT_TRUE(Shown("GuideMark")) << "the guide's bubble yields only to a marker near it";
}

TEST_F(CourseTest, MarkersHideWhenTheyHaveNothingToShow) {
    struct Case { const char* what; int stage; std::function<void()> setUp; };
    // Each case gives one reason to hide. The hero's spot is 10 units from the beginners, and
    // stage 11 is one past the last index of Targets.
    const Case cases[] = {
        {"a dialog is open", 1, [this] { dm->StartDialog(1); }},
        {"the hero stands at the place", 1, [this] { scene().Find("Hero")->SetPosition({100, -30}); }},
        {"the place is not on the map", 1, [this] { scene().Find("StarterPawns")->SetActive(false); }},
        {"the stage marks nothing", 4, [] {}},
        {"a stage past the end", 11, [] {}},
    };
    // Everything an earlier case changed is undone first, so a marker hides for the named reason
    // alone. The dialog is closed before the stage is written, since closing can change the stage.
    for (const Case& c : cases) {
        scene().Find("Hero")->SetPosition({0, 0});
        scene().Find("StarterPawns")->SetActive(true);
        if (dm->IsOpen()) dm->closeDialog();
        store.SetInt("Training", c.stage);
        c.setUp();
        Frame();
        EXPECT_FALSE(Shown("CourseMark")) << c.what;
    }
    // The guide's bubble gives way to the course's marker standing over her.
    scene().Find("Hero")->SetPosition({0, 0});
    store.SetInt("Training", 3);
    Frame();
    EXPECT_TRUE(Shown("CourseMark"));
    EXPECT_FALSE(Shown("GuideMark"));
    // The two targets are about 171 units apart here, (100, -40) against (-60, 20), which is too
    // far for the guide's bubble to yield.
    store.SetInt("Training", 1);  // the beginners marked, the guide a little apart: both show
    Frame();
    EXPECT_TRUE(Shown("CourseMark"));
    EXPECT_TRUE(Shown("GuideMark"));
}

// The shipped map from a fresh save: the hero stands still until the guide's greeting is closed.
class NewGameTest : public rpgtest::SceneFixture {
protected:
    // The map is not opened here: a test sets its stage first, because the map is laid out from
    // the store as it loads.
    void SetUp() override {
        SceneFixture::SetUp();
        core::SaveStore::Instance().ResetToDefaults();
    }
    void TearDown() override { core::SaveStore::Instance().ResetToDefaults(); }
    // Looked up anew on each call, since a test may open the map several times and a kept pointer
    // would belong to the old scene.
    Vec2 HeroAt() const { return scene().Find("Hero")->position(); }
    // Pushes fully west. The stick keeps its value until it is set again, so it is released at the
    // end, and one more frame lets the hero take that in.
    void Walk(float seconds) {
        engine.input.SetGamepadStick({-1, 0});
        Advance(seconds);
        engine.input.SetGamepadStick({});
        Frame();
    }
};

TEST_F(NewGameTest, TheHeroWaitsForTheGreetingToBeClosed) {
    Open("Map");
    Frame();
    const Vec2 start = HeroAt();
    Walk(1.f);
    EXPECT_EQ(HeroAt(), start) << "pushed before the greeting opens";
    // Together with the first walk this makes just over 2 seconds, past the greeting's 1.6.
    Advance(1.f);
    auto* dm = scene().FindComponent<dialogs::DialogsManager>();
    // Fatal, because the lines below use dm.
    ASSERT_TRUE(dm && dm->IsOpen()) << "the greeting opens 1.6 s after the map";
    EXPECT_EQ(dm->NumDialog, 0);
    Walk(1.f);
    EXPECT_EQ(HeroAt(), start) << "pushed while the guide speaks";
    dm->closeDialog();
    EXPECT_EQ(core::SaveStore::Instance().GetInt("Training"), 1);
    Walk(1.f);
    EXPECT_LT(HeroAt().x, start.x - 50) << "free to walk once she is done";
}

// The shipped map's old bridge: the hero crosses it whole, and once it has fallen (live, or as
// the map is loaded with the bridge down) the gap stops him like the river does.
TEST_F(NewGameTest, TheFallenBridgeStopsTheHeroAndFallsInTheClearedView) {
    auto& s = core::SaveStore::Instance();
    // Places the hero a number of 32-unit cells west of the trigger; a negative number puts him
    // east of it, so -1 is 32 units past it. The stage is stored before the map opens, so the
    // bridge loads in the state that belongs to it.
    auto open = [&](int stage, float cellsWest) {
        s.SetInt("Training", stage);
        Open("Map");
        Frame();
        platform::Object* trigger = scene().Find("OrcTrigger");
        ASSERT_NE(trigger, nullptr);
        scene().Find("Hero")->SetPosition(trigger->position() - Vec2{32 * cellsWest, 0});
        Frame();
    };
    auto walkEast = [&](float seconds) {
        engine.input.SetGamepadStick({1, 0});
        Advance(seconds);
        engine.input.SetGamepadStick({});
        Frame();
    };
    // The gap's east side, one and a half cells from the bridge's centre. Taking 96 off gives the
    // west side: with the centre at x 1000 the gap runs from 952 to 1048, and a stopped hero stays
    // below 952.
    auto gapEast = [&] { return scene().Find("BridgeObjCloser")->position().x + 48; };

    open(6, -1.f);  // whole, past its trigger (and short of the zone's gate beyond)
    walkEast(1.2f);
    EXPECT_GT(HeroAt().x, gapEast()) << "the whole bridge carries the hero";

    for (int stage : {9, 10}) {
        SCOPED_TRACE(stage);
        open(stage, 0.f);
        walkEast(2.f);
        EXPECT_LT(HeroAt().x, gapEast() - 96) << "the fallen bridge, stored as down";
    }

    // The fall itself: the hero walks onto the trigger and stops; the bridge is clear of the fog.
    open(7, 3.f);
    // He starts 96 units short of the trigger and walks onto it. The wait that follows gives the
    // fall time to play and the stage to go from 7 to 8.
    walkEast(1.5f);
    Advance(2.5f);
    EXPECT_EQ(s.GetInt("Training"), 8);
    const auto* fog = scene().Find("World/Fog")->GetComponent<platform::TileLayer>();
    ASSERT_NE(fog, nullptr);
    const platform::Object* bridge = scene().Find("BridgeObjCloser");
    // Five cells, two to each side of the bridge's centre. Tile 0 means that the fog layer has
    // nothing in that cell.
    for (int dx : {-64, -32, 0, 32, 64}) {
        const auto cell = fog->CellOf(bridge->position() + Vec2{static_cast<float>(dx), 0});
        EXPECT_EQ(fog->GetTile(cell.col, cell.row), 0) << "fogged bridge cell " << dx / 32;
    }
    Advance(1.f);
    auto* dm = scene().FindComponent<dialogs::DialogsManager>();
    ASSERT_TRUE(dm && dm->IsOpen());
    // The hero cannot walk while a dialog is open, so without this close the last check would pass
    // even with no gap in his way.
    dm->closeDialog();
    walkEast(2.f);
    EXPECT_LT(HeroAt().x, gapEast() - 96) << "walked over the fallen bridge";
}

}  // namespace

// The map controller: the start-up from the store, the return to town, the stored position and
// chest list, saving on pause and quit, and the windows of the town.
#include <algorithm>
#include <string>
#include <vector>

#include "map/MapFixture.h"
#include "map/MapObjects.h"
#include "platform/Log.h"

namespace {

using platform::Vec2;

/// Stands in for a shop and for a town window's behaviour: it records the operations the map
/// calls on it, and renews the gold shop's deadline as a shop would.
class FakeTown : public platform::Component {
public:
    // Static, so a test can read it without holding the component. It also outlives the scene and
    // the test, so each test that compares it clears it first.
    static inline std::vector<std::string> calls;
    void Awake() override {
        RegisterOperation("Refresh", [] {
            calls.push_back("Refresh");
            auto& s = core::SaveStore::Instance();
            // Moves the stored deadline on by 600 rather than counting from the clock, so 100
            // becomes 700.
            s.SetInt("NextGoldShopSpawn", s.GetInt("NextGoldShopSpawn") + 600);
        });
        RegisterOperation("Before", [] { calls.push_back("Before"); });
        // Captures the component to reach its scene, and records whether the window was already
        // up, so the order of opening and this step can be read from calls.
        RegisterOperation("After", [this] {
            // Runs once the window is up.
            calls.push_back(scene().Widget("BarracksWindow")->shown ? "After(shown)" : "After(hidden)");
        });
        RegisterOperation("Closed", [] { calls.push_back("Closed"); });
    }
};
RPG_REGISTER_COMPONENT_AS(FakeTown, "FakeTownShop")

class MapControllerTest : public rpgtest::MapFixture {
protected:
    // Counts the log lines that are exactly "SaveAll". The log keeps its lines, so tests clear it
    // before the action they measure.
    int SaveAllCount() const {
        const auto& lines = platform::Log::Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), std::string("SaveAll")));
    }
    /// The fake town under the gold shop's type name, which is what the map's steps ask for.
    static void AddTown(platform::Scene& s) {
        s.CreateObject("Town").Attach(platform::ComponentRegistry::Create("FakeTownShop"), "GoldShop");
    }
    /// Freezes the clock at `t` so a frame sees exactly that time.
    void ClockAt(double t) {
        auto* clock = core::GameTimer::Current();
        clock->Paused = true;
        clock->CurTime = t;
    }
};

// With the deadline at 100, a clock of 40 leaves 60 seconds and shows "1 min", while 99.5 leaves
// half a second, shown as "0 sec" but still blocked. At exactly 100 the button works and the label
// goes.
TEST_F(MapControllerTest, TheReturnCooldownEndsExactlyAtZero) {
    Store().SetInt("NextReturnTimeSaved", 100);
    OpenMap();
    struct Case {
        double clock;
        bool allowed;
        const char* label;
    };
    for (const Case& c : {Case{40.0, false, "1 min"}, Case{99.5, false, "0 sec"}, Case{100.0, true, ""},
                          Case{130.0, true, ""}}) {
        ClockAt(c.clock);
        Frame();
        SCOPED_TRACE(c.clock);
        EXPECT_EQ(Find("RenurnTwnBtn0")->interactable, c.allowed);
        EXPECT_EQ(Find("NextReturnTimeTxt")->shown, !c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(Text("NextReturnTimeTxt/Text"), c.label);
        }
    }
}

TEST_F(MapControllerTest, CancellingTheChannelStartsTheNextFromZero) {
    OpenMapReady();
    Map().ReturnToTown();
    EXPECT_TRUE(Shown("ReturnObj"));
    EXPECT_TRUE(Shown("RenurnTwnBtn1"));
    EXPECT_FALSE(Shown("RenurnTwnBtn0"));
    EXPECT_TRUE(Hero().Stoped);
    Advance(2.f);
    // The slider's value is the seconds spent in the channel, so two seconds of frames give about
    // 2.
    EXPECT_NEAR(Find("ReturnSlider")->value, 2.f, 0.05f);
    // The channel stands still while the game is paused.
    Map().PauseOn();
    Advance(1.f);
    EXPECT_NEAR(Find("ReturnSlider")->value, 2.f, 0.05f);
    Map().PauseOff();
    Map().CancelReturnToTown();
    EXPECT_EQ(Find("ReturnSlider")->value, 0.f);
    EXPECT_FALSE(Shown("ReturnObj"));
    EXPECT_FALSE(Hero().Stoped);
    // Started again after being cancelled at about 2 seconds. A value under 0.05 one frame later
    // proves that nothing was carried over.
    Map().ReturnToTown();
    Frame();
    EXPECT_LT(Find("ReturnSlider")->value, 0.05f);
    EXPECT_EQ(scene().name(), "Map");
}

TEST_F(MapControllerTest, ACompletedReturnStoresTheTownAndTheNextStartPlacesTheHeroThere) {
    Store().SetInt("Zone", 2);
    Store().SetInt("GlobalTime", 500);
    OpenMapReady();
    // Away from the town's point, so the "0;0" stored later cannot simply be the place where the
    // hero stood.
    Put({120, -60});
    Map().ReturnToTown();
    // The slider's maximum is the channel's length in seconds; the extra 0.2 carries it past the
    // end.
    Advance(Find("ReturnSlider")->maxValue + 0.2f);
    auto& s = Store();
    EXPECT_EQ(s.GetInt("Zone"), 1);
    EXPECT_TRUE(s.GetBool("EscapeToTown"));
    EXPECT_EQ(s.GetString("playerPosStrFirstLoc"), "0;0");
    EXPECT_EQ(s.GetInt("LogFullReturns"), 1);
    // The cooldown is 300 seconds counted from the clock value stored with it, so both must be
    // saved at the same moment.
    EXPECT_EQ(s.GetInt("NextReturnTimeSaved"), 300 + s.GetInt("GlobalTime"));
    EXPECT_GE(s.GetInt("GlobalTime"), 506);
    EXPECT_EQ(scene().name(), "LoadScene");

    // The next opening of the map: the hero stands at the town's point and only the town's
    // zone is shown, whatever the scene placed.
    platform::Scene& next = Open("Map", SmallMap());
    // The hero and the second zone are set wrong between building the scene and its first frame,
    // so only the start-up can put them right.
    next.Find("Hero")->SetPosition({200, 200});
    next.Find("Zone2")->SetActive(true);
    Frame();
    // Used up by this start, so later openings go by the stored position again.
    EXPECT_FALSE(s.GetBool("EscapeToTown"));
    EXPECT_NEAR(Hero().object().position().x, 0, 0.01);
    EXPECT_NEAR(Hero().object().position().y, 0, 0.01);
    EXPECT_TRUE(Obj("Zone1").activeSelf());
    EXPECT_FALSE(Obj("Zone2").activeSelf());
    EXPECT_EQ(Text("ZoneName"), "Town");
    // The cooldown carries over.
    EXPECT_FALSE(Find("RenurnTwnBtn0")->interactable);
}

TEST_F(MapControllerTest, PausingAndResumingEachSaveEverythingAndShowThePauseWindow) {
    OpenMap();
    Put({33, -12});
    platform::Log::Clear();
    engine.ApplicationPause(true);
    EXPECT_EQ(SaveAllCount(), 1);
    EXPECT_TRUE(Shown("PauseWindow"));
    EXPECT_EQ(Store().GetString("playerPosStrFirstLoc"), "33;-12");
    // The window is closed before resuming, so its being shown afterwards must come from the
    // resume itself.
    Map().PauseOff();
    engine.ApplicationPause(false);
    EXPECT_EQ(SaveAllCount(), 2);
    EXPECT_TRUE(Shown("PauseWindow"));
    EXPECT_EQ(engine.time.timeScale, 0.f);
}

TEST_F(MapControllerTest, APauseBeforeTheStartUpHasFinishedSavesNothing) {
    Open("Map", SmallMap());  // built, not started
    platform::Log::Clear();
    // No frame has run, so the hero has not been set down yet. A save now would write the scene's
    // placement over the player's stored position.
    engine.ApplicationPause(true);
    EXPECT_EQ(SaveAllCount(), 0);
    EXPECT_TRUE(Store().GetString("playerPosStrFirstLoc").empty());
}

TEST_F(MapControllerTest, QuittingSavesEverything) {
    OpenMap();
    // Both numbers are exact in binary, so the stored text can be compared letter by letter.
    Put({-5.5f, 7.25f});
    platform::Log::Clear();
    engine.ApplicationQuit();
    EXPECT_EQ(SaveAllCount(), 1);
    EXPECT_EQ(Store().GetString("playerPosStrFirstLoc"), "-5.5;7.25");
}

TEST_F(MapControllerTest, TheCountdownLabelsAreWrittenBeforeTheDeadlinesAreRenewed) {
    nlohmann::json desc = SmallMap();
    // The small map is given this label here, for the map to write the countdown into.
    desc["ui"]["children"].push_back({{"name", "NextTimeGoldShop"}, {"type", "text"}});
    platform::Scene& s = Open("Map", desc);
    AddTown(s);
    FakeTown::calls.clear();
    Store().SetInt("NextGoldShopSpawn", 100);
    // The other two deadlines lie far ahead, so only the gold shop falls due in this test.
    Store().SetInt("NextCrystShopSpawn", 100000);
    Store().SetInt("NextQuestTime", 100000);
    // The start-up frame. The clock is still near 0 and the deadline is 100, so nothing is
    // refreshed yet and the single "Refresh" below belongs to the next frame.
    Frame();
    ClockAt(100.0);
    Frame();
    EXPECT_EQ(Text("NextTimeGoldShop"), "Before update 00:00:00") << "written before the shop renewed itself";
    EXPECT_EQ(FakeTown::calls, std::vector<std::string>{"Refresh"});
    Frame();
    // The clock stands at 100 and the deadline is now 700, which leaves 600 seconds, or ten
    // minutes.
    EXPECT_EQ(Text("NextTimeGoldShop"), "Before update 00:10:00");
    EXPECT_EQ(FakeTown::calls.size(), 1u) << "the new deadline lies ahead";
}

// The semicolon parts the two numbers, which leaves the comma free to be a decimal mark:
// "12,5;-3,25" is 12.5 and -3.25. Text that is no number counts as 0, a missing second number is
// 0, and anything after the second is ignored.
TEST_F(MapControllerTest, PositionsAreWrittenWithAPointAndReadWithAPointOrAComma) {
    EXPECT_EQ(map::OnMapManager::EncodePosition({12.5f, -3.25f}), "12.5;-3.25");
    EXPECT_EQ(map::OnMapManager::EncodePosition({100, 0}), "100;0");
    struct Case {
        const char* text;
        Vec2 want;
    };
    for (const Case& c : {Case{"12.5;-3.25", {12.5f, -3.25f}}, Case{"12,5;-3,25", {12.5f, -3.25f}},
                          Case{"512;300", {512, 300}}, Case{"7,75;1.5", {7.75f, 1.5f}}, Case{"", {0, 0}},
                          Case{"oops;4", {0, 4}}, Case{"3", {3, 0}}, Case{"1;2;9", {1, 2}}}) {
        SCOPED_TRACE(c.text);
        const Vec2 v = map::OnMapManager::stringToVec(c.text);
        EXPECT_FLOAT_EQ(v.x, c.want.x);
        EXPECT_FLOAT_EQ(v.y, c.want.y);
    }
}

TEST_F(MapControllerTest, APositionWrittenInACommaLocaleLoads) {
    Store().SetString("playerPosStrFirstLoc", "40,5;-20,25");
    OpenMap();
    EXPECT_FLOAT_EQ(Hero().object().position().x, 40.5f);
    EXPECT_FLOAT_EQ(Hero().object().position().y, -20.25f);
    EXPECT_FALSE(Hero().contactsOn);
    // Slightly over a second, to get past the delay.
    Advance(1.05f);
    EXPECT_TRUE(Hero().contactsOn) << "contacts begin a second after the position is loaded";
}

TEST_F(MapControllerTest, TheChestListFitsTheChestsOfTheScene) {
    struct Case {
        const char* stored;
        int first, second;
        const char* saved;
    };
    // The second chest of the small map comes back at 50 when the world is new.
    for (const Case& c : {Case{"900;1200;", 900, 1200, "900;1200;"},
                          Case{"900;", 900, 50, "900;50;"},             // a chest added by an update
                          Case{"1;2;3;4;", 1, 2, "1;2;"},               // chests taken out
                          Case{"x;7;", 0, 7, "0;7;"}}) {                 // a broken entry
        SCOPED_TRACE(c.stored);
        // Drops the list that the previous case saved. It also drops what the fixture's SetUp
        // wrote, so the training step and the zone are set again.
        core::SaveStore::Instance().ResetToDefaults();
        Store().SetInt("Training", 10);
        Store().SetInt("Zone", 1);
        Store().SetString("ChestSpawnTime", c.stored);
        OpenMap();
        ASSERT_EQ(Map().Chests.size(), 2u);
        EXPECT_EQ(Map().Chests[0]->NextSpawnTime, c.first);
        EXPECT_EQ(Map().Chests[1]->NextSpawnTime, c.second);
        // One entry more than there are chests, whatever length the stored list had.
        EXPECT_EQ(Map().NextChestTime.size(), 3u);
        // Saving writes one entry for each chest in the scene, so a list that was too short or too
        // long is put right in the store as well.
        Map().SaveChests();
        EXPECT_EQ(Store().GetString("ChestSpawnTime"), c.saved);
    }
}

TEST_F(MapControllerTest, AFreshStoreBeginsInTheTownsZone) {
    // Undoes the zone that the fixture set, because this test needs a store as a new player has
    // it.
    core::SaveStore::Instance().ResetToDefaults();  // Zone 0, no position
    platform::Scene& s = Open("Map", SmallMap());
    // Moved before the first frame and away from (0, 0), so the hero's place shows that the
    // start-up read the point and not a default.
    s.Find("TownDot")->SetPosition({60, -40});
    Frame();
    EXPECT_EQ(Store().GetInt("Zone"), 1);
    EXPECT_FLOAT_EQ(Hero().object().position().x, 60);
    EXPECT_FLOAT_EQ(Hero().object().position().y, -40);
    EXPECT_TRUE(Obj("Zone1").activeSelf());
    EXPECT_EQ(Text("ZoneName"), "Town");
    EXPECT_FALSE(Store().GetString("ChestSpawnTime").empty()) << "the chest list is created";
}

TEST_F(MapControllerTest, TheStartUpClearsTheBattlesLeftovers) {
    Store().SetBool("MatchRestarted", true);
    Store().SetInt("CombatType", 3);
    OpenMap();
    EXPECT_FALSE(Store().GetBool("MatchRestarted"));
    EXPECT_EQ(Store().GetInt("CombatType"), 0);
    // A band's number is its place in the list, which is how a stored AttackedEnemyId leads back
    // to the right band after a battle.
    for (size_t i = 0; i < Map().Enemys.size(); ++i) EXPECT_EQ(Map().Enemys[i]->NumberEnemy, static_cast<int>(i));
    EXPECT_TRUE(Map().LoadedAll);
}

TEST_F(MapControllerTest, WindowOpenersStopTheHeroAndCloseTownLetsHimGo) {
    platform::Scene& s = Open("Map", SmallMap());
    AddTown(s);
    Frame();
    // The calls are compared whole below, so that refresh must be dropped first.
    FakeTown::calls.clear();  // the gold shop's first refresh
    // The four names are the window's widget, then the operations run before it shows, after it
    // shows and when it closes. "GoldShop." is the type name the fake town was attached under.
    Map().RegisterWindow("ShowBarracksWindow", {"BarracksWindow", "GoldShop.Before", "GoldShop.After", "GoldShop.Closed"});
    Map().RegisterWindow("ShowInventoryWindow", {"SellerWindow", "", "", ""});
    // The prompts are put up by hand, since no one walked to a building, to see which ones the
    // opener takes down.
    Find("ChestMessageAnim")->shown = true;
    Find("EnemyMessageAnim")->shown = true;
    Find("GuideAnim")->shown = true;
    Find("ForgeAnim")->shown = true;
    ASSERT_TRUE(scene().CallOperation("OnMapManager.ShowBarracksWindow"));
    EXPECT_TRUE(Shown("BarracksWindow"));
    EXPECT_TRUE(Shown("CloseTown"));
    EXPECT_FALSE(Shown("ChestMessageAnim"));
    EXPECT_FALSE(Shown("EnemyMessageAnim"));
    EXPECT_FALSE(Shown("ForgeAnim")) << "no building's prompt stands over the window";
    EXPECT_TRUE(Shown("GuideAnim")) << "the course people's prompts stay";
    EXPECT_TRUE(Hero().Stoped);
    // "Before" comes ahead of the window and "After" sees it shown, so a window's content can be
    // prepared first and refreshed once it is visible.
    EXPECT_EQ(FakeTown::calls, (std::vector<std::string>{"Before", "After(shown)"}));
    // Closes through the button rather than a direct call, which also covers the button's link to
    // the map. "Closed" must be recorded once and the hero set free.
    Tap("CloseButton");
    EXPECT_FALSE(Shown("BarracksWindow"));
    EXPECT_FALSE(Shown("CloseTown"));
    EXPECT_FALSE(Hero().Stoped);
    EXPECT_EQ(FakeTown::calls, (std::vector<std::string>{"Before", "After(shown)", "Closed"}));
    // A window registered later opens by its own operation.
    ASSERT_TRUE(scene().CallOperation("OnMapManager.ShowInventoryWindow"));
    EXPECT_TRUE(Shown("SellerWindow"));
    // A name that was not registered is refused with false.
    EXPECT_FALSE(Map().OpenWindow("ShowNothing"));
}

}  // namespace

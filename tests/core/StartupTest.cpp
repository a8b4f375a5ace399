// Start-up and sign-in on the shipped scenes: the logo's routing, the privacy screen, the
// loading screen's sign-in, progress and single scene load, and the two settings files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/AppConfig.h"
#include "core/GlobalMethods.h"
#include "core/LogoToScene.h"
#include "core/MainScreen.h"
#include "core/SaveStore.h"
#include "platform/CloudSave.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/ui/Widget.h"

namespace {

namespace fs = std::filesystem;
using core::AppConfig;
using core::GlobalMethods;
using core::MainScreen;
using core::SaveStore;
using platform::CloudSave;
using platform::Engine;
using platform::Log;

// A folder of its own under /tmp for as long as the object lives: the constructor creates it and
// the destructor deletes it with everything inside. A copy would delete the same folder a second
// time, so hold it by name and pass its path on instead.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp writes the unique name over the six X in place, so this has to be a writable
        // array that ends in them; a pointer to a string literal would not do.
        char pattern[] = "/tmp/rpg-startup-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        // With an error code, remove_all reports a failure instead of throwing. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string str() const { return path.string(); }
};

// The text is written byte for byte and replaces what the file held. The stream is a temporary
// that closes at the end of the statement, so the file can be read straight afterwards. It does
// not create folders: the parent must exist already.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// Returns the whole file unchanged, line ends included. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts log lines, not occurrences: a line that holds the text twice counts once. The count runs
// from the last Log::Clear, which is why tests that loop over cases clear the log in each round.
int LoggedLines(const std::string& text) {
    const auto& lines = Log::Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

/// The game's engine, store and cloud service on a fresh cloud folder, events pumped each frame.
class StartupTest : public ::testing::Test {
protected:
    // The store, the cloud service, the log and the routed scene outlive a single test, so each is
    // put into a known state here. Only the engine is created anew.
    void SetUp() override {
        Log::SetMuted(true);
        Log::Clear();
        engine = std::make_unique<Engine>();
        // Cloud results reach their handlers when Pump runs, here at the start of each frame. A
        // test that runs no frames, or takes this hook away, therefore sees no cloud events.
        engine->onFrameStart = [] { CloudSave::Instance().Pump(); };
        cloud().SetEnabled(true);
        cloud().SetFolder((cloudDir.path / "cloud").string());
        store().ResetToDefaults();
        // The store is shared by the whole process, so a handler installed by an earlier test
        // would otherwise still be in place.
        store().onLoaded = nullptr;
        // The scene that the loading screen opens next. The tests below that wait for "Map" rely
        // on this value unless they set their own.
        GlobalMethods::scene = "Map";
        platform::Random::Seed(3);
    }
    // The order matters. The engine goes first, so late cloud results find no screen to act on;
    // the store is reset last, which also wipes whatever those results put into it.
    void TearDown() override {
        engine.reset();
        // Transfers asked for by the test must not report into the next one.
        cloud().WaitIdle();
        // WaitIdle lets the transfers finish and Pump then hands out their results. Pumping first
        // could miss a transfer that was still running.
        cloud().Pump();
        cloud().SignOut();
        store().ResetToDefaults();
    }
    static CloudSave& cloud() { return CloudSave::Instance(); }
    static SaveStore& store() { return SaveStore::Instance(); }

    /// Puts a cloud copy in the folder in which `Coins` was written after everything here.
    void PutCloudCopy(int coins) {
        // A service and a store apart from the shared instances, so the coins set here reach the
        // tested store only through the file. The service is declared first because the store is
        // built on it and must be destroyed before it.
        CloudSave otherCloud;
        SaveStore other(otherCloud);  // a second device's store
        other.SetInt("Coins", coins);
        // SetUp only names this folder, so it may not exist yet. The call also succeeds when the
        // folder is already there, so a loop may come here more than once.
        fs::create_directories(fs::path(cloud().Folder()));
        WriteFile(fs::path(cloud().Folder()) / CloudSave::kCopyFileName, other.ToDocument().dump());
    }

    // Turns seconds into whole frames at 60 a second. Adding a half rounds to the nearest frame,
    // so a product that falls just below a whole number loses none: 0.5 s gives 30 frames, 0.01 s
    // gives 1.
    void Frames(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5f); i < n; ++i) engine->Frame(1.f / 60);
    }
    /// Runs frames until the open scene is `name` or `seconds` have passed.
    bool RunUntilScene(const std::string& name, float seconds) {
        // The scene is checked before each frame, so one that is already open costs no frame. A
        // limit of 5 seconds allows at most 300 frames.
        for (int i = 0; i < seconds * 60; ++i) {
            if (engine->scene() && engine->scene()->name() == name) return true;
            engine->Frame(1.f / 60);
        }
        // The last frame of the loop may have opened the scene, and the loop ended without looking
        // again.
        return engine->scene() && engine->scene()->name() == name;
    }
    std::string SceneName() const { return engine->scene() ? engine->scene()->name() : "(none)"; }
    // Looks the widget up anew on each call, so tests need not hold a reference across a scene
    // change. A wrong path throws with the path in the message, which fails the test instead of
    // dereferencing null. A scene must be open.
    platform::ui::Widget& W(const std::string& path) {
        auto* w = engine->scene()->Widget(path);
        if (!w) throw std::runtime_error("no widget " + path);
        return *w;
    }
    // The result is dereferenced unchecked, so the open scene must have a MainScreen. Callers that
    // run frames in between check the scene name first.
    MainScreen& Screen() { return *engine->scene()->FindComponent<MainScreen>(); }

    // Declared before the engine and so destroyed after it. gtest builds a new fixture object for
    // each test, so each gets a new folder.
    TempFolder cloudDir;
    std::unique_ptr<Engine> engine;
};

// ---- the logo scene

TEST_F(StartupTest, LogoSendsOnlyAcceptedAndCloudLoadedPlayersPastThePrivacyScreen) {
    struct Case {
        bool accepted, cloudLoaded;
        const char* next;
    };
    // All four combinations of the two keys. Only accepted and cloud loaded together lead to the
    // loading screen; with just one of them set the player still goes to the privacy screen.
    for (Case c : {Case{false, false, "Privacy"}, Case{true, false, "Privacy"}, Case{false, true, "Privacy"},
                   Case{true, true, "LoadScene"}}) {
        SCOPED_TRACE(std::string("PrivacyAccept ") + (c.accepted ? "on" : "off") + ", GoogleSign " +
                     (c.cloudLoaded ? "on" : "off"));
        // Twice: the same store gives the same route at every start.
        for (int start = 0; start < 2; ++start) {
            store().SetBool("PrivacyAccept", c.accepted);
            store().SetBool("GoogleSign", c.cloudLoaded);
            engine->LoadScene("Logo");
            const float length = engine->scene()->FindComponent<core::LogoToScene>()->SequenceLength();
            // With a length of zero the next step would run no frames, and the check that the logo
            // is still showing would prove nothing.
            ASSERT_GT(length, 0.5f);
            // The logo must still be open halfway and gone within one more full length. For a
            // sequence of 3 seconds that means open at 1.5 and left by 4.5.
            Frames(length * 0.5f);
            EXPECT_EQ(SceneName(), "Logo") << "the logo is cut short";
            EXPECT_TRUE(RunUntilScene(c.next, length)) << "went to " << SceneName();
            EXPECT_EQ(engine->targetFrameRate, 60);
        }
    }
}

// ---- the privacy screen

TEST_F(StartupTest, AcceptingWritesTheKeyAndRoutesToTheMapThroughTheLoadingScreen) {
    engine->LoadScene("Privacy");
    // Set to something other than "Map" after the screen has opened, so the "Map" expected at the
    // end can only come from accepting.
    GlobalMethods::scene = "matchScene";
    engine->Frame(1.f / 60);
    // The button's rectangle comes from the layout, so the layout is brought up to date before its
    // centre is used as the pointer position.
    platform::ui::Canvas::Layout(engine->scene()->ui());
    engine->input.SetPointer(W("AcceptButton").rect.Centre(), true);
    engine->Frame(1.f / 60);
    // Press and release are given to separate frames. Set within one frame, the release would
    // overwrite the press before the engine had seen it.
    engine->input.SetPointer(W("AcceptButton").rect.Centre(), false);
    engine->Frame(1.f / 60);
    EXPECT_EQ(SceneName(), "LoadScene");
    EXPECT_TRUE(store().GetBool("PrivacyAccept"));
    EXPECT_EQ(GlobalMethods::scene, "Map");
}

TEST_F(StartupTest, LinkButtonsOpenOnlyTheTwoAddressesOfTheSettings) {
    engine->LoadScene("Privacy");
    // The expected addresses are read from the shipped settings, so changing them there does not
    // break this test.
    const auto& shipped = AppConfig::Build(engine->dataDir);
    engine->scene()->CallOperation("SingnInMenu.privacy");
    engine->scene()->CallOperation("SingnInMenu.Terms");
    EXPECT_EQ(engine->browser->opened(), (std::vector<std::string>{shipped.privacyPolicyUrl, shipped.termsUrl}));

    // Settings that name something other than a web page open nothing.
    TempFolder data;
    // One address has another scheme. The other starts like a web address, but the escaped quote
    // in the JSON puts a quote and a space into it.
    WriteFile(data.path / "settings.json",
              R"({"privacyPolicyUrl": "file:///etc/passwd", "termsUrl": "https://x.example/t\" --new-window"})");
    engine->dataDir = data.str();
    engine->scene()->CallOperation("SingnInMenu.privacy");
    engine->scene()->CallOperation("SingnInMenu.Terms");
    // The list of opened pages was not cleared, so it must still hold just the two from above.
    EXPECT_EQ(engine->browser->opened().size(), 2u);
    // Settings stay cached beyond this test, while the folder they were read from is about to be
    // deleted.
    AppConfig::ClearCache();
}

// ---- the loading screen

TEST_F(StartupTest, SignedInLoadShowsProgressFromZeroToHundredAndOpensTheTarget) {
    ASSERT_TRUE(cloud().SignIn(false));
    // Fixes the next random draw, which picks the tip. Draws count from 0 and the widgets from 1,
    // so a draw of 2 shows Tip3.
    platform::Random::Force({2});
    engine->LoadScene("LoadScene");
    engine->Frame(1.f / 60);
    EXPECT_EQ(W("VersionText").text, "v. " + engine->version);
    EXPECT_FALSE(W("logoG").shown);
    EXPECT_FALSE(W("BackLogoG").shown);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(W("Tip" + std::to_string(i)).shown, i == 3) << "Tip" << i;

    // Frame by frame: the text that went with each progress the platform reported.
    std::vector<std::pair<float, std::string>> seen;
    // A limit of 300 frames, or 5 seconds, so that a load that hangs fails the checks below
    // instead of looping forever.
    for (int i = 0; i < 300 && SceneName() == "LoadScene"; ++i) {
        engine->Frame(1.f / 60);
        // The frame just run may have opened the map, which has no loading screen for Screen() to
        // find.
        if (SceneName() != "LoadScene") break;
        // The operation is null until the background load has begun, so the frames of waiting
        // before it leave no entry.
        if (const auto* load = Screen().asyncOperation()) seen.emplace_back(load->progress, W("loadText").text);
    }
    EXPECT_EQ(SceneName(), "Map");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().second, "0%") << "the first frame of the background load";
    // The reported progress ends at 0.9, and the text must already say 100% there: the screen
    // treats 0.9 as full.
    EXPECT_EQ(seen.back(), std::make_pair(0.9f, std::string("100%")));
    EXPECT_EQ(LoggedLines("Loading scene Map"), 1);
}

TEST_F(StartupTest, ProgressTextIsWholePercent) {
    struct Case {
        float progress;
        const char* text;
    };
    // A third gives 33%, and 0.996 gives 100%, so the text rounds instead of cutting off. Values
    // outside 0 to 1 are held at the ends: -0.2 shows 0% and 1.5 shows 100%.
    for (Case c : {Case{0.f, "0%"}, Case{0.3f / 0.9f, "33%"}, Case{0.996f, "100%"}, Case{1.f, "100%"},
                   Case{-0.2f, "0%"}, Case{1.5f, "100%"}})
        EXPECT_EQ(MainScreen::ProgressText(c.progress), c.text) << c.progress;
}

TEST_F(StartupTest, FirstSignInLoadsTheNextSceneOnceWhateverTheCloudReports) {
    struct Case {
        const char* name;
        bool cloudOn, copyInCloud;
        bool cloudLoaded;  // the badge and GoogleSign
    };
    // An empty cloud still counts as loaded, since the service answered: GoogleSign goes on
    // although no coins arrive. Without a network the key stays off, but the player reaches the
    // map all the same.
    for (Case c : {Case{"a cloud copy", true, true, true}, Case{"an empty cloud", true, false, true},
                   Case{"no network", false, false, false}}) {
        SCOPED_TRACE(c.name);
        Log::Clear();
        store().ResetToDefaults();
        cloud().SetEnabled(c.cloudOn);
        cloud().SignOut();
        if (c.copyInCloud) PutCloudCopy(750);
        engine->LoadScene("LoadScene");
        engine->Frame(1.f / 60);
        EXPECT_TRUE(RunUntilScene("Map", 5)) << "stuck in " << SceneName();
        // A first sign-in has several loads report (one asked for before the sign-in, then the
        // sign-in's own and those after it); the map is still loaded only once.
        EXPECT_EQ(LoggedLines("Loading scene Map"), 1);
        EXPECT_EQ(store().GetBool("GoogleSign"), c.cloudLoaded);
        EXPECT_EQ(store().GetInt("Coins"), c.copyInCloud ? 750 : 0);
        // The next case may need an empty cloud. Removing a file that is not there is no error, so
        // cases without a copy can pass here too.
        fs::remove(fs::path(cloud().Folder()) / CloudSave::kCopyFileName);
    }
}

TEST_F(StartupTest, FirstSignInWaitsForTheSignInsOwnLoadNotForOneAskedBeforeIt) {
    // The screen's own load, asked for while signed out, fails at once; the sign-in's load
    // brings the cloud copy. Only the latter may send the player on.
    PutCloudCopy(420);
    cloud().SignOut();
    struct Report {
        bool ok, sceneLoadStarted;
    };
    std::vector<Report> reports;
    // The handler refers to local variables but is registered with the shared service. It is
    // therefore removed right after the run, ahead of the first ASSERT that could leave the
    // function early.
    const int watcher = cloud().onLoaded.Add([&](bool ok, const CloudSave::Copy*) {
        // Runs after the store's own handler, so the screen has already reacted.
        if (engine->scene() && engine->scene()->name() == "LoadScene")
            reports.push_back({ok, Screen().SceneLoadStarted()});
    });
    engine->LoadScene("LoadScene");
    EXPECT_TRUE(RunUntilScene("Map", 5)) << "stuck in " << SceneName();
    cloud().onLoaded.Remove(watcher);

    ASSERT_GE(reports.size(), 2u);
    EXPECT_FALSE(reports.front().ok) << "the load asked for before the sign-in";
    EXPECT_FALSE(reports.front().sceneLoadStarted) << "went on without the cloud copy";
    // Later loads may succeed as well; the first success is the one that must have set off the
    // scene load.
    const auto firstSuccess = std::find_if(reports.begin(), reports.end(), [](const Report& r) { return r.ok; });
    ASSERT_NE(firstSuccess, reports.end());
    EXPECT_TRUE(firstSuccess->sceneLoadStarted);
    EXPECT_EQ(store().GetInt("Coins"), 420);
    EXPECT_TRUE(store().GetBool("GoogleSign"));
    EXPECT_EQ(LoggedLines("Loading scene Map"), 1);
}

TEST_F(StartupTest, CloudLoadResultsShowTheBadgeAndStartTheSceneLoadOnce) {
    struct Case {
        const char* name;
        std::vector<bool> reports;
        bool badge;
    };
    // The badge follows the last report, while GoogleSign and canLoad follow whether any report
    // succeeded. After success and then failure the badge is hidden, yet GoogleSign stays on and
    // canLoad stays false.
    for (const Case& c : {Case{"success twice", {true, true}, true}, Case{"failure", {false}, false},
                          Case{"success, then failure", {true, false}, false},
                          Case{"failure, then success", {false, true}, true}}) {
        SCOPED_TRACE(c.name);
        Log::Clear();
        store().ResetToDefaults();
        // No events delivered: only the reports below reach the screen.
        engine->onFrameStart = nullptr;
        cloud().SignOut();
        engine->LoadScene("LoadScene");
        // Twice the usual wait, to show that time alone does not move the screen on while no cloud
        // result has come.
        Frames(2 * MainScreen::kWaitBeforeLoad);
        EXPECT_FALSE(Screen().SceneLoadStarted()) << "the screen went on without a cloud load";
        EXPECT_TRUE(W("logoG").shown);

        bool succeeded = false;
        for (size_t i = 0; i < c.reports.size(); ++i) {
            // Later reports arrive while the background load of the first is under way.
            if (i > 0) Frames(MainScreen::kWaitBeforeLoad + 2.f / 60);
            // The second report has to find the loading screen still open. The gap before it is
            // just long enough for the background load to begin, and must not be long enough for
            // the map to open.
            ASSERT_EQ(SceneName(), "LoadScene");
            Screen().CloudLoadComplete(c.reports[i]);
            succeeded = succeeded || c.reports[i];
            EXPECT_TRUE(Screen().SceneLoadStarted());
        }
        EXPECT_FALSE(W("logoG").shown);
        EXPECT_EQ(W("BackLogoG").shown, c.badge);
        if (c.badge) {
            EXPECT_EQ(W("BackLogoG").color, platform::ui::Color::FromHex("#3E9E5C"));
        }
        EXPECT_EQ(Screen().canLoad, !succeeded);
        EXPECT_EQ(store().GetBool("GoogleSign"), succeeded);
        EXPECT_TRUE(RunUntilScene("Map", 3));
        EXPECT_EQ(LoggedLines("Loading scene Map"), 1);
        engine->onFrameStart = [] { CloudSave::Instance().Pump(); };
    }
}

TEST_F(StartupTest, UnreadableSaveIsShownAndTheGameWaitsUntilThePlayerHasReadIt) {
    TempFolder saves;
    // JSON cut off in the middle of an object, as an interrupted write would leave it.
    WriteFile(saves.path / SaveStore::kFileName, "{\"format\": 1, \"keys\": ");
    store().Open(saves.str());
    ASSERT_FALSE(store().StartupProblem().empty());
    cloud().SetFolder((cloudDir.path / "cloud").string());
    ASSERT_TRUE(cloud().SignIn(false));

    engine->LoadScene("LoadScene");
    // Three times the wait, with the player signed in: only the open problem panel can be holding
    // the load back.
    Frames(3 * MainScreen::kWaitBeforeLoad);
    EXPECT_EQ(SceneName(), "LoadScene");
    EXPECT_TRUE(W("ProblemPanel").VisibleInTree());
    EXPECT_EQ(W("ProblemText").text, store().StartupProblem());
    EXPECT_EQ(W("loadText").text, "0%");

    engine->scene()->CallOperation("MainScreen.CloseProblem");
    EXPECT_FALSE(W("ProblemPanel").VisibleInTree());
    EXPECT_TRUE(RunUntilScene("Map", 3));

    // Said once: later scene changes go straight through.
    engine->LoadScene("LoadScene");
    engine->Frame(1.f / 60);
    EXPECT_FALSE(W("ProblemPanel").VisibleInTree());
    EXPECT_TRUE(RunUntilScene("Map", 3));
}

TEST_F(StartupTest, GoNextSceneOpensTheRoutedSceneDirectly) {
    engine->LoadScene("Privacy");
    GlobalMethods::scene = "Map";
    GlobalMethods::GoNextScene();
    // No frame runs between the call and this check, so the scene must already be open when
    // GoNextScene returns.
    EXPECT_EQ(SceneName(), "Map");
}

// ---- the settings files

TEST(AppConfigTest, WebAddressesAreThePlainHttpOnes) {
    struct Case {
        const char* url;
        bool ok;
    };
    // Port, path, query and fragment are allowed. A missing host, a host starting with a hyphen,
    // an @, a space, a quote or a line break is refused, and so is the scheme in capitals.
    for (Case c : {Case{"https://flicktales.example/privacy", true}, Case{"http://a.example", true},
                   Case{"https://a.example:8443/p?x=1#top", true}, Case{"", false}, Case{"https://", false},
                   Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                   Case{"https://a.example/ --flag", false}, Case{"https://a.example/\"x", false},
                   Case{"https://a.example/\n", false}, Case{"https://@evil/", false}, Case{"HTTPS://a.example", false},
                   Case{"https://-a.example", false}, Case{"ftp://a.example", false}})
        EXPECT_EQ(AppConfig::IsWebAddress(c.url), c.ok) << c.url;
}

TEST(AppConfigTest, ShippedSettingsGiveBothPagesAndTheLogoAsFirstScene) {
    std::string problem;
    auto settings = AppConfig::ReadBuildSettings(RPG_DEFAULT_DATA_DIR, problem);
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(AppConfig::IsWebAddress(settings.privacyPolicyUrl));
    EXPECT_TRUE(AppConfig::IsWebAddress(settings.termsUrl));
    EXPECT_NE(settings.privacyPolicyUrl, settings.termsUrl);
    EXPECT_EQ(settings.firstScene, "Logo");
    EXPECT_TRUE(fs::exists(fs::path(RPG_DEFAULT_DATA_DIR) / "scenes" / (settings.firstScene + ".json")));
}

TEST(AppConfigTest, BrokenBuildSettingsLeaveTheLinksEmpty) {
    TempFolder data;
    std::string problem;
    auto missing = AppConfig::ReadBuildSettings(data.str(), problem);
    EXPECT_NE(problem, "");
    EXPECT_EQ(missing.privacyPolicyUrl, "");
    EXPECT_EQ(missing.firstScene, "Logo");

    // One key has the wrong kind and the other is sound. The sound one must survive, so a bad
    // entry costs only itself.
    WriteFile(data.path / "settings.json", R"({"privacyPolicyUrl": 7, "termsUrl": "https://ok.example/t"})");
    auto partly = AppConfig::ReadBuildSettings(data.str(), problem);
    EXPECT_NE(problem.find("privacyPolicyUrl"), std::string::npos);
    EXPECT_EQ(partly.privacyPolicyUrl, "");
    EXPECT_EQ(partly.termsUrl, "https://ok.example/t");
}

TEST(AppConfigTest, PlayerSettingsChooseTheCloudFolderAndCanSwitchItOff) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        const char* commandLine;
        std::string folder;  // relative to the save folder
        bool enabled;
        bool problem;
    };
    for (const Case& c : {
             Case{"no file", nullptr, "", "cloud", true, false},
             Case{"a folder of the player's", R"({"cloudFolder": "synced/rpg"})", "", "synced/rpg", true, false},
             Case{"the command line wins", R"({"cloudFolder": "synced/rpg"})", "cli", "cli", true, false},
             Case{"switched off", R"({"cloudEnabled": false})", "", "cloud", false, false},
             Case{"wrong kinds take defaults", R"({"cloudFolder": 3, "cloudEnabled": "no"})", "", "cloud", true,
                  true},
             Case{"not JSON", "{cloudEnabled: false", "", "cloud", true, true},
         }) {
        SCOPED_TRACE(c.name);
        TempFolder saves;
        const fs::path file = saves.path / AppConfig::kFileName;
        if (c.file) WriteFile(file, c.file);
        // Each case has a service of its own, so its folder and switch affect neither the next
        // case nor the shared instance.
        CloudSave service;
        service.SetDefaultFolder((saves.path / "cloud").string());
        Log::SetMuted(true);
        Log::Clear();
        // A folder from the command line is passed as a full path, whereas the one in the settings
        // file is relative and is expected to be resolved against the save folder.
        const std::string commandLine = *c.commandLine ? (saves.path / c.commandLine).string() : "";
        AppConfig::ApplyCloudSettings(service, saves.str(), commandLine);

        EXPECT_EQ(fs::path(service.Folder()), saves.path / c.folder);
        EXPECT_EQ(service.Enabled(), c.enabled);
        EXPECT_EQ(service.SignIn(false), c.enabled);
        EXPECT_EQ(Log::Contains("Player settings:"), c.problem);
        if (c.file) {
            EXPECT_EQ(ReadFile(file), c.file) << "the player's file was rewritten";
        } else {
            // A first start leaves a file the player can find and edit, read back the same.
            std::string problem;
            // Read back with the function that reads a player's own file, so the written file must
            // be valid in form and hold the defaults.
            auto written = AppConfig::ReadPlayerSettings(saves.str(), problem);
            EXPECT_EQ(problem, "");
            EXPECT_EQ(written.cloudFolder, "");
            EXPECT_TRUE(written.cloudEnabled);
        }
    }
}

}  // namespace

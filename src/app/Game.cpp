#include "app/Game.h"
#include "app/Autoplay.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/AppConfig.h"
#include "core/Catalogues.h"
#include "core/SaveNotice.h"
#include "core/SaveStore.h"
#include "core/Services.h"
#include "core/Validator.h"
#include "platform/CloudSave.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/Widget.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOrganisation = "FlickTales";
constexpr const char* kApplication = "rpg";

/// The user's data folder for the save, made when missing.
std::string DefaultSaveDir() {
    char* pref = SDL_GetPrefPath(kOrganisation, kApplication);
    std::string dir = pref ? pref : "./save";
    SDL_free(pref);
    return dir;
}

/// The same folder, worked out without making it (for the runs that only read).
std::string DefaultSaveDirToRead() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local" / "share";
    else return "./save";
    return (base / kOrganisation / kApplication).string() + "/";
}

/// A script or a folder of at most this size is read; beyond it is not a script.
constexpr std::uintmax_t kMaxScriptBytes = 64u << 20;

std::string ReadScript(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw std::runtime_error("there is no script file " + path);
    if (fs::file_size(path, ec) > kMaxScriptBytes) throw std::runtime_error("the script " + path + " is too large");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A scene name as a script or the command line may give it: a plain name of a file in
/// data/scenes, never a path that leads elsewhere.
bool SceneExists(const std::string& dataDir, const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.front() == '.') return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(dataDir) / "scenes" / (name + ".json"), ec);
}

/// Writes a screenshot, making the folders it goes in.
bool WriteScreenshot(platform::sdl::SdlRenderer* renderer, platform::Engine& engine, const fs::path& target) {
    if (!renderer || !engine.scene()) return false;
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    return renderer->Screenshot(*engine.scene(), target.string());
}

const char* TypeName(platform::ui::WidgetType type) {
    using platform::ui::WidgetType;
    switch (type) {
        case WidgetType::Panel: return "panel";
        case WidgetType::Text: return "text";
        case WidgetType::Image: return "image";
        case WidgetType::Button: return "button";
        case WidgetType::Slider: return "slider";
        case WidgetType::InputField: return "input";
        case WidgetType::ScrollList: return "list";
        case WidgetType::Grid: return "grid";
        case WidgetType::Joystick: return "joystick";
    }
    return "widget";
}

/// Prints every widget of the scene: its path from the root (what `tap`, `expect shown` and
/// `expect text` take), its kind, and whether it is hidden or disabled right now.
void PrintWidgets(const platform::Scene& scene) {
    std::printf("# widgets of scene %s: path, kind, state (a name found once may be given alone)\n",
                scene.name().c_str());
    std::map<std::string, int> names;
    const auto count = [&](const auto& self, const platform::ui::Widget& w) -> void {
        ++names[w.name];
        for (const auto& c : w.children) self(self, *c);
    };
    for (const auto& c : scene.ui().children) count(count, *c);
    const auto print = [&](const auto& self, const platform::ui::Widget& w, const std::string& parent) -> void {
        const std::string path = parent.empty() ? w.name : parent + "/" + w.name;
        std::string state;
        if (!w.VisibleInTree()) state += " hidden";
        if (!w.interactable && w.type == platform::ui::WidgetType::Button) state += " disabled";
        if (names[w.name] == 1) state += " unique";
        std::printf("%s\t%s%s\n", path.c_str(), TypeName(w.type), state.c_str());
        for (const auto& c : w.children) self(self, *c, path);
    };
    for (const auto& c : scene.ui().children) print(print, *c, "");
}

/// Waits for the saves asked for to be written; a save that failed is tried once more.
void WaitForTheSave(core::SaveStore& store) {
    store.WaitForWrites();
    if (store.LastSaveSucceeded()) return;
    store.RetryFailedSave();
    store.WaitForWrites();
}

/// Ends a run: the app hears that it quits (and saves as the game's rules say); a save that
/// failed to the end is never a clean exit.
int Finish(platform::Engine& engine, core::SaveStore& store, int rc) {
    engine.ApplicationQuit();
    WaitForTheSave(store);
    if (!store.LastSaveSucceeded()) {
        std::fprintf(stderr, "The game's progress could not be saved: %s\n", store.SaveProblem().c_str());
        if (rc == 0) rc = kExitNotSaved;
    }
    return rc;
}

}  // namespace

std::string CheckOptions(const Options& opt) {
    if (!std::isfinite(opt.duration) || opt.duration < 0)
        return "--duration takes a number of seconds, 0 or more";
    if (!opt.screenshot.empty() && opt.script.empty())
        return "--screenshot needs --script: it writes the screenshots a script asks for, and this "
               "file at the end";
    if (!opt.script.empty() && opt.duration > 0)
        return "--duration is for runs without a script (a script says how long it runs)";
    if (opt.headless && opt.script.empty() && opt.duration <= 0 && !opt.printStore && opt.listWidgets.empty() &&
        !(opt.autoplay && AutoplayOptions::FromEnvironment().maxBattles > 0))
        return "--headless needs --script FILE or --duration SECONDS (with --autoplay, "
               "RPG_AUTOPLAY_BATTLES=N also ends the run)";
    return "";
}

int Run(const Options& opt) {
    platform::Log::SetVerbose(opt.verbose);
    // The process's services come up here and go down in the reverse order when the run ends.
    core::Services services;
    platform::Engine& engine = services.engine();
    if (!opt.dataDir.empty()) engine.dataDir = opt.dataDir;
    auto& store = services.store();
    auto& cloud = services.cloud();

    // The runs that only read: nothing is made, moved aside or written.
    const bool readOnly = opt.printStore || !opt.listWidgets.empty();
    if (readOnly) {
        engine.saveDir = opt.saveDir.empty() ? DefaultSaveDirToRead() : opt.saveDir;
        store.Open(engine.saveDir, core::SaveStore::OpenMode::ReadOnly);
        cloud.SetEnabled(false);
        if (opt.printStore) {
            std::cout << store.ToJson().dump(2) << std::endl;
            return 0;
        }
    }

    if (!readOnly) {
        engine.saveDir = opt.saveDir.empty() ? DefaultSaveDir() : opt.saveDir;
        std::error_code ec;
        fs::create_directories(engine.saveDir, ec);
        engine.analytics.SetFile(engine.saveDir + "/analytics.jsonl");
        store.Open(engine.saveDir);
        // The crash test follows the saves' writes in this file.
        if (const char* journal = std::getenv("RPG_SAVE_JOURNAL")) store.SetWriteJournal(journal);
        core::AppConfig::ApplyCloudSettings(cloud, engine.saveDir, opt.cloudDir);
    }
    platform::Random::Seed(opt.seedGiven ? opt.seed : static_cast<uint64_t>(SDL_GetPerformanceCounter()));
    try {
        core::Catalogues::Load(engine.dataDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The game data cannot be read: %s\n", e.what());
        return kExitUsage;
    }
    // Damaged data stop the game here, before a scene is half built or anything is played.
    if (const auto problems = core::Validator::CheckAtStart(engine.dataDir, core::Catalogues::Get()); !problems.empty()) {
        std::fprintf(stderr, "The game data are damaged:\n");
        for (const auto& p : problems) std::fprintf(stderr, "  %s\n", p.c_str());
        return kExitUsage;
    }

    // Every scene gets the notice of a failed save; each frame first pumps the cloud's events,
    // then retries a failed save when due and shows or hides the notice.
    core::SaveNotice notice(store);
    engine.onSceneOpened = [&notice](platform::Scene& scene) { notice.Attach(scene); };
    engine.onFrameStart = [&cloud, &notice, &engine] {
        cloud.Pump();
        notice.Update(engine.scene(), engine.time.unscaledTime);
    };
    std::unique_ptr<Autoplay> autoplay;
    if (opt.autoplay) {
        autoplay = std::make_unique<Autoplay>(engine, AutoplayOptions::FromEnvironment());
        autoplay->Install();
    }

    std::string first = !opt.listWidgets.empty() ? opt.listWidgets
                        : opt.firstScene.empty() ? core::AppConfig::Build(engine.dataDir).firstScene
                                                 : opt.firstScene;
    if (!SceneExists(engine.dataDir, first)) {
        std::fprintf(stderr, "There is no scene named \"%s\" in %s/scenes\n",
                     platform::headless::Excerpt(first).c_str(), engine.dataDir.c_str());
        return kExitUsage;
    }
    try {
        engine.LoadScene(first);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The game cannot start: %s\n", e.what());
        return kExitUsage;
    }

    if (!opt.listWidgets.empty()) {
        // One frame, so that the widgets made as the scene starts are there too.
        platform::headless::ScriptRunner runner(engine, {});
        runner.Step();
        platform::ui::Canvas::Layout(engine.scene()->ui());
        PrintWidgets(*engine.scene());
        return 0;
    }

    if (!opt.script.empty()) {
        std::vector<platform::headless::ScriptLine> lines;
        platform::headless::ScriptRules rules;
        rules.isKey = [](const std::string& key) { return core::SaveStore::FindKey(key) != nullptr; };
        rules.isScene = [&engine](const std::string& name) { return SceneExists(engine.dataDir, name); };
        try {
            lines = platform::headless::ParseScript(ReadScript(opt.script), rules);
        } catch (const platform::headless::ScriptError& e) {
            std::fprintf(stderr, "%s:%d: %s\n", opt.script.c_str(), e.line, e.message.c_str());
            return kExitUsage;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return kExitUsage;
        }
        platform::headless::ScriptHooks hooks;
        hooks.setKey = [&store](const std::string& key, const std::string& value) -> std::string {
            if (!core::SaveStore::FindKey(key)) return "no key named " + key;
            if (!store.SetFromText(key, value))
                return "\"" + platform::headless::Excerpt(value) + "\" does not fit key " + key;
            return "";
        };
        hooks.getKey = [&store](const std::string& key) -> std::optional<std::string> {
            if (!core::SaveStore::FindKey(key)) return std::nullopt;
            return store.GetAsText(key);
        };
        // The end picture goes where --screenshot says; a script's own `screenshot NAME` goes
        // into the same folder (an absolute NAME where it says).
        std::unique_ptr<platform::sdl::SdlRenderer> offscreen;
        const fs::path endShot = opt.screenshot;
        const fs::path shotDir = endShot.parent_path();
        if (!opt.screenshot.empty()) {
            offscreen = platform::sdl::SdlRenderer::Offscreen();
            hooks.screenshot = [&](const std::string& path) {
                const fs::path target = fs::path(path).is_absolute() ? fs::path(path) : shotDir / path;
                return WriteScreenshot(offscreen.get(), engine, target);
            };
        }
        platform::headless::ScriptRunner runner(engine, hooks);
        int rc = runner.Run(lines);
        if (offscreen && !WriteScreenshot(offscreen.get(), engine, endShot)) {
            std::fprintf(stderr, "The screenshot %s could not be written\n", opt.screenshot.c_str());
            if (rc == 0) rc = 1;
        }
        return Finish(engine, store, rc);
    }
    if (opt.headless) {
        platform::headless::ScriptRunner runner(engine, {});
        if (autoplay) autoplay->Run(runner, opt.duration);
        else runner.Advance(static_cast<float>(opt.duration));
        return Finish(engine, store, autoplay ? autoplay->ExitCode() : 0);
    }
    // A slow cloud folder must never hold up a frame of the window.
    cloud.SetWaitInPump(false);
    const int rc = platform::sdl::RunWindowed(engine, "Flick Tales");
    WaitForTheSave(store);
    if (!store.LastSaveSucceeded()) {
        std::fprintf(stderr, "The game's progress could not be saved: %s\n", store.SaveProblem().c_str());
        return rc == 0 ? kExitNotSaved : rc;
    }
    return rc;
}

}  // namespace app

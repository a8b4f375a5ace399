#include "app/Game.h"
#include "app/Autoplay.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/AppConfig.h"
#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "platform/CloudSave.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlRenderer.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::string DefaultSaveDir() {
    char* pref = SDL_GetPrefPath("FlickTales", "rpg");
    std::string dir = pref ? pref : "./save";
    SDL_free(pref);
    return dir;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

int Run(const Options& opt) {
    platform::Engine engine;
    if (!opt.dataDir.empty()) engine.dataDir = opt.dataDir;
    engine.saveDir = opt.saveDir.empty() ? DefaultSaveDir() : opt.saveDir;
    std::error_code ec;
    fs::create_directories(engine.saveDir, ec);
    platform::Random::Seed(opt.seed ? opt.seed : static_cast<uint64_t>(SDL_GetPerformanceCounter()));
    engine.analytics.SetFile(engine.saveDir + "/analytics.jsonl");

    auto& store = core::SaveStore::Instance();
    auto& cloud = platform::CloudSave::Instance();
    store.Open(engine.saveDir);
    core::AppConfig::ApplyCloudSettings(cloud, engine.saveDir, opt.cloudDir);
    if (opt.printStore) {
        std::cout << store.ToJson().dump(2) << std::endl;
        return 0;
    }
    try {
        core::Catalogues::Load(engine.dataDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The game data cannot be read: %s\n", e.what());
        return 2;
    }
    engine.onFrameStart = [&cloud] { cloud.Pump(); };
    std::unique_ptr<Autoplay> autoplay;
    if (opt.autoplay) {
        autoplay = std::make_unique<Autoplay>(engine, AutoplayOptions::FromEnvironment());
        autoplay->Install();
    }

    std::string first = opt.firstScene.empty() ? core::AppConfig::Build(engine.dataDir).firstScene : opt.firstScene;
    try {
        engine.LoadScene(first);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The game cannot start: %s\n", e.what());
        return 2;
    }

    if (!opt.script.empty()) {
        std::vector<platform::headless::ScriptLine> lines;
        try {
            lines = platform::headless::ParseScript(ReadFile(opt.script));
        } catch (const platform::headless::ScriptError& e) {
            std::fprintf(stderr, "%s:%d: %s\n", opt.script.c_str(), e.line, e.message.c_str());
            return 2;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        platform::headless::ScriptHooks hooks;
        hooks.setKey = [&store](const std::string& key, const std::string& value) -> std::string {
            if (!core::SaveStore::FindKey(key)) return "no key named " + key;
            if (!store.SetFromText(key, value)) return "\"" + value + "\" does not fit key " + key;
            return "";
        };
        hooks.getKey = [&store](const std::string& key) -> std::optional<std::string> {
            if (!core::SaveStore::FindKey(key)) return std::nullopt;
            return store.GetAsText(key);
        };
        std::unique_ptr<platform::sdl::SdlRenderer> offscreen;
        fs::path shotDir;
        if (!opt.screenshot.empty()) {
            offscreen = platform::sdl::SdlRenderer::Offscreen();
            shotDir = fs::path(opt.screenshot).parent_path();
            hooks.screenshot = [&](const std::string& path) {
                fs::path target = fs::path(path).is_absolute() ? fs::path(path) : shotDir / path;
                return offscreen && engine.scene() && offscreen->Screenshot(*engine.scene(), target.string());
            };
        }
        platform::headless::ScriptRunner runner(engine, hooks);
        int rc = runner.Run(lines);
        if (hooks.screenshot && !hooks.screenshot(opt.screenshot)) {
            std::fprintf(stderr, "The screenshot %s could not be written\n", opt.screenshot.c_str());
            if (rc == 0) rc = 1;
        }
        return rc;
    }
    if (opt.headless) {
        platform::headless::ScriptRunner runner(engine, {});
        if (autoplay) autoplay->Run(runner, opt.duration);
        else runner.Advance(static_cast<float>(opt.duration));
        engine.ApplicationQuit();
        return autoplay ? autoplay->ExitCode() : 0;
    }
    // A slow cloud folder must never hold up a frame of the window.
    cloud.SetWaitInPump(false);
    return platform::sdl::RunWindowed(engine, "Flick Tales");
}

}  // namespace app

#include "app/Game.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/headless/ScriptRunner.h"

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

    if (opt.printStore) {
        std::cout << "{}" << std::endl;
        return 0;
    }

    std::string first = opt.firstScene.empty() ? "Demo" : opt.firstScene;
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
        platform::headless::ScriptRunner runner(engine, hooks);
        return runner.Run(lines);
    }
    if (opt.headless) {
        platform::headless::ScriptRunner runner(engine, {});
        runner.Advance(static_cast<float>(opt.duration));
        return 0;
    }
    std::fprintf(stderr, "Windowed play is not available yet\n");
    return 0;
}

}  // namespace app

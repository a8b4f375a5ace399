// What a start costs until the loading screen's first frame: opening the save store (a save of a
// late game on disk), reading the catalogues, and opening the "LoadScene" scene on the headless
// engine and running its first frame. The whole way, and each step on its own. Then the whole
// way on to the first frame of the map in which the held stick moves the hero, step by step (the
// checks of the data folder the game makes before its first scene among them), without the
// loading screen's fixed wait (its frames run off the clock). Each run starts as a fresh process
// does, with no map read yet: the checks read the world map and hand it to the map scene.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "core/Validator.h"
#include "platform/CloudSave.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/TiledMap.h"
#include "map/PlayerControllerMap.h"

namespace {
namespace fs = std::filesystem;

constexpr float kFrame = 1.f / 60.f;

struct TempFolder {
    fs::path path;
    TempFolder() {
        char pattern[] = "/tmp/rpg-bench-start-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

/// A save folder holding the save of a well-played game (every key written, long lists).
struct LateGameSave {
    TempFolder dir;
    LateGameSave() {
        platform::Log::SetMuted(true);
        platform::CloudSave cloud;
        core::SaveStore store(cloud);
        store.Open(dir.path.string());
        std::string list;
        for (int i = 0; i < 120; ++i) list += std::to_string(1000 + i * 37) + ";";
        int n = 0;
        for (const auto& k : core::SaveStore::Keys()) {
            switch (k.type) {
                case core::KeyType::Int: store.SetInt(k.name, 1 + n++ % 7); break;
                case core::KeyType::Bool: store.SetBool(k.name, true); break;
                case core::KeyType::String: store.SetString(k.name, list); break;
            }
        }
        // A player standing in the town, not in the middle of a battle or the guide.
        store.SetBool("PrivacyAccept", true);
        store.SetInt("CombatType", 0);
        store.SetInt("Training", 10);
        store.SetInt("Zone", 1);
        store.Save();
    }
    std::string str() const { return dir.path.string(); }
};

/// Opens the loading screen on a fresh engine and runs its first frame.
void FirstFrameOfLoadingScreen(const std::string& saveDir) {
    platform::Engine engine;
    engine.saveDir = saveDir;
    auto& cloud = platform::CloudSave::Instance();
    engine.onFrameStart = [&cloud] { cloud.Pump(); };
    engine.LoadScene("LoadScene");
    engine.Frame(kFrame);
    benchmark::DoNotOptimize(engine.scene());
    cloud.WaitIdle();  // the sign-in and the cloud load asked for by the first frame
}

void BM_StartupToLoadingScreen(benchmark::State& state) {
    LateGameSave save;
    const std::string dataDir = std::string(RPG_DEFAULT_DATA_DIR);
    core::Catalogues::Load(dataDir);  // the process-wide copy the scenes read
    auto& store = core::SaveStore::Instance();
    for (auto _ : state) {
        store.Open(save.str());
        auto catalogues = core::Catalogues::ReadFrom(dataDir + "/catalogues");
        benchmark::DoNotOptimize(catalogues.classData.data());
        FirstFrameOfLoadingScreen(save.str());
    }
}

void BM_StartupOpenStore(benchmark::State& state) {
    LateGameSave save;
    platform::CloudSave cloud;
    core::SaveStore store(cloud);
    for (auto _ : state) {
        if (!store.Open(save.str())) state.SkipWithError("the save did not open cleanly");
    }
}

void BM_StartupReadCatalogues(benchmark::State& state) {
    const std::string dir = std::string(RPG_DEFAULT_DATA_DIR) + "/catalogues";
    for (auto _ : state) {
        auto catalogues = core::Catalogues::ReadFrom(dir);
        benchmark::DoNotOptimize(catalogues.classData.data());
    }
}

void BM_StartupLoadingSceneFirstFrame(benchmark::State& state) {
    LateGameSave save;
    const std::string dataDir = std::string(RPG_DEFAULT_DATA_DIR);
    core::Catalogues::Load(dataDir);
    core::SaveStore::Instance().Open(save.str());
    for (auto _ : state) FirstFrameOfLoadingScreen(save.str());
}

void BM_StartupDataChecks(benchmark::State& state) {
    const std::string dataDir = std::string(RPG_DEFAULT_DATA_DIR);
    const auto catalogues = core::Catalogues::ReadFrom(dataDir + "/catalogues");
    for (auto _ : state) {
        state.PauseTiming();
        platform::TiledMap::ForgetShared();  // as a fresh process: the checks read the world map
        state.ResumeTiming();
        auto problems = core::Validator::CheckAtStart(dataDir, catalogues);
        if (!problems.empty()) state.SkipWithError("the shipped data failed their checks");
        benchmark::DoNotOptimize(problems.data());
    }
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

/// From nothing to the map's first frame in which the stick, held from the map's first frame on,
/// has moved the hero: the store, the catalogues, the loading screen and its first frame; then
/// (its fixed wait run off the clock) the map's load and activation; then the map's frames until
/// the hero has moved. Each step's milliseconds are a counter.
void BM_StartupToMapFirstMove(benchmark::State& state) {
    LateGameSave save;
    const std::string dataDir = std::string(RPG_DEFAULT_DATA_DIR);
    auto& store = core::SaveStore::Instance();
    store.SetFlushToDisk(false);
    core::Catalogues::Load(dataDir);
    double open = 0, catalogues = 0, checks = 0, loading = 0, mapLoad = 0, firstMove = 0, mapFrames = 0;
    bool failed = false;
    for (auto _ : state) {
        platform::TiledMap::ForgetShared();  // nothing read yet, as in a fresh process
        const auto t0 = Clock::now();
        store.Open(save.str());
        const auto t1 = Clock::now();
        // What a fresh process reads (the process-wide copy the scenes use was loaded once before).
        auto read = core::Catalogues::ReadFrom(dataDir + "/catalogues");
        benchmark::DoNotOptimize(read.classData.data());
        const auto t1b = Clock::now();
        // The checks of the data folder the game makes before its first scene.
        if (!core::Validator::CheckAtStart(dataDir, read).empty()) failed = true;
        const auto t2 = Clock::now();
        platform::Engine engine;
        engine.saveDir = save.str();
        auto& cloud = platform::CloudSave::Instance();
        engine.onFrameStart = [&cloud] { cloud.Pump(); };
        core::GlobalMethods::scene = "Map";
        engine.LoadScene("LoadScene");
        engine.Frame(kFrame);
        const auto t3 = Clock::now();
        // The loading screen's fixed wait: its frames until it asks for the map.
        int guard = 0;
        while (!engine.asyncLoad() && ++guard < 600) engine.Frame(kFrame);
        cloud.WaitIdle();
        const auto t4 = Clock::now();
        while ((!engine.scene() || engine.scene()->name() != "Map") && ++guard < 1200) engine.Frame(kFrame);
        const auto t5 = Clock::now();
        auto* hero = engine.scene() ? engine.scene()->FindComponent<map::PlayerControllerMap>() : nullptr;
        if (!hero) {
            failed = true;
            break;
        }
        const platform::Vec2 from = hero->object().position();
        engine.input.SetGamepadStick({1.f, 0.f});
        int frames = 0;
        while (frames < 600) {
            engine.Frame(kFrame);
            ++frames;
            const platform::Vec2 at = hero->object().position();
            if (std::abs(at.x - from.x) + std::abs(at.y - from.y) > 0.01f) break;
        }
        engine.input.SetGamepadStick({0.f, 0.f});
        const auto t6 = Clock::now();
        if (frames >= 600) failed = true;
        open += Ms(t0, t1);
        catalogues += Ms(t1, t1b);
        checks += Ms(t1b, t2);
        loading += Ms(t2, t3);
        mapLoad += Ms(t4, t5);
        firstMove += Ms(t5, t6);
        mapFrames += frames;
        state.SetIterationTime((Ms(t0, t3) + Ms(t4, t6)) / 1000.0);
    }
    if (failed) {
        state.SkipWithError("the hero did not move on the map, or the shipped data failed their checks");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_store_ms"] = open / n;
    state.counters["catalogues_ms"] = catalogues / n;
    state.counters["data_checks_ms"] = checks / n;
    state.counters["loading_screen_ms"] = loading / n;
    state.counters["map_load_ms"] = mapLoad / n;
    state.counters["first_move_ms"] = firstMove / n;
    state.counters["map_frames_to_move"] = mapFrames / n;
}

}  // namespace

BENCHMARK(BM_StartupToMapFirstMove)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
// The cloud service reads and writes on its own thread: count the CPU of every thread.
BENCHMARK(BM_StartupToLoadingScreen)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StartupOpenStore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupReadCatalogues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupDataChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupLoadingSceneFirstFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK_MAIN();

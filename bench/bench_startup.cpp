// What a start costs until the loading screen's first frame: opening the save store (a save of a
// late game on disk), reading the catalogues, and opening the "LoadScene" scene on the headless
// engine and running its first frame. The whole way, and each step on its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "platform/CloudSave.h"
#include "platform/Engine.h"
#include "platform/Log.h"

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
        store.SetBool("PrivacyAccept", true);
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

}  // namespace

// The cloud service reads and writes on its own thread: count the CPU of every thread.
BENCHMARK(BM_StartupToLoadingScreen)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StartupOpenStore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupReadCatalogues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupLoadingSceneFirstFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK_MAIN();

// What the world map costs a frame: all of the map's logic (the controller's deadlines and
// labels, the hero, every band and chest of the shipped world, the herbs, the camera, the fog of
// the whole world clearing around him, the interface and one physics step) on the headless
// engine with the hero walking, reported as a share of a 60 Hz frame; and drawing one map frame,
// and one with the minimap open, at 540x960 with the software renderer into an offscreen surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <nlohmann/json.hpp>

#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/TileLayer.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

/// With RPG_BENCH_SHOTS set to a folder, the last frame drawn is kept there as a picture, to see
/// that the frame measured shows what it says.
void KeepPicture(platform::sdl::SdlRenderer& renderer, platform::Scene& scene, const char* name) {
    if (const char* dir = std::getenv("RPG_BENCH_SHOTS"))
        renderer.Screenshot(scene, std::string(dir) + "/" + name + ".png");
}

/// The most chunk pictures the renderer kept alive at once over a run, and their memory.
struct ChunkPeak {
    size_t chunks = 0, bytes = 0;
    void See(const platform::sdl::SdlRenderer& renderer) {
        chunks = std::max(chunks, renderer.CachedChunks());
        bytes = std::max(bytes, renderer.ChunkBytes());
    }
    void Report(benchmark::State& state) const {
        state.counters["chunks_peak"] = static_cast<double>(chunks);
        state.counters["chunk_mb_peak"] = static_cast<double>(bytes) / (1 << 20);
    }
};

/// The shipped map, opened on a fresh store in the town and run past its first second, with
/// the hero walking in circles around the town's square so the world moves under him.
struct OpenMap {
    platform::Engine engine;
    OpenMap() {
        platform::Log::SetMuted(true);
        platform::Random::Seed(3);
        core::Catalogues::Load(engine.dataDir);
        auto& s = core::SaveStore::Instance();
        s.ResetToDefaults();
        s.SetFlushToDisk(false);
        s.SetInt("Training", 10);
        s.SetInt("Zone", 1);
        s.SetBool("PrivacyAccept", true);
        engine.OpenScene("Map", engine.ReadSceneFile("Map"));
        for (int i = 0; i < 90; ++i) engine.Frame(kFrame);
    }
    /// Steers along a circle: a quarter turn every second.
    void Steer(int frame) {
        const float a = static_cast<float>(frame % 240) / 240.f * 6.2831853f;
        engine.input.SetGamepadStick({std::cos(a), std::sin(a)});
    }
    int Bands() const { return static_cast<int>(map::OnMapManager::Current()->Enemys.size()); }
    /// The fog layer's size and the cells still fogged: the whole world's fog is in play.
    int FogCells(bool stillFogged) const {
        auto* fog = engine.scene()->Find("World/Fog");
        auto* layer = fog ? fog->GetComponent<platform::TileLayer>() : nullptr;
        if (!layer) return 0;
        if (!stillFogged) return layer->width() * layer->height();
        return static_cast<int>(std::count_if(layer->tiles().begin(), layer->tiles().end(), [](int t) { return t != 0; }));
    }
    int Chests() const { return static_cast<int>(map::OnMapManager::Current()->Chests.size()); }
};

void BM_MapFrameLogic(benchmark::State& state) {
    OpenMap map;
    int frame = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        map.Steer(frame++);
        map.engine.Frame(kFrame);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["bands"] = map.Bands();
    state.counters["chests"] = map.Chests();
    state.counters["fog_cells"] = map.FogCells(false);
    state.counters["fogged"] = map.FogCells(true);
    // The share of a 60 Hz frame that one frame of map logic takes (target: below 0.03).
    state.counters["frame_share"] = seconds / static_cast<double>(state.iterations()) / kFrame;
}
BENCHMARK(BM_MapFrameLogic)->Unit(benchmark::kMicrosecond);

void BM_MapFrameDraw(benchmark::State& state) {
    OpenMap map;
    auto renderer = platform::sdl::SdlRenderer::Offscreen(540, 960);
    if (!renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    int frame = 0;
    ChunkPeak peak;
    renderer->Draw(*map.engine.scene());  // the first frame fills the texture caches
    for (auto _ : state) {
        state.PauseTiming();
        peak.See(*renderer);
        map.Steer(frame++);
        map.engine.Frame(kFrame);
        state.ResumeTiming();
        renderer->Draw(*map.engine.scene());
    }
    peak.See(*renderer);
    peak.Report(state);
    KeepPicture(*renderer, *map.engine.scene(), "map");
}
BENCHMARK(BM_MapFrameDraw)->Unit(benchmark::kMillisecond);

/// Drawing while the hero walks straight east out of the town for eight seconds, to the river,
/// into ground the renderer has not drawn yet: the mean frame, and the worst one (where new
/// ground's pictures are made).
void BM_MapFrameDrawNewGround(benchmark::State& state) {
    OpenMap map;
    auto renderer = platform::sdl::SdlRenderer::Offscreen(540, 960);
    if (!renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    renderer->Draw(*map.engine.scene());  // the first frame fills the texture caches
    double worst = 0;
    ChunkPeak peak;
    for (auto _ : state) {
        state.PauseTiming();
        peak.See(*renderer);
        map.engine.input.SetGamepadStick({1, 0});
        map.engine.Frame(kFrame);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        renderer->Draw(*map.engine.scene());
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
    peak.See(*renderer);
    peak.Report(state);
    KeepPicture(*renderer, *map.engine.scene(), "map_new_ground");
}
BENCHMARK(BM_MapFrameDrawNewGround)->Unit(benchmark::kMillisecond)->Iterations(480);

/// Drawing a frame with the minimap open on the hero's zone, the whole zone in view.
void BM_MiniMapFrameDraw(benchmark::State& state) {
    OpenMap map;
    auto renderer = platform::sdl::SdlRenderer::Offscreen(540, 960);
    if (!renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    map::OnMapManager::Current()->openMiniMap();
    map.engine.Frame(kFrame);
    renderer->Draw(*map.engine.scene());  // the first frame fills the texture caches
    ChunkPeak peak;
    for (auto _ : state) {
        state.PauseTiming();
        peak.See(*renderer);
        map.engine.Frame(kFrame);
        state.ResumeTiming();
        renderer->Draw(*map.engine.scene());
    }
    peak.See(*renderer);
    peak.Report(state);
    KeepPicture(*renderer, *map.engine.scene(), "minimap");
}
BENCHMARK(BM_MiniMapFrameDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// What a drawn frame costs with the software renderer into a 540x960 offscreen surface, for the
// two busy screens besides the walking map (bench_map draws that one): a battle while the pawns
// roll, and the map with the inventory window open over it, its grid holding one card of every
// item the game has. Only the drawing is timed; the frame's logic runs untimed between draws.
// The renderer is SDL's software one whatever the machine has (SDL_RENDER_DRIVER=software,
// SDL_VIDEODRIVER=offscreen unless the caller chose another driver without a screen).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <nlohmann/json.hpp>

#include "BenchArmies.h"
#include "battle/Match.h"
#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/Widget.h"
#include "town/InventoryManager.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

struct Setup {
    Setup() {
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        platform::Log::SetMuted(true);
        core::Catalogues::Load(engine.dataDir);
        core::SaveStore::Instance().SetFlushToDisk(false);
    }
    platform::Engine engine;
};

Setup& Shared() {
    // Kept to the end of the process: destroyed with the other statics at exit, its scene would
    // outlive the scenes' own registry.
    static Setup* s = new Setup;
    return *s;
}

/// With RPG_BENCH_SHOTS set to a folder, the last frame drawn is kept there as a picture, to see
/// that the frame measured shows what it says.
void KeepPicture(platform::sdl::SdlRenderer& renderer, platform::Scene& scene, const char* name) {
    if (const char* dir = std::getenv("RPG_BENCH_SHOTS"))
        renderer.Screenshot(scene, std::string(dir) + "/" + name + ".png");
}

std::unique_ptr<platform::sdl::SdlRenderer> MakeRenderer(benchmark::State& state) {
    auto renderer = platform::sdl::SdlRenderer::Offscreen(540, 960);
    if (!renderer) state.SkipWithError("no software renderer");
    return renderer;
}

/// Three full stacks a side, as in the battle benchmark, handed to the computer on both sides.
battle::Match& OpenAutoBattle(platform::Engine& engine, uint64_t seed) {
    platform::Random::Seed(seed);
    auto& s = core::SaveStore::Instance();
    bench::WriteBenchArmies(s, 1);
    platform::Scene& scene = engine.OpenScene("matchScene", engine.ReadSceneFile("matchScene"));
    for (int i = 0; i < static_cast<int>(1.3f / kFrame); ++i) engine.Frame(kFrame);
    auto& match = *scene.FindComponent<battle::Match>();
    match.Autoplay();
    return match;
}

bool PawnsMoving(const battle::Match& m) { return !m.playersStoped || !m.enemysStoped; }

/// A battle drawn in the frames where a pawn is rolling (frames at rest are run, not drawn).
void BM_BattleFrameDrawn(benchmark::State& state) {
    platform::Engine& engine = Shared().engine;
    auto renderer = MakeRenderer(state);
    if (!renderer) return;
    uint64_t seed = 1;
    battle::Match* match = &OpenAutoBattle(engine, seed);
    renderer->Draw(*engine.scene());  // the first frame fills the texture caches
    for (auto _ : state) {
        state.PauseTiming();
        int guard = 0;
        do {
            if (match->MatchOver || ++guard > 60 * 30) {
                match = &OpenAutoBattle(engine, ++seed);
                guard = 0;
            }
            engine.Frame(kFrame);
        } while (!PawnsMoving(*match));
        state.ResumeTiming();
        renderer->Draw(*engine.scene());
    }
    KeepPicture(*renderer, *engine.scene(), "battle");
    state.counters["battles"] = static_cast<double>(seed);
}
BENCHMARK(BM_BattleFrameDrawn)->Unit(benchmark::kMillisecond);

/// The shipped map in the town with the inventory window up, the bag holding one of every item.
void BM_InventoryFullGridDrawn(benchmark::State& state) {
    platform::Engine& engine = Shared().engine;
    auto renderer = MakeRenderer(state);
    if (!renderer) return;
    platform::Random::Seed(3);
    auto& s = core::SaveStore::Instance();
    s.ResetToDefaults();
    s.SetInt("Training", 10);
    s.SetInt("Zone", 1);
    s.SetBool("PrivacyAccept", true);
    std::string ids, counts;
    const size_t items = core::Catalogues::Get().itemsList.item.size();
    for (size_t id = 1; id < items; ++id) {
        ids += std::to_string(id) + ";";
        counts += std::to_string(1 + id % 5) + ";";
    }
    s.SetString("Inventory_Id", ids);
    s.SetString("Inventory_Value", counts);
    platform::Scene& scene = engine.OpenScene("Map", engine.ReadSceneFile("Map"));
    for (int i = 0; i < 90; ++i) engine.Frame(kFrame);
    auto* window = scene.Widget("InventoryWindow");
    auto* inventory = scene.FindComponent<town::InventoryManager>();
    if (!window || !inventory) {
        state.SkipWithError("the map has no inventory window");
        return;
    }
    window->shown = true;
    inventory->LoadInventory();
    engine.Frame(kFrame);
    renderer->Draw(scene);
    for (auto _ : state) {
        state.PauseTiming();
        engine.Frame(kFrame);
        state.ResumeTiming();
        renderer->Draw(*engine.scene());
    }
    KeepPicture(*renderer, *engine.scene(), "inventory");
    state.counters["cards"] = static_cast<double>(inventory->inventoryCards.size());
}
BENCHMARK(BM_InventoryFullGridDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

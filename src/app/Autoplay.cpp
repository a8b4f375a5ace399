/*
 * Plays the game by itself through hooks in the engine's scene-opened and frame-start calls.
 * Opening a scene resets what the driver knows about it; each later frame then either handles the
 * battle here or hands the map to map_, and does nothing while a tap is still under way. The tally
 * is shared with the tapper and the map player, and its time of last progress decides when a run
 * counts as stuck. Install has to come before Run, because Run merely steps frames and relies on
 * the hooks to play and to count battles.
 */
#include "app/Autoplay.h"

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define RPG_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in an #if of its own because a compiler without __has_feature could not parse the call,
// even behind a defined() check in the same condition.
#define RPG_HAS_ASAN 1
#endif
#endif
#ifdef RPG_HAS_ASAN
// From the sanitizer's run-time library (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(size_t top_percent, size_t max_number_of_contexts);
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/GameSpeed.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/ui/Widget.h"

namespace app {

namespace {

constexpr const char* kBattleScene = "matchScene";
constexpr const char* kMapScene = "Map";

/// Buttons the driver presses wherever they are visible: the privacy screen's accept and the
/// loading screen's note about the save.
constexpr const char* kAlwaysPress[] = {"AcceptButton", "ProblemOk"};

/// The result windows of a battle and the word printed for each.
struct ResultWindow {
    const char* window;
    const char* result;
};
// OnMatchFrame compares these words to pick the counter: a word other than "won" or "lost" is
// counted as a draw.
constexpr ResultWindow kResults[] = {
    {"WindowWon", "won"}, {"WindowLose", "lost"}, {"WindowDraw", "draw"}};
constexpr const char* kBackToMap = "Match.LoadMap";

// An empty variable counts as unset. Text that is not a number reads as 0, so
// RPG_AUTOPLAY_ERRANDS=yes turns the errands off.
int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

}  // namespace

AutoplayOptions AutoplayOptions::FromEnvironment() {
    AutoplayOptions o;
    o.maxBattles = std::max(0, EnvInt("RPG_AUTOPLAY_BATTLES", 0));
    o.maxWorldBattles = std::max(0, EnvInt("RPG_AUTOPLAY_WORLD_BATTLES", 0));
    o.errands = EnvInt("RPG_AUTOPLAY_ERRANDS", 1) != 0;
    o.skipCourse = EnvInt("RPG_AUTOPLAY_SKIP_COURSE", 0) != 0;
    // Zero or a negative value keeps the default limit, since a limit of 0 would report the hero
    // as stuck almost at once.
    if (const int quiet = EnvInt("RPG_AUTOPLAY_NO_PROGRESS", 0); quiet > 0) o.noProgressSeconds = quiet;
    if (const char* scale = std::getenv("RPG_AUTOPLAY_SCALE"); scale && *scale)
        o.battleTimeScale = std::max(0.f, std::strtof(scale, nullptr));
    return o;
}

// The tapper and the map player are given references to members, so tally_ must stay declared
// before tap_, and tap_ before map_.
Autoplay::Autoplay(platform::Engine& engine, AutoplayOptions options)
    : engine_(engine), options_(options), tap_(engine, tally_), map_(engine, tally_, tap_) {
    map_.errands = options_.errands;
    map_.skipCourse = options_.skipCourse;
    tap_.trace = EnvInt("RPG_AUTOPLAY_TRACE", 0) != 0;
}

void Autoplay::Install() {
    // The earlier handler is copied before the assignment replaces it, and runs first. A second
    // Install would wrap the first one and make the driver act twice a frame.
    auto opened = engine_.onSceneOpened;
    engine_.onSceneOpened = [this, opened](platform::Scene& scene) {
        if (opened) opened(scene);
        OnSceneOpened(scene);
    };
    auto frame = engine_.onFrameStart;
    engine_.onFrameStart = [this, frame] {
        if (frame) frame();
        OnFrame();
    };
    // A scene opened before the driver was installed is handled as if it had just opened.
    if (engine_.scene()) OnSceneOpened(*engine_.scene());
}

// With no time limit and no battle limit nothing would end the loop, so it returns without running
// a frame or printing a summary.
void Autoplay::Run(platform::headless::ScriptRunner& runner, double seconds) {
    if (seconds <= 0 && options_.maxBattles <= 0 && options_.maxWorldBattles <= 0) return;
    const double frameTime = 1.0 / 60.0;
    const double start = engine_.time.unscaledTime;
    // Half a frame of tolerance absorbs rounding in the summed time. For 1 second at 60 frames a
    // second, 59 frames give 0.983 + 0.008, still below 1, so the 60th runs; after it the sum is
    // about 1.008 and the loop stops even if the clock reads slightly under 1.
    while (!Finished() && !stuck_ &&
           (seconds <= 0 || engine_.time.unscaledTime - start + frameTime / 2 < seconds))
        runner.Step();
    std::printf("%s\n", Summary().c_str());
    std::fflush(stdout);
}

std::string Autoplay::Summary() const {
    const auto& s = core::SaveStore::Instance();
    std::string zones;
    for (int z : tally_.zones)
        if (z > 0) zones += (zones.empty() ? "" : " ") + std::to_string(z);
    char line[512];
    std::snprintf(line, sizeof line,
                  "autoplay summary: %.0f s of play, level %d, course stage %d, zones visited %zu (%s), "
                  "battles %d (won %d, lost %d, draws %d), quests done %d, items made %d, chests opened %d, "
                  "purchases %d, set down %d, pressed past a cover %d%s",
                  engine_.time.unscaledTime, tally_.level, s.GetInt("Training"),
                  static_cast<size_t>(std::count_if(tally_.zones.begin(), tally_.zones.end(), [](int z) { return z > 0; })),
                  zones.c_str(), battles_, tally_.won, tally_.lost, tally_.draws, s.GetInt("LogQuestsComplete"),
                  s.GetInt("LogFullCreatedItems"), s.GetInt("LogOpenFullChests"), tally_.purchases, tally_.setDown,
                  tally_.directPresses, stuck_ ? ", STUCK" : "");
    return line;
}

long Autoplay::ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    // The second field of statm counts pages: with 4096-byte pages, 1000 resident pages give 4000
    // kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long Autoplay::HeapKb() {
#ifdef RPG_HAS_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that the C library maps separately are not part of uordblks, so hblkhd is added
    // to it.
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

void Autoplay::OnSceneOpened(platform::Scene& scene) {
    sceneName_ = scene.name();
    startBattle_ = sceneName_ == kBattleScene;
    // Lets go of the stick and drops tap state, so that input meant for the previous scene does
    // not carry over into this one.
    engine_.input.SetGamepadStick({});
    tap_.Reset();
    if (sceneName_ == kMapScene) {
        // The player's battle settings: the top speed, with auto-battle on.
        auto& store = core::SaveStore::Instance();
        store.SetInt("LastTimeScale", 3);
        store.SetBool("LastAutoBattle", true);
        map_.OnMapOpened(scene);
    }
    if (startBattle_) {
        resultSeen_ = false;
        battleStartedAt_ = engine_.time.unscaledTime;
        auto& store = core::SaveStore::Instance();
        // Read once at the opening, so a course stage that changes before the result shows does
        // not alter how this battle is counted. Stage 9 is still the course, stage 10 the open
        // world.
        courseBattle_ = store.GetInt("Training") < 10;
        // Who fights whom: the zone, both levels, both armies and the preview's strength ratio.
        auto counts = [&store](const char* prefix) {
            std::string text;
            for (int k = 1; k <= 3; ++k)
                text += (k > 1 ? " " : "") + std::to_string(store.GetInt(prefix + std::to_string(k) + "_quant"));
            return text;
        };
        char setUp[160];
        std::snprintf(setUp, sizeof setUp, "zone %d, hero level %d, band level %d, army %s against %s, ratio %.2f",
                      store.GetInt("Zone"), tally_.level, store.GetInt("AttackedEnemyLvl"), counts("Slot_").c_str(),
                      counts("Enemy_Slot_").c_str(), tally_.lastRatio);
        battleSetUp_ = setUp;
    }
}

void Autoplay::OnFrame() {
    platform::Scene* scene = engine_.scene();
    // The name check holds the driver back until OnSceneOpened has run for the current scene. Once
    // the run is finished or stuck, no more input is made.
    if (!scene || scene->name() != sceneName_ || Finished() || stuck_) return;
    if (tap_.Busy()) return;
    const double now = engine_.time.unscaledTime;
    if (now - tally_.lastProgress > options_.noProgressSeconds) {
        stuck_ = true;
        std::printf("autoplay: stuck: no progress for %.0f s of play (scene %s, course stage %d)\n",
                    options_.noProgressSeconds, sceneName_.c_str(), core::SaveStore::Instance().GetInt("Training"));
        std::fflush(stdout);
        return;
    }
    // The first successful tap ends the frame's work, so the battle or the map waits while one of
    // these buttons is being pressed.
    for (const char* name : kAlwaysPress)
        if (tap_.Tap(*scene, scene->Widget(name))) return;
    if (sceneName_ == kBattleScene) OnMatchFrame(*scene);
    if (sceneName_ == kMapScene) map_.Frame(*scene);
}

void Autoplay::OnMatchFrame(platform::Scene& scene) {
    if (startBattle_) {
        // The scene's components are awake from its first frame on.
        startBattle_ = false;
        scene.CallOperation("Match.Autoplay");
        return;
    }
    for (const auto& r : kResults) {
        platform::ui::Widget* window = scene.Widget(r.window);
        if (!window || !window->VisibleInTree()) continue;
        // The window stays visible over many frames, so the flag keeps one battle from being
        // counted again in each of them.
        if (!resultSeen_) {
            resultSeen_ = true;
            ++battles_;
            const std::string result = r.result;
            ++(result == "won" ? tally_.won : result == "lost" ? tally_.lost : tally_.draws);
            if (!courseBattle_) ++tally_.worldBattles;
            tally_.lastProgress = engine_.time.unscaledTime;
            std::printf("battle %d: %s, rss %ld kB, heap %ld kB; %s\n", battles_, r.result, ResidentKb(), HeapKb(),
                        battleSetUp_.c_str());
            // Flushed at once so that the line shows during a long run even when the output goes
            // to a pipe or a file.
            std::fflush(stdout);
            // The log keeps its recent lines for tests to read (up to a bound); nothing in a
            // game reads them, so the soak's figures leave them out.
            platform::Log::Clear();
#ifdef RPG_HAS_ASAN
            // Where the memory is held, by allocation site (RPG_AUTOPLAY_HEAP_PROFILE=N: after
            // battle N), for finding what a long run keeps.
            if (battles_ == EnvInt("RPG_AUTOPLAY_HEAP_PROFILE", -1)) __sanitizer_print_memory_profile(95, 40);
#endif
        }
        // Finished is asked again because the count above may just have reached the limit; the
        // window is then left open. Otherwise taps are at least half a second apart: after one at
        // 100.0 s the next comes no earlier than 100.5 s.
        if (!Finished() && engine_.time.unscaledTime >= resultReadUntil_) {
            tap_.Tap(scene, FindButton(*window, kBackToMap));
            resultReadUntil_ = engine_.time.unscaledTime + 0.5;
        }
        return;
    }
    // Measured from the opening of the scene. The battle has not been counted yet, hence the
    // number plus one in the message.
    if (!resultSeen_ && engine_.time.unscaledTime - battleStartedAt_ > options_.stuckAfterSeconds) {
        stuck_ = true;
        std::printf("battle %d: stuck (no result after %.0f s of play), rss %ld kB\n", battles_ + 1,
                    options_.stuckAfterSeconds, ResidentKb());
        std::fflush(stdout);
        return;
    }
    // Only the battle's top speed is raised, so the pause (0) and the end of a battle (1) keep
    // theirs.
    const float scale = core::GameSpeed::Get();
    // Checked every frame, so the raise is made again if the game returns to its own top speed.
    // With an option of 20, a scale of 3 becomes 20, and 20 is then left alone.
    if (options_.battleTimeScale > 0 && scale >= 3.f && scale != options_.battleTimeScale)
        core::GameSpeed::Set(options_.battleTimeScale);
}

}  // namespace app

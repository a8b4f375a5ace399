#include "app/Autoplay.h"

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define RPG_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RPG_HAS_ASAN 1
#endif
#endif
#ifdef RPG_HAS_ASAN
// From the sanitizer's run-time library (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/ui/Widget.h"

namespace app {

namespace {

constexpr const char* kBattleScene = "matchScene";
constexpr const char* kMapScene = "Map";
constexpr const char* kLoadingScene = "LoadScene";

/// Buttons the driver presses wherever they are visible: the privacy screen's accept and the
/// loading screen's note about the save.
constexpr const char* kAlwaysPress[] = {"AcceptButton", "ProblemOk"};

/// The result windows of a battle and the word printed for each.
struct ResultWindow {
    const char* window;
    const char* result;
};
constexpr ResultWindow kResults[] = {
    {"WindowWon", "won"}, {"WindowLose", "lost"}, {"WindowDraw", "draw"}};
constexpr const char* kBackToMap = "Match.LoadMap";

/// Army sizes the driver writes: units per slot.
constexpr int kMinUnits = 1;
constexpr int kMaxUnits = 5;

/// Presses a button as a tap would, when it is visible and can be pressed.
bool Press(platform::Scene& scene, platform::ui::Widget* w) {
    if (!w || !w->VisibleInTree() || !w->interactable) return false;
    if (w->clickHandler) w->clickHandler();
    if (!w->onClick.empty()) scene.CallOperation(w->onClick);
    return true;
}

/// The first visible, pressable button below `root` bound to `binding`.
platform::ui::Widget* FindButton(platform::ui::Widget& root, const std::string& binding) {
    if (root.onClick == binding && root.VisibleInTree() && root.interactable) return &root;
    for (auto& child : root.children)
        if (auto* found = FindButton(*child, binding)) return found;
    return nullptr;
}

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

}  // namespace

AutoplayOptions AutoplayOptions::FromEnvironment() {
    AutoplayOptions o;
    o.maxBattles = std::max(0, EnvInt("RPG_AUTOPLAY_BATTLES", 0));
    if (const char* scale = std::getenv("RPG_AUTOPLAY_SCALE"); scale && *scale)
        o.battleTimeScale = std::max(0.f, std::strtof(scale, nullptr));
    return o;
}

Autoplay::Autoplay(platform::Engine& engine, AutoplayOptions options)
    : engine_(engine), options_(options) {}

void Autoplay::Install() {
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

void Autoplay::Run(platform::headless::ScriptRunner& runner, double seconds) {
    if (seconds <= 0 && options_.maxBattles <= 0) return;
    const double frameTime = 1.0 / 60.0;
    const double start = engine_.time.unscaledTime;
    while (!Finished() && !stuck_ &&
           (seconds <= 0 || engine_.time.unscaledTime - start + frameTime / 2 < seconds))
        runner.Step();
}

long Autoplay::ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long Autoplay::HeapKb() {
#ifdef RPG_HAS_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

void Autoplay::OnSceneOpened(platform::Scene& scene) {
    sceneName_ = scene.name();
    startBattle_ = sceneName_ == kBattleScene;
    nextBattle_ = sceneName_ == kMapScene;
    if (startBattle_) {
        resultSeen_ = false;
        battleStartedAt_ = engine_.time.unscaledTime;
    }
}

void Autoplay::OnFrame() {
    platform::Scene* scene = engine_.scene();
    if (!scene || scene->name() != sceneName_ || Finished()) return;
    for (const char* name : kAlwaysPress) Press(*scene, scene->Widget(name));
    if (sceneName_ == kBattleScene) OnMatchFrame(*scene);
    if (nextBattle_) {
        nextBattle_ = false;
        PrepareNextBattle();
    }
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
        if (!resultSeen_) {
            resultSeen_ = true;
            ++battles_;
            std::printf("battle %d: %s, rss %ld kB, heap %ld kB\n", battles_, r.result, ResidentKb(), HeapKb());
            std::fflush(stdout);
            // The log keeps its recent lines for tests to read (up to a bound); nothing in a
            // game reads them, so the soak's figures leave them out.
            platform::Log::Clear();
        }
        if (!Finished()) Press(scene, FindButton(*window, kBackToMap));
        return;
    }
    if (!resultSeen_ && engine_.time.unscaledTime - battleStartedAt_ > options_.stuckAfterSeconds) {
        stuck_ = true;
        std::printf("battle %d: stuck (no result after %.0f s of play), rss %ld kB\n", battles_ + 1,
                    options_.stuckAfterSeconds, ResidentKb());
        std::fflush(stdout);
        return;
    }
    // Only the battle's top speed is raised, so the pause (0) and the end of a battle (1) keep
    // theirs.
    auto& scale = engine_.time.timeScale;
    if (options_.battleTimeScale > 0 && scale >= 3.f) scale = options_.battleTimeScale;
}

void Autoplay::PrepareNextBattle() {
    auto& store = core::SaveStore::Instance();
    const auto& classes = core::Catalogues::Get().classData;
    const int classCount = static_cast<int>(classes.size());  // entry 0 is "none"
    if (classCount < 2) return;
    auto slotKey = [](const char* prefix, int n, const char* what) {
        return std::string(prefix) + std::to_string(n) + what;
    };

    int playerUnits = 0;
    for (int n = 1; n <= 3; ++n)
        if (store.GetInt(slotKey("Slot_", n, "_Id")) != 0)
            playerUnits += std::max(0, store.GetInt(slotKey("Slot_", n, "_quant")));
    if (playerUnits == 0) {
        for (int n = 1; n <= 3; ++n) {
            store.SetInt(slotKey("Slot_", n, "_Id"), platform::Random::Range(1, classCount));
            store.SetInt(slotKey("Slot_", n, "_quant"), platform::Random::RangeInclusive(kMinUnits, kMaxUnits));
        }
    }
    for (int n = 1; n <= 3; ++n) {
        store.SetInt(slotKey("Enemy_Slot_", n, "_id"), platform::Random::Range(1, classCount));
        store.SetInt(slotKey("Enemy_Slot_", n, "_quant"), platform::Random::RangeInclusive(kMinUnits, kMaxUnits));
    }
    // Ordinary battles, not the tutorial's, at the top speed with auto-battle on.
    if (store.GetInt("Training") < 10) store.SetInt("Training", 10);
    store.SetInt("AttackedEnemyLvl", platform::Random::RangeInclusive(1, 5));
    store.SetInt("LastTimeScale", 3);
    store.SetBool("LastAutoBattle", true);
    store.Save();
    core::GlobalMethods::scene = kBattleScene;
    engine_.LoadScene(kLoadingScene);
}

}  // namespace app

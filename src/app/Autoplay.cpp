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

#include "core/GameSpeed.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "map/PlayerControllerMap.h"
#include "platform/Body.h"
#include "platform/Engine.h"
#include "platform/Log.h"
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
/// The fight button of a band's prompt.
constexpr const char* kFight = "OnMapManager.LoadMatchScene";

/// Walking to a band: without getting closer for this long the hero steps aside for a while;
/// after the last, he is set down beside the band (the soak must go on whatever the world).
constexpr double kStuckSeconds = 1.2;
constexpr double kSidestepSeconds = 0.8;
constexpr double kGiveUpSeconds = 25;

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
    mapOpened_ = sceneName_ == kMapScene;
    engine_.input.SetGamepadStick({});
    target_ = 0;
    if (mapOpened_) PrepareMap();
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
    if (sceneName_ == kMapScene) OnMapFrame(*scene);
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
    const float scale = core::GameSpeed::Get();
    if (options_.battleTimeScale > 0 && scale >= 3.f && scale != options_.battleTimeScale)
        core::GameSpeed::Set(options_.battleTimeScale);
}

void Autoplay::PrepareMap() {
    // Ordinary battles, not the training course's, at the top speed with auto-battle on. The
    // map grants recruits to a hero whose army is gone.
    auto& store = core::SaveStore::Instance();
    if (store.GetInt("Training") < 10) store.SetInt("Training", 10);
    store.SetInt("LastTimeScale", 3);
    store.SetBool("LastAutoBattle", true);
}

void Autoplay::OnMapFrame(platform::Scene& scene) {
    auto& input = engine_.input;
    input.SetGamepadStick({});
    auto* map = map::OnMapManager::Current();
    if (!map || !map->pc || !map->LoadedAll) return;
    map::PlayerControllerMap& hero = *map->pc;
    // The windows the map opens after a battle are read and closed.
    for (const char* window : {"LvlUpWindow", "NewPawns"})
        if (platform::ui::Widget* w = scene.Widget(window); w && w->shown) w->shown = false;
    // A hero without an army fills it from the reserve, as the barracks' auto-fill does; once the
    // map has had its say about starter pawns and there is still nobody, a few recruits sign up.
    auto& store = core::SaveStore::Instance();
    auto armySize = [&store] {
        int n = 0;
        for (int k = 1; k <= 3; ++k) n += store.GetInt("Slot_" + std::to_string(k) + "_quant");
        return n;
    };
    if (armySize() == 0) {
        if (scene.FindOperation("TownArmy.FullArmy")) scene.CallOperation("TownArmy.FullArmy");
        if (armySize() == 0 && map->getPawns) {
            store.SetInt("Slot_1_Id", 8);
            store.SetInt("Slot_1_quant", 3);
            store.Save();
            if (scene.FindOperation("TownArmy.LoadReserve")) scene.CallOperation("TownArmy.LoadReserve");
        }
        if (armySize() == 0) return;
    }
    // A band's prompt is up: fight it, past the warning of a far stronger band too.
    if (platform::ui::Widget* warning = scene.Widget("StrongEnemy"); warning && warning->VisibleInTree()) {
        if (Press(scene, FindButton(*warning, kFight))) return;
    }
    if (platform::ui::Widget* prompt = scene.Widget("EnemyMessageAnim"); prompt && prompt->VisibleInTree()) {
        if (platform::ui::Widget* go = prompt->Find("EnemyMessageAnimButton"); go && !go->shown) map->RefreshEnemyWindow();
        if (Press(scene, FindButton(*prompt, kFight))) return;
    }
    if (hero.Stoped || !hero.contactsOn) return;
    const double now = engine_.time.unscaledTime;
    const platform::Vec2 at = hero.object().position();
    platform::Object* band = target_ ? scene.FindById(target_) : nullptr;
    if (!band || !band->activeInHierarchy()) {
        // The nearest living band.
        band = nullptr;
        float best = 0;
        for (auto* e : map->Enemys) {
            if (e->IsDead || !e->object().activeInHierarchy()) continue;
            const platform::Vec2 d = e->object().position() - at;
            const float dist = d.Length();
            if (!band || dist < best) band = &e->object(), best = dist;
        }
        if (!band) return;
        target_ = band->id();
        bestDistance_ = best;
        bestSince_ = walkingSince_ = now;
        sidestepUntil_ = 0;
    }
    const platform::Vec2 to = band->position() - at;
    const float dist = to.Length();
    if (dist < bestDistance_ - 1.f) {
        bestDistance_ = dist;
        bestSince_ = now;
    }
    if (now - walkingSince_ > kGiveUpSeconds) {
        // Something the driver cannot walk around: set the hero down beside the band.
        if (auto* body = hero.object().GetComponent<platform::Body>())
            body->Teleport(band->position() - to.Normalized() * 14.f);
        walkingSince_ = bestSince_ = now;
        return;
    }
    platform::Vec2 dir = to.Normalized();
    if (now - bestSince_ > kStuckSeconds && now >= sidestepUntil_) {
        sidestepUntil_ = now + kSidestepSeconds;
        sidestepSide_ = -sidestepSide_;
        bestSince_ = now + kSidestepSeconds;
    }
    if (now < sidestepUntil_) dir = platform::Vec2{-dir.y, dir.x} * static_cast<float>(sidestepSide_);
    input.SetGamepadStick(dir);
}

}  // namespace app

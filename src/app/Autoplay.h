#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <string>

#include "platform/Engine.h"

namespace platform::headless {
class ScriptRunner;
}

namespace app {

/// How the automatic player runs (for demos and soak runs).
struct AutoplayOptions {
    /// Stop after this many battles (0: no limit).
    int maxBattles = 0;
    /// While a battle runs at its top speed, run it this many times faster instead (0: the
    /// battle's own speed). The engine caps the physics steps of one frame, so very large
    /// values only run as fast as that cap allows.
    float battleTimeScale = 0.f;
    /// A battle that has not ended after this many seconds of game time is reported as stuck.
    double stuckAfterSeconds = 3600;
    /// Reads RPG_AUTOPLAY_BATTLES and RPG_AUTOPLAY_SCALE (soak runs set them).
    static AutoplayOptions FromEnvironment();
};

/// The automatic player of `--autoplay`: it accepts the privacy screen, starts every battle on
/// auto-battle, goes back to the map from the result window, and on the map walks the hero to
/// the nearest living band and presses the fight button of its prompt (stepping around what
/// blocks the way), so that map and battles follow each other on their own. Prints one line a
/// battle: its number, the result and the resident memory of the process.
class Autoplay {
public:
    Autoplay(platform::Engine& engine, AutoplayOptions options);
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    /// Hooks the driver into the engine's scene-opened and frame-start calls (keeping what was
    /// installed there before). The driver must outlive the engine's frames.
    void Install();
    /// Headless: runs frames until the battle limit is reached or `seconds` of play have passed
    /// (no time limit when seconds <= 0 and a battle limit is set).
    void Run(platform::headless::ScriptRunner& runner, double seconds);

    int BattlesDone() const { return battles_; }
    bool Finished() const { return options_.maxBattles > 0 && battles_ >= options_.maxBattles; }
    /// 0 when every battle ended; 1 when one got stuck.
    int ExitCode() const { return stuck_ ? 1 : 0; }

    /// Resident memory of this process in kB (from /proc/self/statm; 0 when unknown).
    static long ResidentKb();
    /// Memory the program holds from the allocator, in kB: what is allocated and not yet freed
    /// (the sanitizer's count in a sanitizer build, which keeps freed memory back for a while
    /// and so makes the resident figure grow on its own; the C library's otherwise).
    static long HeapKb();

private:
    void OnSceneOpened(platform::Scene& scene);
    void OnFrame();
    void OnMatchFrame(platform::Scene& scene);
    void PrepareMap();
    void OnMapFrame(platform::Scene& scene);

    platform::Engine& engine_;
    AutoplayOptions options_;
    std::string sceneName_;
    bool startBattle_ = false;    ///< the battle scene opened; start it in the next frame
    bool mapOpened_ = false;      ///< the map opened; set it up for an ordinary game
    // Walking to a band: the band's object, how close the hero has come and since when.
    platform::ObjectId target_ = 0;
    float bestDistance_ = 0;
    double bestSince_ = 0;
    double walkingSince_ = 0;
    double sidestepUntil_ = 0;
    int sidestepSide_ = 1;
    bool resultSeen_ = false;     ///< this battle's result has been counted
    double battleStartedAt_ = 0;  ///< game time of the battle scene when it opened
    int battles_ = 0;
    bool stuck_ = false;
};

}  // namespace app

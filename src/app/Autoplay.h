#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <string>

#include "app/AutoplayMap.h"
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
    /// Stop after this many battles after the training course (0: no limit).
    int maxWorldBattles = 0;
    /// A battle that has not ended after this many seconds of game time is reported as stuck.
    double stuckAfterSeconds = 3600;
    /// Without progress (a battle, a course stage, a zone, an errand done) for this many
    /// seconds of play the hero is reported as stuck.
    double noProgressSeconds = 600;
    /// Between battles, the open world's errands too (chests, forge, shops, quests, zones).
    bool errands = true;
    /// Skip the training course from the guide's greeting (straight to the world's battles).
    bool skipCourse = false;
    /// Reads RPG_AUTOPLAY_BATTLES, RPG_AUTOPLAY_WORLD_BATTLES, RPG_AUTOPLAY_SCALE,
    /// RPG_AUTOPLAY_ERRANDS (0: battles only), RPG_AUTOPLAY_SKIP_COURSE (1: skip it) and
    /// RPG_AUTOPLAY_NO_PROGRESS (seconds).
    static AutoplayOptions FromEnvironment();
};

/// The automatic player of `--autoplay`: it accepts the privacy screen, starts every battle on
/// auto-battle and goes back to the map from the result window. On the map it plays the training
/// course as a new player does (see MapPlayer) and then the open world: bands its army can beat
/// (it makes the army whole in the barracks first), chests, the forge, the shops, the quest board
/// and every zone in turn. It acts through the
/// player's own taps and stick. Prints one line a battle (its number, the result and the memory
/// of the process, then who fought whom: the zone, both levels, both armies and the preview's
/// strength ratio) and, at the end of a headless run, a summary of what was done.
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
    bool Finished() const {
        return (options_.maxBattles > 0 && battles_ >= options_.maxBattles) ||
               (options_.maxWorldBattles > 0 && tally_.worldBattles >= options_.maxWorldBattles);
    }
    const AutoplayTally& Tally() const { return tally_; }
    /// One line: level, course stage, zones, battles, quests, items made, chests, purchases.
    std::string Summary() const;
    /// 0 when every battle ended and the hero kept making progress; 1 when stuck.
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

    platform::Engine& engine_;
    AutoplayOptions options_;
    std::string sceneName_;
    bool startBattle_ = false;    ///< the battle scene opened; start it in the next frame
    AutoplayTally tally_;
    Tapper tap_;
    MapPlayer map_;
    bool resultSeen_ = false;     ///< this battle's result has been counted
    double battleStartedAt_ = 0;  ///< game time of the battle scene when it opened
    double resultReadUntil_ = 0;  ///< the result window is read a moment before going on
    bool courseBattle_ = false;   ///< the battle is one of the training course's
    std::string battleSetUp_;     ///< who fought whom, for the battle's line
    int battles_ = 0;
    bool stuck_ = false;
};

}  // namespace app

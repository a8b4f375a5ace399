#pragma once

namespace core {

/// How many times faster than real time the game runs: 0 while paused, 1 on the map and in the
/// menus, the chosen speed (1x to 3x) in a battle. This is the one place the speed changes: the
/// engine's game time (motion, fixed steps, delayed calls) and the open scene's game clock
/// (which counts real seconds whatever the speed) always change together here, so the two
/// never disagree.
class GameSpeed {
public:
    /// Runs the game at `scale` times real time; anything below 0 (or not a number) is 0.
    static void Set(float scale);
    /// The speed the game runs at now (1 when no engine runs).
    static float Get();
    static bool Paused() { return Get() <= 0; }
};

}  // namespace core

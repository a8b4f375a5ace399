#pragma once
#include "platform/Object.h"

namespace core {

/// The game clock: seconds of play since the store was created, one in each of the map and the
/// battle scenes. It starts from the store's `GlobalTime` when its scene opens and counts real
/// seconds of play whatever the battle speed. Everything timed in the store (respawns, refills,
/// refreshes, cooldowns) is a clock second compared with `CurTime`.
///
/// The clock is kept in double precision: a float stops resolving a 0.02 s step after a few
/// dozen hours of play and the clock would run fast, then stop.
class GameTimer : public platform::Component {
public:
    /// Seconds of play since the store was created.
    double CurTime = 0;
    /// The clock stands still while set (the pause window sets and clears it).
    bool Paused = false;
    /// How many times faster than real time the engine's game time runs right now (the battle
    /// speed; 1 on the map). Each fixed step adds its length divided by this.
    int timeScale = 1;

    /// Reads `CurTime` from `GlobalTime`, before any other component starts.
    void Awake() override;
    void FixedUpdate() override;

    /// Writes the whole seconds of `CurTime` to `GlobalTime` (the fraction is dropped). It does
    /// not save: the caller saves the store once after its other writes.
    void WriteBack() const;

    /// The clock of the open scene, or nullptr when the scene has none.
    static GameTimer* Current();
    /// The open scene's clock in whole seconds (the fraction dropped), 0 without a clock: what
    /// every timed key of the store is compared with.
    static int NowSeconds();
};

}  // namespace core

#pragma once
#include <string>

#include "platform/Object.h"

namespace map {

/// A zone gate: walking into it moves the game to another zone of the world.
///
/// Scene or map object: {"type": "NextZone", "NextPosition": [x, y], "nextZone": 2}.
class NextZone : public platform::Component {
public:
    void Configure(const nlohmann::json& entry) override;

    /// Where the hero stands in the next zone (world units).
    platform::Vec2 NextPosition;
    /// The zone number the gate leads to.
    int nextZone = 1;
};

/// A herb that sways in the wind. Each herb picks one of two swaying rhythms when the map opens,
/// so a meadow never sways in step.
///
/// Scene or map object: {"type": "HerbSc"}; sways the Sprite on its object.
class HerbSc : public platform::Component {
public:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    /// The swaying rhythm drawn when the map opens: 0 plays "herb", 1 plays "herb2".
    int startAnim = 0;
    /// The state playing now ("herb", "herb2"; "herb3" exists for scenes that ask for it).
    std::string state;

private:
    float phase_ = 0;
    float baseHeight_ = 0;
    bool hasBase_ = false;
};

/// A chest standing on the map. It is open (and hidden) while the game clock is below
/// `NextSpawnTime`, and comes back after the map's chest respawn time.
///
/// Scene or map object: {"type": "ChestOnMap", "ChestRarity": 1..5, "GuideChest": false,
/// "NextSpawnTime": 0}.
class ChestOnMap : public platform::Component {
public:
    void Configure(const nlohmann::json& entry) override;
    void Awake() override;
    void Update() override;

    /// Opens the chest: its contents go to the chest reward window (when the scene has one) and
    /// it stays open for the map's chest respawn time.
    void OpenChest();
    /// Follows the game clock: open while the clock is below `NextSpawnTime`.
    void Refresh(double curTime);

    int ChestRarity = 1;
    bool GuideChest = false;
    bool isOpen = false;
    int NextSpawnTime = 0;

private:
    bool shownOnce_ = false;
};

/// A band of enemies roaming the map. The map's bands and battles fill in its army; for now a
/// band starts the camp's practice battle and knows its level range.
///
/// Scene or map object: {"type": "EnemyOnMap", "RangeLvl": [low, high], "traningOrc": false}.
class EnemyOnMap : public platform::Component {
public:
    void Configure(const nlohmann::json& entry) override;
    void Awake() override;

    /// Rolls the band's level anew and brings it back to life.
    void GetStatsToEnemy();
    /// The hero touched the band: fill the battle preview (the prompt's text for now).
    void GiveToEnemyWindow();
    /// The band is beaten until clock second `nextTime`.
    void EnemyDie(int nextTime);

    int RangeLvl[2] = {1, 1};
    bool traningOrc = false;
    int Lvl = 1;
    bool IsDead = false;
    int NextSpwnTime = 0;
    int NumberEnemy = 0;
};

}  // namespace map

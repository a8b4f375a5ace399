#pragma once
// The controller of one of the enemy's three pawn bodies.
#include "battle/PawnController.h"

namespace battle {

/// Plays the enemy's pawns: the shared contact rules, the computer's aim on every enemy turn,
/// and the hits the enemy takes from the player's arcane explosions.
class Enemy : public PawnController {
public:
    float arcDmg = 0;         ///< pending arcane hit
    bool enemyStart = false;  ///< set on the acting pawn, cleared when its turn is settled

    void Awake() override;
    void OnTriggerEnter(platform::Object& other) override;

    /// Begins the computer's turn for this pawn (called by the turn cycle).
    void StartEnemy();
    /// Chooses between attacking a player pawn and healing a wounded ally.
    void changeEnemyNumber();
    /// Aims at a live player pawn.
    void targetPlayer();
    /// Aims at a wounded ally.
    void targetEnemy();
    /// Launches the body (only the acting pawn actually moves).
    void pullEnemy();
    /// Applies the pending arcane hit (called by name 0.3 s after the explosion reached it).
    void GetArcaneDamage();

    bool PlayerSide() const override { return false; }
    bool& StartFlag() override { return enemyStart; }
    void Launch() override { pullEnemy(); }
};

}  // namespace battle

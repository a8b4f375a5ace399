#pragma once
// The controller of one of the player's three pawn bodies.
#include <string>

#include "battle/PawnController.h"

namespace battle {

/// Plays the player's pawns: the shared contact rules, plus the arcane explosion and the mana
/// ring, which only the player's side has. The computer aims for it on auto-battle turns.
class Player : public PawnController {
public:
    platform::Object* particleMage = nullptr;  ///< the arcane explosion under the body
    bool playerStart = false;  ///< set on the acting pawn, cleared when its turn is settled

    void ReadConfig(const platform::Config& entry) override;
    void Awake() override;

    /// Begins an auto-battle turn for this pawn (called by the turn cycle).
    void StartPlayer();
    /// Chooses between attacking an enemy and healing a wounded ally.
    void changePlayerNumber();
    /// Aims at a live enemy pawn.
    void targetEnemy();
    /// Aims at a wounded ally.
    void targetPlayer();
    /// Launches the body when it is the acting pawn.
    void pullPlayer();

    bool PlayerSide() const override { return true; }
    bool& StartFlag() override { return playerStart; }
    void Launch() override { pullPlayer(); }

protected:
    bool TryArcane(int roll) override;

private:
    std::string particleMageName_ = "particleMage";
};

}  // namespace battle

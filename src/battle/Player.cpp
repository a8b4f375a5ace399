/*
 * Puts a player pawn under the shared controller's rules. Awake enters the pawn in the match's
 * table under its slot and makes its turn steps callable by name. Those steps forward to
 * PawnController, and TryArcane adds the one attack coded here.
 */
#include "battle/Player.h"

#include "battle/Match.h"
#include "battle/PawnStats.h"
#include "core/Settings.h"
#include "platform/Config.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace battle {

RPG_REGISTER_COMPONENT(Player)

void Player::ReadConfig(const platform::Config& entry) {
    PawnController::ReadConfig(entry);
    entry.Read("particleMage", particleMageName_);
}

void Player::Awake() {
    PawnController::Awake();
    RegisterOperation("StartPlayer", [this] { StartPlayer(); });
    RegisterOperation("changePlayerNumber", [this] { changePlayerNumber(); });
    RegisterOperation("targetEnemy", [this] { targetEnemy(); });
    RegisterOperation("targetPlayer", [this] { targetPlayer(); });
    RegisterOperation("pullPlayer", [this] { pullPlayer(); });
    // Ring 128's switch button of this pawn's slot: the button belongs to this pawn.
    RegisterOperation("ChangePlayerPawnBers", [this] {
        if (match) match->ChangePlayerPawnBers(Number);
    });
    if (!particleMageName_.empty()) particleMage = object().Find(particleMageName_);
    // Pull finds the acting body through this table, so a pawn that is not entered here cannot be
    // aimed.
    if (match) match->playerPawn[static_cast<size_t>(Number)] = this;
}

void Player::StartPlayer() { changePlayerNumber(); }

void Player::changePlayerNumber() { BeginComputerTurn(); }

void Player::targetEnemy() { AimAtOpponent(); }

void Player::targetPlayer() { AimAtAlly(); }

void Player::pullPlayer() {
    if (!activated) return;
    DoLaunch();
}

// The roll is tested last, after the cheap refusals: no explosion object, one still active, or the
// match's special already spent. Success clears CanSpecial and restarts TimeToSpecial, so the next
// special has to wait until the match allows it again.
bool Player::TryArcane(int roll) {
    if (!particleMage || particleMage->activeSelf() || !match->CanSpecial || !stats ||
        !ChanceFires(stats->MagicField, roll))
        return false;
    particleMage->SetActive(true);
    core::Vibr::Vibrate_70();
    platform::PlaySound("special");
    if (Ui) Ui->specialOnUi("Arcane", GlobalNumber());
    match->CanSpecial = false;
    match->TimeToSpecial = 0;
    platform::Log::Debug("Arcane");
    return true;
}

}  // namespace battle

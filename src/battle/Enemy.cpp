/*
 * Drives one enemy pawn for the computer. Waking enters the pawn in the match's table and
 * registers its operations by name; a turn then starts through the inherited computer turn, and
 * the launch goes through pullEnemy. Arcane explosions take a separate path: the trigger contact
 * stores the damage in arcDmg, and a delayed call by name applies it.
 */
#include "battle/Enemy.h"

#include <cmath>

#include "battle/Match.h"
#include "battle/PawnStats.h"
#include "battle/TempStats.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace battle {

RPG_REGISTER_COMPONENT(Enemy)

void Enemy::Awake() {
    PawnController::Awake();
    RegisterOperation("StartEnemy", [this] { StartEnemy(); });
    RegisterOperation("changeEnemyNumber", [this] { changeEnemyNumber(); });
    RegisterOperation("targetPlayer", [this] { targetPlayer(); });
    RegisterOperation("targetEnemy", [this] { targetEnemy(); });
    RegisterOperation("pullEnemy", [this] { pullEnemy(); });
    RegisterOperation("GetArcaneDamage", [this] { GetArcaneDamage(); });
    if (match) match->enemyPawn[static_cast<size_t>(Number)] = this;
}

void Enemy::StartEnemy() { changeEnemyNumber(); }

void Enemy::changeEnemyNumber() { BeginComputerTurn(); }

void Enemy::targetPlayer() { AimAtOpponent(); }

void Enemy::targetEnemy() { AimAtAlly(); }

// A pawn that is not activated still gets its pulled flag, but does not launch.
void Enemy::pullEnemy() {
    pulled = true;
    if (!activated) return;
    DoLaunch();
}

void Enemy::OnTriggerEnter(platform::Object& other) {
    if (other.tag() != "arcane") return;
    PawnStats* source = nullptr;
    // The touching object may be a child of the caster's pawn, so the search climbs the parents
    // and stops at the nearest statistics.
    for (platform::Object* o = &other; o && !source; o = o->parent()) source = o->GetComponent<PawnStats>();
    if (!source) return;
    // A second explosion within the delay overwrites the pending hit; both calls apply it.
    arcDmg = std::floor(0.5f * source->FullDamage);
    // With a FullDamage of 25, 12.5 is rounded down and 12 is pending here. The name must match
    // the one registered in Awake.
    Invoke("GetArcaneDamage", 0.3f);
}

void Enemy::GetArcaneDamage() {
    if (tempStats) tempStats->TempHp(-arcDmg);
    platform::Log::Debug("arcane damage done!" + std::to_string(static_cast<int>(arcDmg)));
}

}  // namespace battle

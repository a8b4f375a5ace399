#pragma once
// The controller of one pawn body on the battle board: it watches the body's motion, applies the
// contact rules when the body touches something, and plays the body's turn when the computer
// plays its side. `Player` and `Enemy` are its two sides; the rules are written once here.
#include <string>

#include "platform/Handle.h"
#include "platform/Object.h"
#include "platform/Physics.h"
#include "platform/Random.h"

namespace platform {
class Body;
}

namespace battle {

class Match;
class PawnStats;
class Pull;
class TempStats;
class UiManager;

/// True when a special chance in percent fires on a draw of 0..100: never at 0, else when the
/// draw is at most the chance.
bool ChanceFires(float chance, int roll);

/// The shared part of `Player` and `Enemy`. Lives on a pawn body beside its PawnStats and
/// TempStats; every reference is found when the scene starts and none is owned.
class PawnController : public platform::Component {
public:
    platform::Body* CircleCol = nullptr;  ///< the body's collider (off while the body is aimed)
    int Number = 1;                       ///< slot of the body within its side, 1..3
    int NumberTarget = 0;                 ///< slot of the body the computer aims at
    platform::Body* rb = nullptr;
    Pull* pull = nullptr;
    PawnStats* stats = nullptr;
    TempStats* tempStats = nullptr;
    Match* match = nullptr;
    UiManager* Ui = nullptr;
    bool activated = false;  ///< the acting pawn; the computer's launch happens only while set
    bool Stoped = true;      ///< the body is at rest
    platform::Vec2 direction;  ///< launch direction chosen by the computer
    platform::Vec2 target;     ///< aim point chosen by the computer
    platform::Vec3 erRate;     ///< aiming error added to the target's position (z unused)
    float accuracy = 0;        ///< size of the aiming error: the target's collider radius
    float angleFinal = 0;      ///< direction of `direction`, degrees
    float angle = 0;           ///< the aim line's direction during the sweep, degrees
    bool canPull = false;      ///< the sweep has reached the aim; the launch countdown runs
    float timeToPull = 0;      ///< seconds counted since `canPull` was set
    bool pulled = false;       ///< launched and not yet at rest
    float RealDamage = 0;      ///< the stack's damage per hit
    /// Of the body last touched (empty for walls, and once that body is gone: a hit passed on by
    /// a later call finds nobody rather than a freed object).
    platform::Handle<PawnStats> TargetPawnStats;
    platform::Handle<TempStats> TargetTempStats;

    void ReadConfig(const platform::Config& entry) override;
    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const platform::Collision& c) override;

    /// Passes a hit of `DmgFactor` times the stack's damage to the body last touched.
    void TakeDamage(int DmgFactor);
    /// Heals the own stack by `DmgFactor` times its healing amount.
    void TakeHealingSelf(int DmgFactor);
    /// Heals the body last touched by `DmgFactor` times the own healing amount.
    void TakeHealingTarget(int DmgFactor);
    /// The stack's damage per hit: stored in `RealDamage` and in the stack's `FullDamage`.
    void GetRealDamage();
    /// Clears the computer's aim.
    void ResetAll();
    /// Starts the visible aim sweep towards `target` (called by name after the thinking pause).
    void RotateToFirst();
    /// Opens the statistics window for this pawn.
    void StatsWindowOpen();

    /// Whether this body is an aim in progress by the computer (between RotateToFirst and the
    /// launch). Kept apart from `angleFinal`, which may be exactly 0 for a real aim.
    bool Aiming() const { return aiming_; }

    /// The player's side (true) or the enemy's.
    virtual bool PlayerSide() const = 0;
    /// `playerStart` or `enemyStart`: set on the acting pawn, cleared when its turn is settled.
    virtual bool& StartFlag() = 0;
    /// The computer's launch of this body (`pullPlayer` / `pullEnemy`).
    virtual void Launch() = 0;

protected:
    /// The computer plays this body's turn: choose whom to aim at, then think and sweep.
    void BeginComputerTurn();
    /// Aim at an opponent from the side's alive list / at a wounded ally from the heal list.
    void AimAtOpponent();
    void AimAtAlly();
    /// The launch itself (velocity, collider back on, aim line hidden, aim cleared).
    void DoLaunch();

    /// The side's specifics.
    int OwnTurn() const { return PlayerSide() ? 0 : 1; }
    const char* OwnTag() const { return PlayerSide() ? "Player" : "Enemy"; }
    const char* OtherTag() const { return PlayerSide() ? "Enemy" : "Player"; }
    /// The computer plays this body now (the enemy always, the player's side on auto turns).
    bool ComputerPlays() const;
    /// The own global number (slot for the enemy, slot + 3 for the player).
    int GlobalNumber() const { return Number + (PlayerSide() ? 3 : 0); }

    /// The player's arcane explosion (step of the contact rules); only `Player` has one.
    virtual bool TryArcane(int /*roll*/) { return false; }

private:
    void SuperviseMotion();
    void SweepAndCountdown();
    void ContactRules(platform::Object& other, int roll);
    void Strike();
    void DoubleDamage();
    void UseSpecial();
    void AimAtBody(int slot, platform::Object* body);
    float HitAmount() const;
    float SelfHealAmount() const;
    float TargetHealAmount() const;
    void ShowSpecial(const std::string& name, int globalNumber);

    bool aiming_ = false;
};

/// Hides or removes its object after a while: hit effects, the arcane explosion, death marks.
/// Scene file: {"type": "TimedLife", "seconds": 0.6, "destroy": true}. With "destroy" false the
/// object is switched off instead and starts counting again when it is shown.
class TimedLife : public platform::Component {
public:
    float seconds = 0.5f;
    bool destroy = true;
    float age = 0;

    void ReadConfig(const platform::Config& entry) override;
    void OnEnable() override { age = 0; }
    void Update() override;
};

}  // namespace battle

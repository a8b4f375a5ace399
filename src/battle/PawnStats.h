#pragma once
// The statistics of one stack of identical units on the battle board: one army slot of either
// side, read from the save store and the class catalogue when the battle opens.
#include <string>

#include "platform/Object.h"

namespace platform {
class Sprite;
}

namespace battle {

class Match;
class UiManager;

/// A component of a pawn body. The scene sets the side, the slot, the global number, the death
/// effect, the empty portrait and the body's picture; everything else comes from the store and
/// the catalogue. The references are not owned.
class PawnStats : public platform::Component {
public:
    Match* match = nullptr;
    bool isMyPawn = false;           ///< the player's stack (set in the scene)
    bool isDead = false;             ///< destroyed, or its slot is empty
    std::string DeathEffect;         ///< object template created where the stack dies
    UiManager* ui = nullptr;
    int Slot = 1;                    ///< army slot within its side, 1..3
    int GlobalSlot = 1;              ///< enemy slot n is n, player slot n is n + 3
    std::string EmptyIcon = "pawn_empty";  ///< portrait of a destroyed stack
    int id = 0;                      ///< pawn class id
    bool PhysicalDamager = true;     ///< false: the class deals magic damage
    std::string icon;                ///< the class's small picture, also drawn on the body
    std::string FrontIcon;           ///< the class's front portrait
    std::string PawnName;
    int Weight = 0;                  ///< 0 light, 1 medium, 2 heavy (a label)
    platform::Sprite* IconRender = nullptr;  ///< the body's picture
    int Quant = 0;                   ///< units alive
    int FullQuant = 0;               ///< units at the start of the battle
    float Mass = 0;
    float Speed = 0;                 ///< linear drag of the body
    float PullSpeed = 0;             ///< launch speed, board units per second
    float FullHp = 0;                ///< hit points at the start of the battle
    float CurHp = 0;                 ///< hit points after the last counted turn
    float Hp = 0;                    ///< one unit's hit points
    float Damage = 0;                ///< one unit's damage
    float FullDamage = 0;            ///< the stack's damage per hit, equipment included
    float Counter = 0;               ///< special chances, percent
    float Vampirism = 0;
    float Defense = 0;
    float Healing = 0;
    float DoubleDamage = 0;
    float MagicField = 0;
    float ToxicGas = 0;

    void ReadConfig(const platform::Config& entry) override;
    void Awake() override;
    void Start() override;

    /// Fills the record from the army keys of its side and slot and the class catalogue.
    void loadStats();
    /// Sets up the body and the starting hit points (0.7 s after the scene starts); an empty
    /// slot becomes dead and hidden here.
    void getStartHp();
    /// Has the pawn controller compute the damage figure (0.5 s after getStartHp).
    void GetRD();
    /// Takes a destroyed stack off the board.
    void PawnDie();

    /// The stack's damage per hit with the player's equipment: the player's stacks gain the
    /// damage bonus of their kind, the enemy's lose the matching defence; never clamped, so a
    /// weak enemy against strong armour deals a negative figure. Uses the current unit count.
    float RealDamage() const;

    /// Name of the army keys this record reads: the class id key and the unit count key.
    std::string IdKey() const;
    std::string QuantKey() const;

private:
    std::string iconRenderName_;  ///< child object holding the body's picture ("" = this object)
};

}  // namespace battle

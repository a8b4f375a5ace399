#pragma once
// The health companion of a pawn: collects the hit-point changes of the running turn into a
// prediction shown at once on the pawn's bar, texts and card, and makes it real when the turn's
// damage is counted.
#include <string>

#include "platform/Object.h"
#include "platform/ui/Widget.h"

namespace battle {

class Match;
class PawnStats;
class UiManager;

/// Lives on the pawn body beside its PawnStats. The references are not owned.
class TempStats : public platform::Component {
public:
    PawnStats* ps = nullptr;
    UiManager* ui = nullptr;
    Match* match = nullptr;
    bool isEnemy = false;            ///< the pawn belongs to the enemy (set in the scene)
    int NumberPawns = 1;             ///< the pawn's slot 1..3 (set in the scene)
    int GlobalNumberPawns = 1;       ///< the pawn's global number 1..6 (set in the scene)
    /// Widget placed over the pawn on the screen when the turn is counted (damage texts rise
    /// from there).
    platform::ui::Widget* AnimDamageTxt = nullptr;
    float yOffset = 10;              ///< height of that anchor above the pawn, board units
    float TakeHp = 0;                ///< the last change applied, shown as a floating number
    float PredFullHp = 0;            ///< predicted hit points, within 0..FullHp
    float PredQuant = 0;             ///< predicted unit count
    int Quant = 0;                   ///< the turn's accumulated change of units
    int QuantFullDamage = 0;         ///< the turn's net change of units shown on the card
    float OnePawnHp = 0;             ///< one unit's hit points

    void ReadConfig(const platform::Config& entry) override;
    void Awake() override;
    void Start() override;

    /// Applies a signed change of hit points (negative: damage) to the prediction.
    void TempHp(float hp);
    /// Applies a signed change of units to the prediction.
    void TempQuant(float quant);
    /// Makes the prediction real (the turn's damage is counted).
    void TakeDamage();
    /// Shows the turn's net change of units on the card.
    void DamagePawnAnim();
    /// Shows the last change as a floating number under the hit-point text.
    void DamageAnimBar();
    /// Finishes a destroyed stack (called by name 2 s after the count).
    void animDie();
    /// Zeroes the turn's unit accumulator.
    void TakeDamageTxtHide();
    /// First fill of the card and the prediction (called by name 1 s after the scene starts).
    void enemyUpd();
    void playerUpd();

private:
    void FirstFill();
    void RefreshCard();
    std::string anchorName_;
};

}  // namespace battle

#pragma once
// The aim preview: while a pawn is aimed, by the player's drag or by the computer's sweep, the
// health bars show what the first contact along the aim could do (a hit, a double hit, a heal
// given or received, a counterattack, vampirism). It changes only what the bars and texts show;
// no hit point changes.
#include <optional>
#include <string>

#include "platform/Object.h"
#include "platform/Physics.h"

namespace battle {

class Match;
class PawnStats;
class TempStats;
class UiManager;

/// Lives on the aim-line object of the launch control (`Pull.LaserLine`) and runs while that
/// object is shown. The launch control writes the aim (angle, the aimed pawn's radius, the
/// pawn whose collider is off) and draws the line; this component casts the same circle and
/// previews the bars. References are found when the preview is shown and none is owned.
class Laser : public platform::Component {
public:
    Match* match = nullptr;
    UiManager* ui = nullptr;
    float radiusCollider = 6.48f;  ///< radius of the aimed pawn, board units
    float radiusCorrection = 0;    ///< added to it for the cast (scene value "radiusCorrection")
    PawnStats* ps = nullptr;       ///< statistics of the pawn the cast meets, if any
    TempStats* ts = nullptr;       ///< and its health companion
    std::optional<platform::CastHit> hitIt;  ///< the last cast's hit
    float angleHit = 0;            ///< aim direction, degrees (0 = along +x, counter-clockwise)
    float curDamage = 0;           ///< the acting stack's damage per hit
    int TargetGlobalNumberPawn = 0;  ///< the previewed target, 0 for none
    int SelfGlobalNumberPawn = 0;    ///< the acting pawn when its own bar is previewed, else 0

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    /// After every component's update, so that the preview follows this frame's aim.
    void LateUpdate() override;

    /// Puts every pawn's heal layer, coloured bar and text back to what its health companion
    /// shows, except the previewed target's and the self-previewed pawn's.
    void ReturnSliders();
    /// One frame of the preview: cast, pick the target, write the bars.
    void Preview();

private:
    /// The object the last cast met and its statistics, looked up again only for another one.
    platform::ObjectId lookedUp_ = 0;
    PawnStats* lookedUpStats_ = nullptr;
    TempStats* lookedUpHealth_ = nullptr;
    void FindParts();
    /// Heal layer, coloured bar and text of pawn g as its companion shows them.
    void Restore(int g);
    void RestoreAll();
};

}  // namespace battle

#pragma once
// The slingshot: on the player's own turn, press anywhere on the board, drag back and release;
// the acting pawn flies away from the drag at its stack's launch speed. Also holds the launch
// speed and the speed cap every pawn controller uses, the markers over the acting pawns and the
// aim line that both the player's drag and the computer's sweep show.
#include <array>
#include <string>

#include "platform/Object.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/ui/Widget.h"

namespace platform {
class Body;
class Camera;
class Line;
}  // namespace platform

namespace battle {

class Match;
class UiManager;

/// One object in the battle scene. The scene names the objects and widgets it uses; the turn
/// cycle sets `PullRb`, `speed` and `CanPull`. References are found when the scene starts and
/// none is owned.
class Pull : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    UiManager* Ui = nullptr;
    Match* match = nullptr;
    platform::Object* TouchObj = nullptr;    ///< press marker, moved to the press point
    platform::Body* PullRb = nullptr;        ///< the acting player pawn's body
    float speed = 0;                         ///< launch speed of this turn, board units/s
    float MaxSpeed = 0;                      ///< speed cap of every pawn body (scene value)
    std::array<platform::Object*, 2> pos{};  ///< drag markers: [1] the pointer, [0] its mirror
    platform::Camera* cam = nullptr;         ///< the board camera
    platform::Vec3 mousePos0;                ///< pointer on the screen (layout units)
    platform::Vec2 startMouse;               ///< press point on the board
    platform::Vec2 mousePos;                 ///< pointer on the board
    platform::Vec2 direction;                ///< launch direction: press point minus pointer
    bool mousePressed = false;               ///< a press is held for aiming
    bool canGo = false;                      ///< the pointer has left the press point
    bool CanPull = true;                     ///< the player may start an aim
    platform::Object* LaserLine = nullptr;   ///< the aim line object
    platform::Object* particleCurPlayer = nullptr;  ///< marker over the acting player pawn
    platform::Object* particleCurEnemy = nullptr;   ///< marker over the acting enemy pawn
    float angle = 0;                         ///< launch direction, degrees
    Widget* CancelUi = nullptr;              ///< the cancel band shown while aiming
    Widget* cursorCancel = nullptr;          ///< marker following the pointer on the screen
    float cancelHeight = 0;                  ///< height of the cancel band, taken at the press
    Widget* cursorRect = nullptr;            ///< `cursorCancel`'s rectangle

    // ---- the aim line (shown on `LaserLine` while a pawn is aimed)
    float radiusCollider = 6.48f;  ///< radius of the aimed pawn, given at aim start
    float radiusCorrection = 0;    ///< added to it for the path test (scene value)
    float angleHit = 0;            ///< aim direction, degrees
    platform::Object* HitCircle = nullptr;  ///< where the pawn would first touch something
    platform::ObjectId aimedObject = 0;     ///< the aimed pawn (its own collider is off)

    void ReadConfig(const platform::Config& entry) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    /// Launches the acting player pawn in `direction` at `speed`.
    void Launch();
    /// Whether the press belongs to the interface rather than the board.
    bool CursorOverUI() const;

    /// Shows the aim line from a pawn's centre, for a pawn of the given radius.
    void BeginAim(platform::Vec2 from, float radius, platform::ObjectId aimed);
    /// Turns the shown aim line (degrees, 0 = along +x, counter-clockwise).
    void SetAimAngle(float degrees) { angleHit = degrees; }
    void HideAim();
    /// Puts the previewed health bars back (the aim preview's, when the scene has one).
    void ReturnSliders();
    bool AimShown() const;

    /// The acting player pawn's body, or null before the first player turn.
    platform::Body* ActingBody() const;

private:
    void DrawAim();
    void ShowMarker(platform::Object* marker, bool shown);
    platform::Vec2 touchPoint_;  ///< the press marker's position (no marker object needed)
    platform::Vec2 dragPoint_;   ///< last frame's pointer on the board
    platform::Line* line_ = nullptr;
    std::string touchName_, pos0Name_, pos1Name_, laserName_, curPlayerName_, curEnemyName_, hitName_;
    std::string cancelName_, cursorName_;
};

}  // namespace battle

#pragma once
#include <string>

#include "platform/Config.h"
#include "platform/Object.h"
#include "platform/ui/Widget.h"

namespace map {

/// Keeps a camera on the hero once the map is ready, easing after a point that leads the hero
/// (see OnMapCameraHelper), never showing what lies beyond the world's edges, and shaking on
/// demand (operation "doShake").
///
/// The minimap's camera ("MainCamera": false) looks at once at its focus: the hero, or the
/// point the minimap sets while it shows another zone. It stays inside the bounds the minimap
/// gives (a zone), else inside the world, and takes its zoom from the zoom slider (widget
/// `slider`, whose values are negative: the view's half height is minus the value).
///
/// The easing runs every frame on the drawn positions, frame-rate independent, so the view
/// glides while the hero walks and stands perfectly still once it has arrived.
///
/// Scene file: {"type": "CameraController", "MainCamera": true, "player": "Hero",
/// "target": "CameraTarget", "cameraSpeed": 6, "power": 4, "duration": 0.4, "slowDownAmount": 1,
/// "widgets": {"slider": "MiniMapZoom"}}
class CameraController : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void LateUpdate() override;
    const platform::ui::WidgetTable* widgetTable() const override;

    /// Starts a shake around the camera's present place.
    void doShake();
    /// The minimap's camera looks at `point` instead of the hero (until FocusOnPlayer).
    void FocusOn(platform::Vec2 point);
    void FocusOnPlayer();
    /// The minimap's camera stays inside [lo, hi] instead of the world (a zone).
    void KeepInside(platform::Vec2 lo, platform::Vec2 hi);

    bool MainCamera = true;
    /// Follows while set (the map sets it a second after it opens).
    bool OnPosition = false;
    std::string player = "Hero";
    /// The point the main camera moves to ("" = the hero itself).
    std::string target;
    /// How quickly the camera catches up (1/s); 0 jumps at once.
    float cameraSpeed = 6;
    float power = 4, duration = 0.4f, slowDownAmount = 1;
    float initialDuration = 0.4f;
    bool shouldShake = false;
    /// The minimap's zoom slider (values negative); null on the main camera.
    platform::ui::Widget* slider = nullptr;
    /// The zoom without a slider: the view's half height is -zoom (0 leaves the camera's size).
    float zoom = 0;
    /// Visible width and height, world units, and the planar distance to the hero.
    platform::Vec2 Size;
    float CamDist = 0;

private:
    /// Where the camera rests before the shake's offset.
    platform::Vec2 rest_;
    bool placed_ = false;
    bool focused_ = false;
    platform::Vec2 focus_;
    bool bounded_ = false;
    platform::Vec2 lo_, hi_;
};

}  // namespace map

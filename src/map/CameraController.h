#pragma once
#include <string>

#include "platform/Config.h"
#include "platform/Object.h"

namespace map {

/// Keeps a camera on the hero once the map is ready, easing after a point that leads the hero
/// (see OnMapCameraHelper), never showing what lies beyond the world's edges, and shaking on
/// demand (operation "doShake"). The minimap's camera ("MainCamera": false) instead follows the
/// hero at once and takes its zoom from `zoom` (the zoom slider's value, negative).
///
/// The easing runs every frame on the drawn positions, frame-rate independent, so the view
/// glides while the hero walks and stands perfectly still once it has arrived.
///
/// Scene file: {"type": "CameraController", "MainCamera": true, "player": "Hero",
/// "target": "CameraTarget", "cameraSpeed": 6, "power": 4, "duration": 0.4, "slowDownAmount": 1}
class CameraController : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void LateUpdate() override;

    /// Starts a shake around the camera's present place.
    void doShake();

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
    /// The minimap's zoom: the view's half height is -zoom (0 leaves the camera's own size).
    float zoom = 0;
    /// Visible width and height, world units, and the planar distance to the hero.
    platform::Vec2 Size;
    float CamDist = 0;

private:
    /// Where the camera rests before the shake's offset.
    platform::Vec2 rest_;
    bool placed_ = false;
};

}  // namespace map

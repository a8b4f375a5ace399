#pragma once
#include "platform/Object.h"

namespace map {

/// Keeps the main camera on the hero once the map is ready, easing after it and never showing
/// what lies beyond the world's edges.
///
/// Scene file: {"type": "CameraController", "smooth": 6} on the camera's object.
class CameraController : public platform::Component {
public:
    void Configure(const nlohmann::json& entry) override;
    void LateUpdate() override;

    /// Follows the hero while set (the map sets it a second after it opens).
    bool OnPosition = false;
    /// How quickly the camera catches up (1/s); 0 jumps at once.
    float smooth = 6;
};

}  // namespace map

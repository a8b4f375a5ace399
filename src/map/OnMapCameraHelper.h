#pragma once
#include <string>

#include "platform/Config.h"
#include "platform/Handle.h"
#include "platform/Object.h"

namespace map {

/// The point the main camera eases to: 30 world units ahead of the hero in the direction the
/// stick points, and on the hero himself once he stops. Put it on its own object and name that
/// object as the camera's "target".
///
/// Scene file: {"type": "OnMapCameraHelper", "player": "Hero", "lead": 30}
class OnMapCameraHelper : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void FixedUpdate() override;
    /// Keeps the point with the hero between physics steps, so the camera glides.
    void LateUpdate() override;

    std::string player = "Hero";
    float lead = 30;
    /// The lead decided in the last physics step.
    platform::Vec2 ahead;

private:
    /// The hero, found by name once (a search walks the whole map) and again once he is gone.
    platform::Object* Hero();
    platform::Handle<> hero_;
};

}  // namespace map

#pragma once
#include <vector>

#include "platform/Config.h"
#include "platform/Handle.h"
#include "platform/Object.h"

namespace platform {
class Sprite;
}

namespace map {

/// Draws a map object only while a camera sees it: when the scene starts it gathers the sprites
/// of the object and of all its children (hidden ones too), and switches them on when the object
/// comes into some camera's view and off when it has left every view. What counts as the object
/// is the circle around it that holds all its sprites (plus `margin`), worked out at the start,
/// so it is still noticed while its sprites are off.
///
/// Scene file: {"type": "OnBeameSc", "margin": 8}
class OnBeameSc : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Start() override;
    void LateUpdate() override;

    /// All sprite renderers of the object and its children.
    std::vector<platform::Sprite*> SpritesInObject;
    float margin = 8;
    /// Whether the sprites are on (some camera sees the object).
    bool seen = true;

private:
    /// The objects of the sprites above, so that one gone since the start is left alone.
    std::vector<platform::Handle<platform::Object>> owners_;
    float radius_ = 0;
};

}  // namespace map

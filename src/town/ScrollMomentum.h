#pragma once
#include <string>
#include <vector>

#include "platform/Object.h"

namespace town {

/// Gives the town's scrolling grids a flick: a grid dragged and let go keeps gliding at the
/// speed it was moving, slowing down until it stops or meets an end. The drag itself and the
/// mouse wheel are the interface's own; this only carries the motion on after the release.
///
/// Scene file: {"type": "ScrollMomentum", "lists": ["InventoryList", ...], "friction": 4}.
class ScrollMomentum : public platform::Component {
public:
    std::vector<std::string> lists;  ///< widget paths of the grids
    float friction = 4.f;            ///< per second: the speed left after t seconds is e^(-friction t)
    float minSpeed = 20.f;           ///< layout units per second below which the glide stops

    void ReadConfig(const platform::Config& config) override;
    void Start() override;
    void Update() override;

    /// One grid's glide (public for tests).
    struct Glide {
        platform::ui::Widget* list = nullptr;
        float last = 0;       ///< scroll seen last frame
        float velocity = 0;   ///< layout units per second
        bool dragging = false;
    };
    std::vector<Glide> glides;
    /// Advances every glide by dt real seconds, with the pointer held or not.
    void Step(float dt, bool held);
};

}  // namespace town

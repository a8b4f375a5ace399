#pragma once
#include "platform/Config.h"
#include "platform/Object.h"

namespace map {

/// Spins its object about the screen's axis.
///
/// Scene file: {"type": "RotateObj", "rotateSpeed": 300}
class RotateObj : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Update() override;

    float rotateSpeed = 300;  ///< degrees per second
};

}  // namespace map

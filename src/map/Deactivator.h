#pragma once
#include "platform/Config.h"
#include "platform/Object.h"

namespace map {

/// Removes its object a while after it is shown: hides it ("deactivateOnly") or destroys it.
/// A negative time keeps it for good. The removal is the operation "Deactivate".
///
/// Scene file: {"type": "Deactivator", "timeDestroy": 1.5, "deactivateOnly": false}
class Deactivator : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void OnEnable() override;
    void Deactivate();

    float timeDestroy = -1;
    bool deactivateOnly = false;
};

}  // namespace map

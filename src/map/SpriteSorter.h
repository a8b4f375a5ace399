#pragma once
#include "platform/Config.h"
#include "platform/Object.h"

namespace map {

/// Draws figures lower on the screen in front of those above them: every physics step the
/// object's sprites get the order trunc(sortingOrderBase - y + offset), y its world height. A
/// static object ("isStatick") is sorted once and the sorter then leaves.
///
/// Scene file: {"type": "SpriteSorter", "sortingOrderBase": 0, "offset": 0, "isStatick": false}
class SpriteSorter : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void FixedUpdate() override;

    /// The order an object at height `y` gets (toward zero: -12.7 gives 12, 12.7 gives -12).
    static int OrderAt(int sortingOrderBase, float offset, float y);

    int sortingOrderBase = 0;
    float offset = 0;
    bool isStatick = false;
};

}  // namespace map

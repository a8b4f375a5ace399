/*
 * Turns the object's world height into a draw order and writes it to the sprite and the hero
 * figure found on the same object.
 */
#include "map/SpriteSorter.h"

#include <nlohmann/json.hpp>

#include "map/HeroFigure.h"
#include "platform/Sprite.h"

namespace map {

void SpriteSorter::ReadConfig(const platform::Config& c) {
    c.Read("sortingOrderBase", sortingOrderBase);
    c.Read("offset", offset);
    c.Read("isStatick", isStatick);
}

// Base 100, height 3.2 and offset 0.5 give 97.3, so order 97.
int SpriteSorter::OrderAt(int base, float off, float y) {
    return static_cast<int>(static_cast<float>(base) - y + off);  // truncates toward zero
}

void SpriteSorter::FixedUpdate() {
    const int order = OrderAt(sortingOrderBase, offset, object().position().y);
    if (auto* s = object().GetComponent<platform::Sprite>()) s->order = order;
    // The hero's figure is several sprites placed around one order.
    if (auto* figure = object().GetComponent<HeroFigure>()) figure->order = order;
    // Must follow the writes above, so that a static object gets its order before the sorter
    // switches itself off.
    if (isStatick) SetEnabled(false);
}

RPG_REGISTER_COMPONENT(SpriteSorter)

}  // namespace map

/*
 * Each time the component is enabled with a time of zero or more, it schedules its own registered
 * operation by name, which then hides or destroys the object.
 */
#include "map/Deactivator.h"

namespace map {

void Deactivator::ReadConfig(const platform::Config& c) {
    c.Read("timeDestroy", timeDestroy);
    c.Read("deactivateOnly", deactivateOnly);
}

void Deactivator::Awake() { RegisterOperation("Deactivate", [this] { Deactivate(); }); }

void Deactivator::OnEnable() {
    if (timeDestroy >= 0) Invoke("Deactivate", timeDestroy);
}

void Deactivator::Deactivate() {
    if (deactivateOnly)
        object().SetActive(false);
    else
        object().Destroy();
}

RPG_REGISTER_COMPONENT(Deactivator)

}  // namespace map

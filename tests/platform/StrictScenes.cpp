// Every scene a test opens treats a fault of its data as an error: a widget a component names
// that is not there, a binding or a delayed call to an operation nobody has. (In play the game
// logs them and goes on.)
#include "platform/Scene.h"

namespace {
const bool kStrictScenes = [] {
    platform::Scene::SetDefaultChecks(platform::Checks::Throw);
    return true;
}();
}  // namespace

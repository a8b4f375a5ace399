// A small title screen that proves the way from a scene file to the screen. It lives beside the
// game's other components so that every tool that opens scenes (the validator) knows it.
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"

namespace core {

class DemoTitle : public platform::Component {
public:
    void Awake() override {
        RegisterOperation("Pressed", [this] {
            ++presses_;
            if (auto* w = scene().Widget("PlayButton")) w->text = "Pressed " + std::to_string(presses_) + "x";
            if (auto* w = scene().Widget("PlayButton")) w->Play("Pulse");
        });
    }

private:
    int presses_ = 0;
};
RPG_REGISTER_COMPONENT(DemoTitle)

}  // namespace core

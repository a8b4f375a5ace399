/*
 * Turns the pointer and key states fed in for a frame into held states and one-frame edges, and
 * merges three sources into one axis value. Edges add up until BeginFrame clears them, so it has
 * to run before the frame's new input is fed.
 */
#include "platform/Input.h"

#include <cmath>

namespace platform {

void Input::BeginFrame() {
    down_ = false;
    up_ = false;
    pressed_.clear();
}

void Input::SetPointer(Vec2 p, bool held) {
    pos_ = p;
    if (held && !held_) down_ = true;
    if (!held && held_) up_ = true;
    held_ = held;
}

void Input::SetKey(const std::string& key, bool held) {
    if (held) {
        // A key reported as held again makes no second press edge.
        if (!keys_.count(key)) pressed_.insert(key);
        keys_.insert(key);
    } else {
        keys_.erase(key);
    }
}

float Input::GetAxis(const std::string& axis) const {
    float keys = 0, pad = 0, stick = 0;
    if (axis == "Horizontal") {
        keys = (KeyHeld("Right") || KeyHeld("D") ? 1.f : 0.f) - (KeyHeld("Left") || KeyHeld("A") ? 1.f : 0.f);
        pad = gamepad_.x;
        stick = joystick_.x;
    } else if (axis == "Vertical") {
        keys = (KeyHeld("Up") || KeyHeld("W") ? 1.f : 0.f) - (KeyHeld("Down") || KeyHeld("S") ? 1.f : 0.f);
        pad = gamepad_.y;
        stick = joystick_.y;
    }
    float best = keys;
    // Strict comparisons keep the earlier source on a tie.
    if (std::fabs(pad) > std::fabs(best)) best = pad;
    if (std::fabs(stick) > std::fabs(best)) best = stick;
    return best;
}

}  // namespace platform

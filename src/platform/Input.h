#pragma once
#include <map>
#include <set>
#include <string>

#include "platform/Physics.h"

namespace platform {

/// Input of one frame. Pointer positions are in layout units (the 540x960 portrait reference,
/// origin top-left, y down). The mouse acts as the first touch.
class Input {
public:
    // ---- read by the game
    bool PointerDown() const { return down_; }     ///< pressed this frame
    bool PointerHeld() const { return held_; }     ///< held (including the frame of the press)
    bool PointerUp() const { return up_; }         ///< released this frame
    Vec2 PointerPosition() const { return pos_; }
    bool KeyHeld(const std::string& key) const { return keys_.count(key) > 0; }
    bool KeyPressed(const std::string& key) const { return pressed_.count(key) > 0; }
    /// "Horizontal" or "Vertical" in [-1, 1]: arrows and WASD, the gamepad stick and the
    /// on-screen joystick (the strongest wins). Vertical is +1 for up.
    float GetAxis(const std::string& axis) const;
    /// The on-screen joystick sets its value here each frame.
    void SetJoystick(Vec2 v) { joystick_ = v; }
    void SetGamepadStick(Vec2 v) { gamepad_ = v; }

    // ---- fed by the backend, once per frame
    void BeginFrame();  ///< clears the per-frame edges
    void SetPointer(Vec2 p, bool held);
    void SetKey(const std::string& key, bool held);
    /// True once after the pointer went down this frame over the interface (set by the UI).
    bool pointerOverUi = false;

private:
    bool down_ = false, held_ = false, up_ = false;
    Vec2 pos_;
    std::set<std::string> keys_, pressed_;
    Vec2 joystick_, gamepad_;
};

}  // namespace platform

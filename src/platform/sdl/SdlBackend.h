#pragma once
#include <SDL.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Services.h"

namespace platform::sdl {

/// Rumbles a haptic device or a game controller when there is one; otherwise does nothing.
/// Never fails: a device that refuses is simply quiet.
class SdlVibrator : public Vibrator {
public:
    SdlVibrator();
    ~SdlVibrator() override;
    SdlVibrator(const SdlVibrator&) = delete;
    SdlVibrator& operator=(const SdlVibrator&) = delete;
    bool HasVibrator() const override;
    /// The controller to rumble when there is no haptic device (nullptr = none). Not owned.
    void SetController(SDL_GameController* controller) { controller_ = controller; }

protected:
    void Pulse(long milliseconds) override;

private:
    SDL_Haptic* haptic_ = nullptr;
    SDL_GameController* controller_ = nullptr;
};

/// Opens web addresses in the user's browser. Only http(s) addresses are passed on. The system
/// reports success as soon as it has tried, even when no browser starts.
class SdlBrowser : public Browser {
protected:
    void Open(const std::string& url) override;
};

/// The game's name of a key ("Left", "A", "Escape", "Return", ...), or "" for keys it ignores.
std::string KeyName(SDL_Keycode key);

/// Turns SDL events into the engine's input and app state, one frame at a time: the mouse is
/// the first touch, real touches are not counted twice, at most one press or release reaches
/// the game per frame (a quick click spans two frames), losing focus or minimising pauses the
/// app (and lets go of held keys and the pointer), quitting sets engine.quitRequested. Typed
/// text goes into the focused input field of the scene's interface (Backspace erases, Return
/// ends the editing). The mouse wheel scrolls the list under the pointer. F11 and Alt+Enter ask
/// for full screen on and off (and reach the game as no key).
class EventFeeder {
public:
    /// `toLayout` maps a window point (pixels as mouse events give them) to layout units;
    /// `windowSize` gives the window size in the same units (touches come normalised).
    EventFeeder(Engine& engine, std::function<Vec2(Vec2)> toLayout, std::function<Vec2()> windowSize);
    ~EventFeeder();
    EventFeeder(const EventFeeder&) = delete;
    EventFeeder& operator=(const EventFeeder&) = delete;

    /// Starts a frame: clears the input's edges and delivers a press or release held over.
    void BeginFrame();
    void Handle(const SDL_Event& e);

    bool paused() const { return paused_; }
    /// A press or release waits for the next frame (so that frame must come at once).
    bool hasPending() const { return !pending_.empty(); }
    /// The longest text typed into an input field, in characters.
    static constexpr size_t kMaxTypedLength = 64;
    /// Layout units a list scrolls per step of the mouse wheel.
    static constexpr float kWheelStep = 48;
    /// The window size seen last while it was neither maximised nor full screen.
    std::optional<Vec2> windowedSize() const { return windowedSize_; }
    /// Where the window's frame (its title bar's top left corner) stood last while the window
    /// was neither maximised nor full screen. A new window asked for at this place opens where
    /// the player left it.
    std::optional<Vec2> windowedPosition() const;

    /// What the desktop says of a window now: whether it is neither maximised nor full screen,
    /// and its frame's left edge (x) and title bar (y) in window units (0 without a window
    /// manager). A full-screen window has no frame, so the frame seen last while windowed is
    /// the one a remembered place allows for.
    struct Frame {
        bool windowed = true;
        Vec2 border;
    };
    /// Asks about the window of an event; by default SDL's answer for that window.
    std::function<Frame(Uint32 windowID)> frameOf;
    /// Called when the player asks for full screen on or off (F11, Alt+Enter).
    std::function<void()> onToggleFullscreen;
    /// Called when a controller arrives or leaves (the first one, or nullptr).
    std::function<void(SDL_GameController*)> onController;

private:
    enum class Source { None, Mouse, Finger };
    struct Pending {
        bool press = false;
        Vec2 pos;
    };
    void Press(Vec2 p);
    void Release(Vec2 p);
    void Move(Vec2 p);
    void Apply(const Pending& a);
    void SetFocus(bool focused, bool minimised);
    void LetGo();
    void SetPadKey(const std::string& key, bool held);
    void Type(const SDL_Event& e);
    Vec2 TouchPoint(float nx, float ny) const;
    void SeeWindow(const SDL_WindowEvent& e);

    Engine& engine_;
    std::function<Vec2(Vec2)> toLayout_;
    std::function<Vec2()> windowSize_;
    Source source_ = Source::None;
    SDL_FingerID finger_ = 0;
    bool held_ = false;
    bool edgeThisFrame_ = false;
    Vec2 pos_;
    std::vector<Pending> pending_;
    bool focused_ = true, minimised_ = false, paused_ = false;
    std::map<std::string, int> padKeys_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    Vec2 stick_;
    std::optional<Vec2> windowedSize_;
    std::optional<Vec2> windowedClient_;  ///< the inside's top left corner, as SDL gives it
    Vec2 windowedBorder_;
};

/// SDL's answer to EventFeeder::frameOf for a window (windowed, no frame, when there is none).
EventFeeder::Frame FrameOf(SDL_Window* window);

/// Full screen on the desktop and back, for one window. Back from full screen the window has the
/// size it had before, also where nothing tells SDL that size again (SDL goes on reporting the
/// screen's size when no window manager answers, so the picture would be drawn for a window
/// that is not there, and that size remembered as the window's). A window that was maximised
/// is left to the window manager.
class FullScreen {
public:
    /// The window's size now is its windowed size.
    explicit FullScreen(SDL_Window* window);
    /// Whether the window is full screen now (also when the desktop made it so).
    bool on() const;
    /// Switches; returns false (and logs SDL's reason) when SDL refused, and on() then says
    /// where the window stayed.
    bool Set(bool wanted);

private:
    SDL_Window* window_;
    int windowedW_ = 0, windowedH_ = 0;
};

/// The window's size and place and whether it was full screen, as remembered in the settings
/// file of the save folder (key "window"). The place is left out when it was never known.
struct WindowPlace {
    Vec2 size;
    std::optional<Vec2> position;
    bool fullscreen = false;
};
/// The remembered window, if there is a sensible one (a size within limits, whole numbers).
std::optional<WindowPlace> LoadWindowPlace(const std::string& saveDir);
/// Remembers the window; returns false when it cannot be written.
bool SaveWindowPlace(const std::string& saveDir, const WindowPlace& place);
/// The first window for a screen's usable area: the remembered size if it still fits, else the
/// 540x960 layout scaled to most of the screen's height; the remembered place only while the
/// window's top edge stays on one of the `displays` (so it can always be grabbed and moved).
WindowPlace FirstWindowPlace(const std::optional<WindowPlace>& saved, const SDL_Rect& usable,
                             const std::vector<SDL_Rect>& displays);

/// The window size remembered in the save folder's settings file, if there is a sensible one.
std::optional<Vec2> LoadWindowSize(const std::string& saveDir);
/// Remembers the window size; returns false when it cannot be written.
bool SaveWindowSize(const std::string& saveDir, Vec2 size);

/// Whether an OpenGL driver that names itself so (its GL_RENDERER text) draws on the processor:
/// Mesa's llvmpipe and softpipe, and drivers that call themselves software. Presenting a frame
/// through such a driver costs more than our own software drawing, which shows its frames
/// through the window's surface.
bool DrawsInSoftware(const std::string& glRenderer);

/// Opens the portrait window and runs the real-time loop until the player quits. The engine
/// gets the window's renderer, vibrator and browser for the run. Returns the exit code.
int RunWindowed(Engine& engine, const std::string& title);

}  // namespace platform::sdl

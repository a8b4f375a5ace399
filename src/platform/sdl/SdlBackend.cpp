/*
 * Runs the game in an SDL window, from opening it to closing it again. RunWindowed starts SDL,
 * opens the window at its remembered place, hands the engine a renderer and the services built on
 * SDL, and then loops: events in, one engine frame, a rest. EventFeeder stands between SDL and the
 * engine, turning mouse, fingers, keyboard and gamepads into one pointer, named keys and a stick,
 * with at most one pointer edge per frame. It also follows the window's windowed size and place,
 * which are written to the settings on the way out. Whatever holds an SDL object must be gone
 * before SDL_Quit, and that decides the order of the shutdown.
 */
#include "platform/sdl/SdlBackend.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/Widget.h"

namespace platform::sdl {

// ====================================================================== services

SdlVibrator::SdlVibrator() {
    // RunWindowed carries on when the haptic layer fails to start. haptic_ then stays null and
    // Pulse turns to the gamepad.
    if (!(SDL_WasInit(SDL_INIT_HAPTIC) & SDL_INIT_HAPTIC)) return;
    // Stops at the first device that can rumble and closes the ones it rejects, so at most one
    // handle is kept for the destructor.
    for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
            haptic_ = h;
        else
            SDL_HapticClose(h);
    }
}

// Closes the haptic device but not controller_, which EventFeeder opened and closes itself.
SdlVibrator::~SdlVibrator() {
    if (haptic_) SDL_HapticClose(haptic_);
}

// The pad is asked on each call, because controllers come and go while the game runs.
bool SdlVibrator::HasVibrator() const {
    return haptic_ || (controller_ && SDL_GameControllerHasRumble(controller_) == SDL_TRUE);
}

// Tries the haptic device first and falls back to the gamepad when there is none or it fails to
// play. The length is cut to 5000 ms before the cast, so a pulse of 8000 runs for 5000 and a large
// long cannot wrap in the Uint32.
void SdlVibrator::Pulse(long milliseconds) {
    if (milliseconds <= 0) return;
    auto ms = static_cast<Uint32>(std::min(milliseconds, 5000L));
    if (haptic_ && SDL_HapticRumblePlay(haptic_, 0.75f, ms) == 0) return;
    if (controller_) SDL_GameControllerRumble(controller_, 0xC000, 0xC000, ms);
}

void SdlBrowser::Open(const std::string& url) {
    // Only web pages: a file path or another scheme could start programs on the player's machine.
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    bool web = lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
    // One control byte anywhere, such as a line break, refuses the address. Bytes from 0x80 up are
    // let through.
    bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (!web || !clean) {
        Log::Write("Browser: not opening \"" + url + "\" (only http and https addresses are opened)");
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0)
        Log::Write("Browser: cannot open " + url + ": " + SDL_GetError());
    else
        Log::Write("Browser: asked the system to open " + url);
}

// ====================================================================== keys

std::string KeyName(SDL_Keycode key) {
    // These names are what the engine's input knows a key by. LetGo releases the same set from its
    // own list, so a key added here must be added there too, or it could stay held after the
    // window loses focus.
    switch (key) {
        case SDLK_LEFT: return "Left";
        case SDLK_RIGHT: return "Right";
        case SDLK_UP: return "Up";
        case SDLK_DOWN: return "Down";
        case SDLK_ESCAPE: return "Escape";
        case SDLK_SPACE: return "Space";
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return "Return";
        case SDLK_BACKSPACE: return "Backspace";
        case SDLK_TAB: return "Tab";
        default: break;
    }
    // SDL's codes for letters and digits run in sequence, so the offset gives the character:
    // SDLK_c is 2 past SDLK_a and becomes "C".
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
    // An empty name marks a key the game does not listen to; Handle skips it.
    return "";
}

// ====================================================================== events

EventFeeder::EventFeeder(Engine& engine, std::function<Vec2(Vec2)> toLayout, std::function<Vec2()> windowSize)
    : engine_(engine), toLayout_(std::move(toLayout)), windowSize_(std::move(windowSize)) {}

// The feeder owns the pads that Handle opened, so it has to be destroyed while SDL is still
// running.
EventFeeder::~EventFeeder() {
    for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
}

// Call once a frame, before that frame's events go to Handle. It applies at most one waiting edge:
// for a press and release that arrived together, the press was applied on arrival and the release
// is applied here, one frame later.
void EventFeeder::BeginFrame() {
    engine_.input.BeginFrame();
    edgeThisFrame_ = false;
    if (!pending_.empty()) {
        Pending next = pending_.front();
        pending_.erase(pending_.begin());
        Apply(next);
    }
}

// Marks the frame as having had its edge, so that a further Press or Release queues behind it.
void EventFeeder::Apply(const Pending& a) {
    pos_ = a.pos;
    held_ = a.press;
    edgeThisFrame_ = true;
    engine_.input.SetPointer(pos_, held_);
}

void EventFeeder::Press(Vec2 p) {
    // The game sees edges per frame: a second edge in the same frame waits for the next one,
    // so a quick click still shows as a press and then a release.
    if (edgeThisFrame_ || !pending_.empty())
        pending_.push_back({true, p});
    else
        Apply({true, p});
}

// Queues by the same rule as Press. Testing pending_ as well keeps the order: a new edge may not
// overtake older ones still waiting. A double click within one frame applies its first press at
// once and spreads the other three edges over the next three frames.
void EventFeeder::Release(Vec2 p) {
    if (edgeThisFrame_ || !pending_.empty())
        pending_.push_back({false, p});
    else
        Apply({false, p});
}

void EventFeeder::Move(Vec2 p) {
    // While edges wait, a move shifts the newest of them instead of the pointer, so the pointer
    // does not run ahead of a click still to be shown.
    if (!pending_.empty()) {
        pending_.back().pos = p;
        return;
    }
    pos_ = p;
    engine_.input.SetPointer(pos_, held_);
}

// SDL gives finger positions as fractions of the window, unlike the mouse's window units. In a 540
// by 960 window (0.5, 0.5) becomes (270, 480), which then goes through the same layout conversion
// as the mouse.
Vec2 EventFeeder::TouchPoint(float nx, float ny) const {
    Vec2 size = windowSize_ ? windowSize_() : Vec2{540, 960};
    Vec2 window{nx * size.x, ny * size.y};
    return toLayout_ ? toLayout_(window) : window;
}

// Brings the pointer, keys and stick back to rest when the game is paused.
void EventFeeder::LetGo() {
    if (held_ || !pending_.empty()) {
        pending_.clear();
        // The queue is emptied first, so this release is applied now, unless the frame has already
        // had an edge; then it is queued for the next BeginFrame.
        if (held_) Release(pos_);
    }
    // Frees the pointer for any device. A late button-up from the old press is then ignored, since
    // no source holds the pointer.
    source_ = Source::None;
    for (const char* k : {"Left", "Right", "Up", "Down", "Escape", "Space", "Return", "Backspace", "Tab"})
        engine_.input.SetKey(k, false);
    for (char c = 'A'; c <= 'Z'; ++c) engine_.input.SetKey(std::string(1, c), false);
    for (char c = '0'; c <= '9'; ++c) engine_.input.SetKey(std::string(1, c), false);
    // Dropping the counts makes the next press of a key start from one, whatever was held before.
    padKeys_.clear();
    stick_ = {};
    engine_.input.SetGamepadStick(stick_);
}

// Focus and minimising arrive as separate events, so both flags are kept and the engine is told
// only when their combined result changes. Losing focus and then being minimised pauses once; the
// game resumes when the window is both focused and not minimised.
void EventFeeder::SetFocus(bool focused, bool minimised) {
    focused_ = focused;
    minimised_ = minimised;
    bool paused = !focused_ || minimised_;
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) LetGo();  // the release events may never come while we are away
    engine_.ApplicationPause(paused);
}

// Counts how many sources hold a key. The keyboard comes through here as well as the pad.
void EventFeeder::SetPadKey(const std::string& key, bool held) {
    // A key held on both the keyboard and the pad stays held until both let go.
    int& n = padKeys_[key];
    // LetGo clears the counts, so a release can arrive with no press on record. Without the floor
    // the count would fall to -1, the next press would bring it to 0 and its release to -1 again,
    // and the key would stay held.
    n = std::max(0, n + (held ? 1 : -1));
    // With Return held on the keyboard and the pad the count is 2. The first release leaves 1 and
    // sends nothing, the second leaves 0 and lets the key go.
    if (held || n == 0) engine_.input.SetKey(key, held);
}

namespace {

// Searches depth first and returns the first match, or null. A hidden widget rules out everything
// inside it, so a field on a closed panel gets no text even if it still has the focus.
ui::Widget* FocusedInput(ui::Widget& w) {
    if (!w.shown) return nullptr;
    if (w.type == ui::WidgetType::InputField && w.focused && w.interactable) return &w;
    for (auto& c : w.children)
        if (ui::Widget* f = FocusedInput(*c)) return f;
    return nullptr;
}

/// The innermost shown list or grid under p (lists inside lists scroll the inner one first).
ui::Widget* ListAt(ui::Widget& w, Vec2 p) {
    // The search goes into a widget only where its own rectangle holds p, so a child sticking out
    // of its parent is not found there.
    if (!w.shown || !w.rect.Contains(p)) return nullptr;
    // Goes from the last child to the first, so where siblings overlap the later one wins.
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it)
        if (ui::Widget* inner = ListAt(**it, p)) return inner;
    bool list = w.type == ui::WidgetType::ScrollList || w.type == ui::WidgetType::Grid;
    return list ? &w : nullptr;
}

// Counts characters rather than bytes in UTF-8 text by skipping continuation bytes (10xxxxxx). "é"
// is the bytes C3 A9 and counts as one.
size_t CodePoints(const std::string& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

// Edits the focused input field, from text events for what is typed and from key events for
// Backspace and Return. Without a scene or such a field it does nothing.
void EventFeeder::Type(const SDL_Event& e) {
    Scene* scene = engine_.scene();
    ui::Widget* field = scene ? FocusedInput(scene->ui()) : nullptr;
    if (!field) return;
    if (e.type == SDL_TEXTINPUT) {
        std::string typed = e.text.text;
        // Control characters and colour tags have no place in a typed name.
        typed.erase(std::remove_if(typed.begin(), typed.end(), [](unsigned char c) { return c < 0x20 || c == '<' || c == '>'; }),
                    typed.end());
        // The limit is in characters, so accented letters cost no more than plain ones. Text that
        // would pass it is dropped whole, not cut to fit.
        if (CodePoints(field->text) + CodePoints(typed) <= kMaxTypedLength) field->text += typed;
    } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKSPACE && !field->text.empty()) {
        // Remove one whole character, not one byte of it.
        size_t cut = field->text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(field->text[cut]) & 0xC0) == 0x80) --cut;
        // For "aé", the bytes 61 C3 A9, cut starts on A9, steps back to C3 and leaves "a".
        field->text.erase(cut);
    } else if (e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) {
        field->focused = false;
    }
}

// Takes one SDL event and passes it to the part that deals with it. For the pointer, source_
// remembers which device pressed first; until that device lets go, presses from the others are
// ignored.
void EventFeeder::Handle(const SDL_Event& e) {
    auto mouse = [&](int x, int y) { return toLayout_ ? toLayout_({float(x), float(y)}) : Vec2{float(x), float(y)}; };
    switch (e.type) {
        case SDL_QUIT: engine_.quitRequested = true; break;

        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as mouse events; the finger events below count them once.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (source_ == Source::None) {
                source_ = Source::Mouse;
                Press(mouse(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // A button-up counts only if the mouse made the press. One that follows a press
            // ignored during a touch must not end that touch.
            if (source_ == Source::Mouse) {
                source_ = Source::None;
                Release(mouse(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // With nothing pressed the mouse still moves the pointer, so hovering works; during a
            // touch it is ignored.
            if (source_ == Source::Mouse || source_ == Source::None) Move(mouse(e.motion.x, e.motion.y));
            break;

        case SDL_FINGERDOWN:
            // Touches that SDL makes out of mouse events are skipped, since the mouse cases have
            // counted them.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            if (source_ == Source::None) {
                source_ = Source::Finger;
                // The finger is remembered so that a second one on the screen can neither drag the
                // pointer nor release it.
                finger_ = e.tfinger.fingerId;
                Press(TouchPoint(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            if (source_ == Source::Finger && e.tfinger.fingerId == finger_) Move(TouchPoint(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            if (source_ == Source::Finger && e.tfinger.fingerId == finger_) {
                source_ = Source::None;
                Release(TouchPoint(e.tfinger.x, e.tfinger.y));
            }
            break;

        case SDL_TEXTINPUT: Type(e); break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            if (Scene* scene = engine_.scene()) {
                // Laid out first so that ListAt tests current rectangles and MaxScroll sees the
                // current content.
                ui::Canvas::Layout(scene->ui());
                if (ui::Widget* list = ListAt(scene->ui(), pos_)) {
                    // preciseY keeps the fractions of a step that smooth wheels and touchpads
                    // send; where it is zero the whole steps are used.
                    float lines = e.wheel.preciseY != 0 ? e.wheel.preciseY : float(e.wheel.y);
                    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
                    // Turning the wheel up gives positive lines and moves the list back towards 0.
                    // The clamp stops it at either end.
                    list->scroll = std::clamp(list->scroll - lines * kWheelStep, 0.f, ui::Canvas::MaxScroll(*list));
                    // A second layout moves the children to the new scroll position at once, so a
                    // later event in the same frame meets them where they now are.
                    ui::Canvas::Layout(scene->ui());
                }
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The desktop's full-screen keys belong to the window, not to the game.
            const SDL_Keycode sym = e.key.keysym.sym;
            const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
            if (sym == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT))) {
                // Repeats are left out, otherwise holding F11 would flip the window back and
                // forth.
                if (e.type == SDL_KEYDOWN && !e.key.repeat && onToggleFullscreen) onToggleFullscreen();
                break;
            }
            if (e.type == SDL_KEYDOWN) Type(e);  // repeats too: a held backspace keeps erasing
            // SetPadKey counts presses, and a repeat has no release of its own: letting it through
            // would leave the key held.
            if (e.key.repeat) break;
            std::string name = KeyName(e.key.keysym.sym);
            if (!name.empty()) SetPadKey(name, e.type == SDL_KEYDOWN);
            break;
        }

        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                // An added event carries a device index, a removed one the instance id. The map is
                // keyed by instance id so that the removal below can find its pad.
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
                // Rumble goes to the pad with the lowest instance id, so plugging in a second one
                // does not normally take it over.
                if (onController) onController(controllers_.begin()->second);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
                // A pad pulled out while its stick was pushed sends no more axis events, so the
                // stick has to be centred here.
                stick_ = {};
                engine_.input.SetGamepadStick(stick_);
                // The receiver may still hold the pad just closed, so it is given another one or
                // null straight away.
                if (onController) onController(controllers_.empty() ? nullptr : controllers_.begin()->second);
            }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // The axis runs from -32768 to 32767, so its lowest value falls just past -1 and is
            // clamped. An event carries one axis; stick_ keeps the other.
            float v = std::clamp(e.caxis.value / 32767.f, -1.f, 1.f);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_.x = v;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick_.y = -v;  // the game's y is up
            else break;
            // A resting stick is never exactly centred.
            constexpr float kDeadZone = 0.2f;
            // The dead zone applies to the stick's whole length, not to each axis, so a slight
            // sideways lean still counts while the stick is pushed far up.
            float len = stick_.Length();
            // Strength is rescaled to start from 0 at the edge of the dead zone: a length of 0.6
            // gives (0.6 - 0.2) / 0.8 = 0.5. A diagonal of (1, 1) is 1.41 long and is held to 1.
            // Short lengths take the first branch, which also avoids dividing by zero.
            Vec2 out = len < kDeadZone ? Vec2{} : stick_ * (std::min(1.f, (len - kDeadZone) / (1 - kDeadZone)) / len);
            engine_.input.SetGamepadStick(out);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool held = e.type == SDL_CONTROLLERBUTTONDOWN;
            const char* key = nullptr;
            // Pad buttons become the names of keyboard keys, so the game needs no handling of its
            // own for them.
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A: key = "Return"; break;
                case SDL_CONTROLLER_BUTTON_B:
                case SDL_CONTROLLER_BUTTON_START: key = "Escape"; break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key = "Left"; break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key = "Right"; break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP: key = "Up"; break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key = "Down"; break;
                default: break;
            }
            if (key) SetPadKey(key, held);
            break;
        }

        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: SetFocus(false, minimised_); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocus(true, minimised_); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: SetFocus(focused_, true); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: SetFocus(focused_, false); break;
                default: break;
            }
            SeeWindow(e.window);
            break;
        default: break;
    }
}

// ====================================================================== window size and place

EventFeeder::Frame FrameOf(SDL_Window* window) {
    EventFeeder::Frame f;
    if (!window) return f;
    // Maximised and full-screen windows do not count as windowed, because their size and place are
    // not ones to remember.
    f.windowed = !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
    int top = 0, left = 0;
    // Where SDL cannot tell the borders, border keeps its default.
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) f.border = {float(left), float(top)};
    return f;
}

void EventFeeder::SeeWindow(const SDL_WindowEvent& e) {
    // frameOf, when set, answers in place of SDL.
    const Frame f = frameOf ? frameOf(e.windowID) : FrameOf(SDL_GetWindowFromID(e.windowID));
    // Events of a maximised or full-screen window are dropped, which keeps the last windowed size
    // and place on record.
    if (!f.windowed) return;
    // The window manager may tell the frame's size after the window's first move: any event
    // of the windowed window brings the frame up to date.
    windowedBorder_ = f.border;
    if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) windowedSize_ = Vec2{float(e.data1), float(e.data2)};
    if (e.event == SDL_WINDOWEVENT_MOVED) windowedClient_ = Vec2{float(e.data1), float(e.data2)};
}

// SDL reports where the client area is, so the frame's left and top are taken off: a client area
// at (100, 130) under a 30 high title bar gives (100, 100). Empty until a move of the windowed
// window has been seen.
std::optional<Vec2> EventFeeder::windowedPosition() const {
    if (!windowedClient_) return std::nullopt;
    return *windowedClient_ - windowedBorder_;
}

namespace {
// The two minimums bound both a remembered size and the window itself; kMaxSide also limits how
// far a remembered position may lie from the origin, either way.
constexpr int kMinW = 270, kMinH = 480, kMaxSide = 16384;
/// How much of the window's top edge must stay on a screen for a remembered place to be used.
constexpr int kGrabbable = 48;

// The type is tested first because get would throw on text or null. A fraction such as 540.5 is
// refused, not rounded.
bool WholeNumber(const nlohmann::json& j, int64_t lo, int64_t hi) {
    return j.is_number_integer() && j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
}
}  // namespace

// The size is required, the rest is optional: a missing or out-of-range width or height discards
// the whole entry, while a bad position or full-screen flag is just left unset.
std::optional<WindowPlace> LoadWindowPlace(const std::string& saveDir) {
    if (saveDir.empty()) return std::nullopt;
    SettingsFile file;
    file.Open(saveDir);
    const nlohmann::json& j = file.Get("window");
    if (!j.is_object()) return std::nullopt;
    // A missing key yields a null value, which WholeNumber refuses.
    const nlohmann::json w = j.value("width", nlohmann::json()), h = j.value("height", nlohmann::json());
    if (!WholeNumber(w, kMinW, kMaxSide) || !WholeNumber(h, kMinH, kMaxSide)) return std::nullopt;
    WindowPlace place;
    place.size = {float(w.get<int64_t>()), float(h.get<int64_t>())};
    // x and y count only as a pair; one without the other gives no position.
    if (j.contains("x") && j.contains("y") && WholeNumber(j["x"], -kMaxSide, kMaxSide) &&
        WholeNumber(j["y"], -kMaxSide, kMaxSide))
        place.position = Vec2{float(j["x"].get<int64_t>()), float(j["y"].get<int64_t>())};
    if (j.contains("fullscreen") && j["fullscreen"].is_boolean()) place.fullscreen = j["fullscreen"].get<bool>();
    return place;
}

// Returns false without a save folder, otherwise what the settings file reports. An unknown
// position is left out of the entry, so loading it gives none either.
bool SaveWindowPlace(const std::string& saveDir, const WindowPlace& place) {
    if (saveDir.empty()) return false;
    nlohmann::json j{{"width", static_cast<int>(place.size.x)}, {"height", static_cast<int>(place.size.y)},
                     {"fullscreen", place.fullscreen}};
    if (place.position) {
        j["x"] = static_cast<int>(place.position->x);
        j["y"] = static_cast<int>(place.position->y);
    }
    SettingsFile file;
    file.Open(saveDir);
    return file.Set("window", std::move(j), "The window's size and place when the game was last closed.");
}

std::optional<Vec2> LoadWindowSize(const std::string& saveDir) {
    auto place = LoadWindowPlace(saveDir);
    if (!place) return std::nullopt;
    return place->size;
}

bool SaveWindowSize(const std::string& saveDir, Vec2 size) {
    WindowPlace place;
    // The stored place is read first so that its position and full-screen flag survive a change of
    // size.
    if (auto old = LoadWindowPlace(saveDir)) place = *old;
    place.size = size;
    return SaveWindowPlace(saveDir, place);
}

// Chooses the opening size and place from the saved ones, as far as they suit the screens there
// are now. It asks SDL for nothing itself; the screens come in as arguments.
WindowPlace FirstWindowPlace(const std::optional<WindowPlace>& saved, const SDL_Rect& usable,
                             const std::vector<SDL_Rect>& displays) {
    WindowPlace place;
    Vec2 fit;
    // Nine tenths of the usable height, at most 960, with the width in the ratio 540 to 960: a
    // usable height of 800 gives a window of 405 by 720.
    fit.y = std::min(960.f, std::floor(usable.h * 0.9f));
    fit.x = std::floor(fit.y * 540.f / 960.f);
    // The minimum beats the fit: a usable height of 500 would give 253 by 450 and is raised to 270
    // by 480.
    place.size = {std::max<float>(kMinW, fit.x), std::max<float>(kMinH, fit.y)};
    if (!saved) return place;
    place.fullscreen = saved->fullscreen;
    // A saved size that does not fit in the usable area is passed over for the computed one, but
    // its position may still be used.
    if (saved->size.x <= usable.w && saved->size.y <= usable.h) place.size = saved->size;
    if (saved->position) {
        const int x = int(saved->position->x), y = int(saved->position->y), w = int(place.size.x);
        for (const SDL_Rect& d : displays) {
            // Measures how much of the window's width lies on this display. For a window 540 wide
            // and a display starting at 0, x = -500 leaves 40 and is refused, while x = -480
            // leaves 60 and will do.
            const int left = std::max(x, d.x), right = std::min(x + w, d.x + d.w);
            if (right - left >= kGrabbable && y >= d.y && y + kGrabbable <= d.y + d.h) {
                place.position = saved->position;
                break;
            }
        }
    }
    // Without a position RunWindowed centres the window.
    return place;
}

FullScreen::FullScreen(SDL_Window* window) : window_(window) { SDL_GetWindowSize(window_, &windowedW_, &windowedH_); }

// SDL's desktop full-screen flag includes this bit, so the test covers both kinds of full screen.
bool FullScreen::on() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

// Returns whether the window is in the wanted state as far as SDL reports; a refusal is logged and
// gives false.
bool FullScreen::Set(bool wanted) {
    if (wanted == on()) return true;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // A maximised window is the window manager's to give back.
    if (wanted) {
        const bool maximised = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
        // Zero means there is no size to give back, and the check after the switch then leaves the
        // window alone.
        windowedW_ = maximised ? 0 : w;
        windowedH_ = maximised ? 0 : h;
    }
    const bool done = SDL_SetWindowFullscreen(window_, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    if (!done) Log::Write(std::string("Full screen: ") + SDL_GetError());
    if (done && !on() && windowedW_ > 0 && windowedH_ > 0) {
        // Still the full-screen size: nobody gave the window its size back, so ask for it. A
        // window manager that put the window elsewhere (a tile) has changed the size.
        int nowW = 0, nowH = 0;
        SDL_GetWindowSize(window_, &nowW, &nowH);
        // w and h are the full-screen size taken before the switch. Coming back to a 540x960
        // window, one still at 1920x1080 is asked to shrink, while one tiled to 960x1080 is left
        // as it is.
        if (nowW == w && nowH == h && (nowW != windowedW_ || nowH != windowedH_)) {
            Log::Debug("Full screen: the window was left at " + std::to_string(nowW) + "x" + std::to_string(nowH) +
                       "; asking for its own " + std::to_string(windowedW_) + "x" + std::to_string(windowedH_));
            SDL_SetWindowSize(window_, windowedW_, windowedH_);
        }
    }
    return done;
}

// ====================================================================== the renderer

bool DrawsInSoftware(const std::string& glRenderer) {
    // The words are looked for anywhere in the lowered name, so "GDI Generic" is found whatever
    // its case. An empty name gives false.
    std::string lower = glRenderer;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"llvmpipe", "softpipe", "software", "swiftshader", "gdi generic"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

namespace {

/// The OpenGL driver the window would draw through ("" when the first accelerated renderer is
/// not an OpenGL one or none can be made). The renderer made to ask is let go at once.
std::string WindowGlRenderer(SDL_Window* window) {
    SDL_Renderer* probe = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!probe) return "";
    std::string found;
    SDL_RendererInfo info{};
    // Comparing six letters takes in SDL's "opengl", "opengles" and "opengles2" drivers alike.
    if (SDL_GetRendererInfo(probe, &info) == 0 && info.name && SDL_strncasecmp(info.name, "opengl", 6) == 0) {
        // The renderer's context is current: ask it what draws.
        using GetString = const unsigned char* (*)(unsigned int);
        constexpr unsigned int kGlRenderer = 0x1F01;
        // The function is looked up at run time, so nothing here links against OpenGL. If it is
        // not found the result stays empty.
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (const unsigned char* text = getString ? getString(kGlRenderer) : nullptr)
            found = reinterpret_cast<const char*>(text);
    }
    // The text was copied first, since it belongs to the context that goes here. A window holds
    // one renderer at a time, so the probe must be gone before the real one is made.
    SDL_DestroyRenderer(probe);
    return found;
}

/// Where OpenGL runs in software and the player asked for no renderer of their own, the game
/// draws with its software renderer.
void AvoidOpenGlInSoftware(SDL_Window* window) {
    // A driver already asked for, by hint or by SDL's environment variable, is left as it is and
    // no probe is made.
    if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER); asked && *asked) return;
    const std::string gl = WindowGlRenderer(window);
    if (gl.empty() || !DrawsInSoftware(gl)) return;
    Log::Debug("Renderer: OpenGL draws on the processor here (" + gl + "); drawing with the software renderer instead");
    // Takes effect on renderers made afterwards, which is why RunWindowed calls this before
    // SdlRenderer::ForWindow.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

}  // namespace

// ====================================================================== the loop

namespace {

WindowPlace FirstPlace(const std::string& saveDir) {
    SDL_Rect usable{0, 0, 540, 1000};
    // If SDL cannot tell the first display's bounds, a 540 by 1000 area stands in, which gives a
    // new window of 506 by 900.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 540, 1000};
    std::vector<SDL_Rect> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect d;
        // A display without known bounds is left out, so a place remembered on it is not used.
        if (SDL_GetDisplayUsableBounds(i, &d) == 0) displays.push_back(d);
    }
    return FirstWindowPlace(LoadWindowPlace(saveDir), usable, displays);
}

/// Seconds a frame may take at most: the display's refresh (or the game's own cap if lower).
double FrameBudget(SDL_Window* window, int targetFrameRate) {
    SDL_DisplayMode mode{};
    int hz = 0;
    // The window's display index is negative on failure; the first display is asked then.
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window)), &mode) == 0) hz = mode.refresh_rate;
    // SDL reports 0 for an unknown refresh rate, and 60 is assumed. On a 144 Hz display a target
    // of 30 gives a budget of 1/30 second; a target of 0 or less sets no cap.
    if (hz <= 0) hz = 60;
    if (targetFrameRate > 0) hz = std::min(hz, targetFrameRate);
    return 1.0 / hz;
}

}  // namespace

// Returns 0 after a normal end, 1 when the window or renderer cannot be made, and 2 when an
// exception stopped the game.
int RunWindowed(Engine& engine, const std::string& title) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Keeps SDL from making touch events out of the mouse, which would report one press twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Write(std::string("Cannot open a window: ") + SDL_GetError());
        return 1;
    }
    // A missing gamepad or haptics layer only means no gamepad or rumble.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) Log::Write(std::string("No gamepads: ") + SDL_GetError());
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) Log::Write(std::string("No haptics: ") + SDL_GetError());

    WindowPlace place = FirstPlace(engine.saveDir);
    const int x = place.position ? int(place.position->x) : int(SDL_WINDOWPOS_CENTERED);
    const int y = place.position ? int(place.position->y) : int(SDL_WINDOWPOS_CENTERED);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, int(place.size.x), int(place.size.y),
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        Log::Write(std::string("Cannot open a window: ") + SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_SetWindowMinimumSize(window, kMinW, kMinH);
    FullScreen fullScreen(window);
    // The window is created windowed and switched afterwards, so that it has a size of its own to
    // return to.
    if (place.fullscreen) fullScreen.Set(true);
    AvoidOpenGlInSoftware(window);
    auto renderer = SdlRenderer::ForWindow(window);
    if (!renderer) {
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    // The engine takes ownership on the next line. This plain pointer serves the feeder and the
    // loop, both of which end before the renderer is reset.
    SdlRenderer* view = renderer.get();
    engine.renderer = std::move(renderer);
    // A developer following the log sees what made each frame draw.
    engine.explainRedraws = Log::Verbose();
    auto vibrator = std::make_unique<SdlVibrator>();
    SdlVibrator* rumble = vibrator.get();
    engine.vibrator = std::move(vibrator);
    engine.browser = std::make_unique<SdlBrowser>();
    {
        // The sound card replaces the silent mixer; the tune and the settings carry over.
        auto sound = std::make_unique<SdlAudio>();
        if (engine.audio) {
            sound->SetFolder(engine.audio->folder());
            sound->SetVolume(engine.audio->volume());
            sound->SetMuted(engine.audio->muted());
            sound->PlayMusic(engine.audio->music());
        }
        // The old mixer is let go only here, after its settings have been read.
        engine.audio = std::move(sound);
    }

    int exitCode = 0;
    {
        // The feeder lives in this block so that its destructor closes the pads before the
        // renderer and SDL go.
        EventFeeder feeder(
            engine, [view](Vec2 p) { return view->WindowToLayout(p); },
            [window] {
                int w = 0, h = 0;
                SDL_GetWindowSize(window, &w, &h);
                return Vec2{float(w), float(h)};
            });
        feeder.onController = [rumble](SDL_GameController* c) { rumble->SetController(c); };
        feeder.onToggleFullscreen = [&] {
            fullScreen.Set(!fullScreen.on());
            // The picture may be left at the old size otherwise, as the engine can skip drawing
            // when nothing changed.
            engine.RequestRedraw();
        };

        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        try {
            while (!engine.quitRequested) {
                // Starts the input's new frame before polling, so that events read below belong to
                // this frame.
                feeder.BeginFrame();
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                    feeder.Handle(e);
                    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && Log::Verbose()) {
                        int ow = 0, oh = 0;
                        SDL_GetRendererOutputSize(view->sdl(), &ow, &oh);
                        Log::Debug("Window: " + std::to_string(e.window.data1) + "x" + std::to_string(e.window.data2) +
                                   " as SDL has it, drawn at " + std::to_string(ow) + "x" + std::to_string(oh) + " pixels" +
                                   (fullScreen.on() ? ", full screen" : ""));
                    }
                    // Uncovered, resized, moved to another screen: the picture must be drawn again.
                    if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET)
                        engine.RequestRedraw();
                }
                if (engine.quitRequested) break;

                // A hidden window whose game may not run in the background still passes through
                // the event loop, so it hears when it is shown again.
                bool hidden = (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
                if (hidden && !engine.runInBackground) {
                    // Nothing to show and nothing to run: wait for the window to come back.
                    SDL_WaitEventTimeout(nullptr, 250);
                    // Restarts the clock so that the time spent hidden does not reach the game as
                    // one long step.
                    last = SDL_GetPerformanceCounter();
                    continue;
                }
                Uint64 now = SDL_GetPerformanceCounter();
                // A step is at most 0.1 second: after a two-second stall the game moves on by 0.1,
                // not by 2.
                float dt = static_cast<float>(std::min(0.1, (now - last) / freq));
                last = now;
                engine.Frame(dt);

                // A game running unseen needs no display pacing; the pause holds it to 20 frames a
                // second at most.
                if (hidden) {
                    SDL_Delay(50);
                    continue;
                }
                // A drawn frame never comes sooner than the display can show it: vsync paces
                // the loop when it really blocks, and when it does not (some drivers claim it
                // and return at once, a virtual display has none) the rest of the budget is slept.
                const double spent = (SDL_GetPerformanceCounter() - now) / freq;
                // The engine is also told whether a pointer edge is waiting, since that edge needs
                // another frame even if no new event comes.
                const Engine::Rest rest = engine.NextRest(FrameBudget(window, engine.targetFrameRate), spent, feeder.hasPending());
                if (rest.seconds <= 0.0005) continue;
                // Waiting for an event ends early when one arrives and, with a null pointer,
                // leaves it queued for the next poll. It is rounded up to at least 1 ms so that a
                // short rest does not become a busy loop. The plain delay sleeps through events.
                if (rest.untilEvent)
                    SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(std::ceil(rest.seconds * 1000))));
                else
                    SDL_Delay(static_cast<Uint32>(rest.seconds * 1000));
            }
            // The scene writes back what it holds (a battle's clock, the map's state).
            engine.ApplicationQuit();
        } catch (const std::exception& ex) {
            Log::Write(std::string("The game stopped: ") + ex.what());
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), ex.what(), window);
            exitCode = 2;
        }
        // The window as the player left it: its windowed size and place, and full screen. The
        // place is the frame's: a new window is put there by the window manager, which then
        // draws its title bar above the game (no creep down the screen, from full screen too).
        WindowPlace left = place;
        // Falls back in steps: the opening place, then what the feeder recorded while windowed,
        // then the live window below if it is windowed now.
        if (auto s = feeder.windowedSize()) left.size = *s;
        if (auto p = feeder.windowedPosition()) left.position = *p;
        left.fullscreen = fullScreen.on();
        if (const EventFeeder::Frame now = FrameOf(window); now.windowed) {
            int wx = 0, wy = 0, ww = 0, wh = 0;
            SDL_GetWindowPosition(window, &wx, &wy);
            SDL_GetWindowSize(window, &ww, &wh);
            left.position = Vec2{float(wx), float(wy)} - now.border;
            left.size = Vec2{float(ww), float(wh)};
        }
        SaveWindowPlace(engine.saveDir, left);
        // The vibrator outlives the feeder, which closes the pads at the end of this block, so its
        // pointer to one is cleared first.
        rumble->SetController(nullptr);
    }

    // The SDL objects go before SDL itself; the silent mixer takes the tune over.
    engine.renderer.reset();
    // Replacing the SDL vibrator destroys it, which closes the haptic device while SDL still runs;
    // the engine keeps a plain one to call.
    engine.vibrator = std::make_unique<Vibrator>();
    engine.browser = std::make_unique<Browser>();
    {
        auto silent = std::make_unique<Audio>();
        silent->SetFolder(engine.audio->folder());
        silent->SetVolume(engine.audio->volume());
        silent->SetMuted(engine.audio->muted());
        // This assignment destroys SdlAudio, which frees its sounds and closes the mixer, so it
        // must come before SDL_Quit. The folder, volume and mute setting were copied from it
        // above.
        engine.audio = std::move(silent);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return exitCode;
}

}  // namespace platform::sdl

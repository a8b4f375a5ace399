#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Color.h"
#include "platform/Handle.h"
#include "platform/Physics.h"

namespace platform::ui {

/// A rectangle in layout units (540x960 portrait reference, origin top-left, y down).
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 Centre() const { return {x + w / 2, y + h / 2}; }
};

/// A fault of a widget description; `pointer` (a JSON pointer from the description given to
/// Widget::FromJson) tells which widget, so a scene can name the file it was written in.
struct WidgetError : std::runtime_error {
    WidgetError(const std::string& what, std::string at) : std::runtime_error(what), pointer(std::move(at)) {}
    std::string pointer;
};

enum class WidgetType { Panel, Text, Image, Button, Slider, InputField, ScrollList, Grid, Joystick };

/// One node of the retained interface tree. The game only sets state (shown, text, colour,
/// value, interactable); the renderer draws it; tests read it.
///
/// Layout: a widget sits inside its parent's rectangle by anchors (0..1 of the parent, min and
/// max corner), a pivot (0..1 of itself), a position offset and a size (used where the anchors
/// do not stretch). Lists and grids place their children in rows/cells instead.
class Widget {
public:
    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    ~Widget();

    std::string name;
    WidgetType type = WidgetType::Panel;
    /// Unique for the process, assigned at construction (clones get a new one). Pointer
    /// handling remembers widgets by id, never by pointer.
    const uint64_t id = NextId();
    bool shown = true;  ///< the widget's own flag; hidden parents hide their children

    // ---- layout
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset;  ///< from the anchor point, layout units, y down
    Vec2 size{100, 40};
    Rect rect;    ///< computed by Layout()

    // ---- look
    Color color{255, 255, 255, 255};  ///< fill of panels, images, buttons; colour of texts
    std::string picture;              ///< picture name for images and buttons ("" = plain fill)
    float fill = 1.f;                 ///< images: 0..1 shown from the left (bars)
    float cornerRadius = 0;
    Color outline{0, 0, 0, 0};
    float opacity = 1.f;              ///< multiplies all alpha (animations change it)
    float scale = 1.f;                ///< drawn scaled about the rect's centre (animations)
    bool blocksPointer = false;       ///< panels/images that take presses (windows, backdrops)

    // ---- text (texts, buttons, input fields); may hold <color=#RRGGBB>..</color> tags
    std::string text;
    float fontSize = 24;
    bool bold = false;
    int align = 0;  ///< -1 left, 0 centre, 1 right

    // ---- buttons
    bool interactable = true;
    bool pressed = false;  ///< held down by the pointer right now (the renderer may darken it)
    std::string onClick;  ///< operation binding "Type.Operation" or "Operation"
    /// The object whose operations the bindings of this widget and of its children reach first
    /// (see Scene::CallOperation); set for widgets made for an object, empty otherwise.
    Handle<Object> owner;
    /// The scene file's "owner": the path of the object that owns this widget, until the scene
    /// has found it.
    std::string ownerPath;
    /// The owner of this widget or of the nearest parent that has one, or null.
    Object* OwnerObject() const;
    std::function<void()> clickHandler;  ///< set by code; runs in addition to onClick

    // ---- sliders (value between min and max; whole numbers snap)
    float value = 0, minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    std::string onValueChanged;  ///< operation binding, called with the new value
    std::function<void(float)> valueHandler;
    /// Sets the value (clamped, snapped); runs the change handlers when it changed.
    void SetValue(float v);

    // ---- input fields
    std::string placeholder;
    bool focused = false;

    // ---- scrolling lists and grids
    float scroll = 0;      ///< layout units scrolled
    Vec2 cellSize{100, 100};
    float spacing = 8;
    int columns = 1;       ///< grids: cells per row; lists have 1

    // ---- joystick: current stick value in [-1, 1], y up
    Vec2 stick;

    // ---- animation states ("TownMessageHide", "QuantDamageTake", ...), a small visible effect
    std::string animState;
    float animTime = 0;  ///< seconds since the state started
    /// Plays a named state; the look effect is chosen by the state name's words
    /// (Hide/Show/Take/Up/Down/Flash/Pulse, otherwise a short pulse).
    void Play(const std::string& state);
    bool animPlaying = false;  ///< an effect is running (animState stays set after it ends)
    // Internal to the effects: the look to restore when the effect ends.
    float animDuration = 0;
    Vec2 animBaseOffset;
    float animBaseOpacity = 1.f, animBaseScale = 1.f;
    /// An effect may be running in this subtree: set when one starts or a subtree joins,
    /// cleared by the animation walk that finds none (so idle subtrees are not walked).
    bool animBelow = true;

    // ---- tree
    Widget* parent = nullptr;
    std::vector<std::unique_ptr<Widget>> children;
    Widget& AddChild(std::unique_ptr<Widget> child);
    void RemoveChild(Widget& child);
    void ClearChildren();
    /// A descendant by path "A/B/C" (relative), or by name anywhere below when no '/' is given.
    Widget* Find(const std::string& path);
    const Widget* Find(const std::string& path) const;
    /// Shown, with every parent shown.
    bool VisibleInTree() const;
    /// The full path from the root ("Root/Panel/Button").
    std::string Path() const;

    static std::unique_ptr<Widget> FromJson(const nlohmann::json& desc);
    std::unique_ptr<Widget> Clone() const;

    /// The text without colour tags.
    std::string PlainText() const;

private:
    static uint64_t NextId();
    /// Marks this widget and its parents as holding a running effect.
    void NoteAnimation();
};

/// Runs the interface of a scene: layout, animations, pointer handling.
class Canvas {
public:
    static constexpr float kWidth = 540, kHeight = 960;
    /// Lays the tree out in the 540x960 reference rectangle.
    static void Layout(Widget& root);
    /// The topmost visible widget under p that takes the pointer (buttons, sliders, inputs,
    /// joysticks, lists/grids, and panels/images marked as blocking), or nullptr. Children of a
    /// list outside the list's rect are clipped (not hit).
    static Widget* HitTest(Widget& root, Vec2 p);
    /// Whether a press at p belongs to the interface rather than the board or the map.
    static bool IsPointerOverUi(Widget& root, Vec2 p);
    /// How far a laid-out list or grid can scroll (content height minus its own height, >= 0).
    static float MaxScroll(const Widget& list);
    /// Advances animation states by dt real seconds (subtrees with no effect running are not
    /// walked; the rectangles follow at the next layout).
    static void Animate(Widget& root, float dt);
    /// Feeds the frame's pointer: presses buttons (on release over the same button), drags
    /// sliders and joysticks, focuses inputs. `invoke` runs an operation binding.
    static void HandlePointer(Widget& root, bool down, bool held, bool up, Vec2 p,
                              const std::function<void(const std::string&, float)>& invoke);
    /// The same, telling `invoke` which widget's binding it runs (so it reaches its owner).
    using Invoke = std::function<void(const Widget& from, const std::string& binding, float arg)>;
    static void HandlePointer(Widget& root, bool down, bool held, bool up, Vec2 p, const Invoke& invoke);
};

/// Splits "<color=#RRGGBB>red</color> plain" into runs of (text, colour or nullopt).
struct TextRun {
    std::string text;
    bool hasColor = false;
    Color color;
};
std::vector<TextRun> ParseColorTags(const std::string& text);

}  // namespace platform::ui

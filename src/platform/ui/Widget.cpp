// The retained interface widget tree: building it from scene files, layout, hit-testing,
// pointer handling and the named animation effects. Nothing here draws.
//
// ---- Scene-file format of a widget (also in docs/scene-format.md) ----------------------
//
//   { "name": "StartButton", "type": "button", "anchor": [0.5, 1], "pivot": [0.5, 1],
//     "pos": [0, -40], "size": [240, 72], "picture": "btn_green", "text": "Start",
//     "onClick": "Match.StartMatch", "children": [ ... ] }
//
// Every key is optional. A key not listed below is an error that names the widget's path and
// the key (std::runtime_error), as is a value of the wrong kind, so typos are caught on load.
// Keys that do not apply to the widget's type are accepted and ignored.
//
//   name           string   ""        the widget's name (paths use it: "Menu/StartButton")
//   type           string   "panel"   panel | text | image | button | slider | input | list |
//                                     grid | joystick
//   comment        any                ignored (notes for people editing the file)
//   shown          bool     true
//   anchor         [x,y] or preset    sets both anchor corners; presets: "center", "top",
//                                     "bottom", "left", "right", "top-left", "top-right",
//                                     "bottom-left", "bottom-right", "stretch" (fills parent)
//   anchorMin, anchorMax  [x,y]       the two anchor corners, 0..1 of the parent (y down);
//                                     not together with "anchor"
//   pivot          [x,y]    [0.5,0.5] the point of the widget (0..1 of itself) placed at the
//                                     anchor point plus "pos"
//   pos            [x,y]    [0,0]     offset from the anchor point, layout units, y down
//   size           [w,h]    see below on a non-stretched axis the size; on a stretched axis
//                                     (anchorMin != anchorMax) it is ADDED to the anchor span
//                                     (0 = exactly the span, -40 = 20 inset each side)
//   color          "#RRGGBB" or "#RRGGBBAA"  fill of panels/images/buttons, colour of texts
//   picture        string             picture name ("" = plain fill)
//   fill           number 0..1  1     images shown from the left (bars)
//   radius         number   0         corner radius
//   outline        colour   none
//   opacity        number 0..1  1
//   blocks         bool     false     panels/images that take presses (windows, backdrops)
//   text           string             may hold <color=#RRGGBB>..</color> tags
//   fontSize       number   24
//   bold           bool     false
//   align          "left" | "center" ("centre") | "right"   "center"
//   interactable   bool     true      buttons, sliders, input fields
//   onClick        string             operation binding "Type.Operation" or "Operation"
//   owner          string             path of the object whose operations this widget's and its
//                                     children's bindings reach first ("PlayerPawn2")
//   value, min, max  numbers 0, 0, 1  sliders (value clamped into [min, max]; min <= max)
//   wholeNumbers   bool     false     sliders snap to whole numbers
//   onValueChanged string             operation binding called with the new value
//   placeholder    string             input fields: shown while the text is empty
//   cell           [w,h]    [100,100] lists: row height is h (rows are as wide as the list);
//                                     grids: each cell is w x h
//   spacing        number   8         gap between rows (and grid columns)
//   columns        int      lists 1, grids 0   grids: cells per row; 0 = as many as fit
//   scroll         number   0         lists/grids: layout units scrolled
//   children       array of widgets   drawn after (over) their parent, in order
//
// Default size: texts and panels with neither a size nor any anchor key stretch over their
// parent (anchors 0..1, size 0). Otherwise [100,40] ([100,100] for images and joysticks), with
// 0 on every stretched axis. Texts default to white, centred, 24 units.
//
// Layout (Canvas::Layout): the root fills 0,0..540,960. For a child inside parent rect P, per
// axis: a0 = P.x + anchorMin*P.w, a1 = P.x + anchorMax*P.w, width = (a1 - a0) + size,
// pivot point = a0 + (a1 - a0) * pivot + pos, x = pivot point - pivot * width.
// Lists and grids ignore their children's anchors and size: each shown child takes the next
// cell (list: full width x cell.h; grid: cell.w x cell.h, `columns` per row), rows spaced by
// `spacing`, all shifted up by `scroll` (clamped to the content); the child's "pos" still
// moves it (so effects can shake list items). Hidden children take no cell.
// -----------------------------------------------------------------------------------------------

#include "platform/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/Audio.h"

namespace platform::ui {

namespace {

constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------- colours

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Strict parse of "#RRGGBB" / "#RRGGBBAA".
bool TryParseHex(const std::string& hex, Color& out) {
    if ((hex.size() != 7 && hex.size() != 9) || hex[0] != '#') return false;
    uint8_t bytes[4] = {255, 255, 255, 255};
    for (size_t i = 1, k = 0; i < hex.size(); i += 2, ++k) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[k] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = Color{bytes[0], bytes[1], bytes[2], bytes[3]};
    return true;
}

// ---------------------------------------------------------------- widget kinds

bool IsList(const Widget& w) { return w.type == WidgetType::ScrollList || w.type == WidgetType::Grid; }

bool TakesPointer(const Widget& w) {
    switch (w.type) {
        case WidgetType::Button:
        case WidgetType::Slider:
        case WidgetType::InputField:
        case WidgetType::Joystick:
        case WidgetType::ScrollList:
        case WidgetType::Grid: return true;
        default: return w.blocksPointer;
    }
}

// ---------------------------------------------------------------- JSON reading

struct Ctx {
    std::string path;     // for error messages
    std::string pointer;  // JSON pointer from the description's root, for the file it came from
    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        throw WidgetError("ui widget '" + path + "': key '" + key + "': " + what, pointer);
    }
};

float ReadFloat(const nlohmann::json& j, const char* key, const Ctx& ctx) {
    const auto& v = j.at(key);
    if (!v.is_number()) ctx.Fail(key, "expected a number, got " + v.dump());
    float f = v.get<float>();
    if (!std::isfinite(f)) ctx.Fail(key, "expected a finite number");
    return f;
}
bool ReadBool(const nlohmann::json& j, const char* key, const Ctx& ctx) {
    const auto& v = j.at(key);
    if (!v.is_boolean()) ctx.Fail(key, "expected true or false, got " + v.dump());
    return v.get<bool>();
}
std::string ReadString(const nlohmann::json& j, const char* key, const Ctx& ctx) {
    const auto& v = j.at(key);
    if (!v.is_string()) ctx.Fail(key, "expected a string, got " + v.dump());
    return v.get<std::string>();
}
Vec2 ReadVec2(const nlohmann::json& v, const char* key, const Ctx& ctx) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        ctx.Fail(key, "expected [x, y], got " + v.dump());
    Vec2 r{v[0].get<float>(), v[1].get<float>()};
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) ctx.Fail(key, "expected finite numbers");
    return r;
}
Color ReadColor(const nlohmann::json& j, const char* key, const Ctx& ctx) {
    std::string s = ReadString(j, key, ctx);
    Color c;
    if (!TryParseHex(s, c)) ctx.Fail(key, "expected \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
    return c;
}

WidgetType ParseType(const std::string& s, const Ctx& ctx) {
    static const std::pair<const char*, WidgetType> kTypes[] = {
        {"panel", WidgetType::Panel},        {"text", WidgetType::Text},
        {"image", WidgetType::Image},        {"button", WidgetType::Button},
        {"slider", WidgetType::Slider},      {"input", WidgetType::InputField},
        {"list", WidgetType::ScrollList},    {"grid", WidgetType::Grid},
        {"joystick", WidgetType::Joystick},
    };
    for (const auto& [n, t] : kTypes)
        if (s == n) return t;
    ctx.Fail("type", "unknown widget type \"" + s +
                         "\" (panel, text, image, button, slider, input, list, grid, joystick)");
}

bool AnchorPreset(const std::string& s, Vec2& mn, Vec2& mx) {
    static const std::pair<const char*, Vec2> kPoints[] = {
        {"center", {0.5f, 0.5f}}, {"centre", {0.5f, 0.5f}}, {"top", {0.5f, 0}},
        {"bottom", {0.5f, 1}},    {"left", {0, 0.5f}},      {"right", {1, 0.5f}},
        {"top-left", {0, 0}},     {"top-right", {1, 0}},    {"bottom-left", {0, 1}},
        {"bottom-right", {1, 1}},
    };
    if (s == "stretch") {
        mn = {0, 0};
        mx = {1, 1};
        return true;
    }
    for (const auto& [n, v] : kPoints)
        if (s == n) {
            mn = mx = v;
            return true;
        }
    return false;
}

const std::set<std::string>& KnownKeys() {
    static const std::set<std::string> keys = {
        "name", "type", "comment", "shown", "anchor", "anchorMin", "anchorMax", "pivot", "pos",
        "size", "color", "picture", "fill", "radius", "outline", "opacity", "blocks", "text",
        "fontSize", "bold", "align", "interactable", "onClick", "value", "min", "max",
        "wholeNumbers", "onValueChanged", "placeholder", "cell", "spacing", "columns", "scroll",
        "owner", "children"};
    return keys;
}

std::unique_ptr<Widget> BuildFromJson(const nlohmann::json& j, const std::string& parentPath, size_t index,
                                      const std::string& pointer) {
    Ctx ctx;
    ctx.pointer = pointer;
    std::string label = "#" + std::to_string(index);
    if (j.is_object() && j.contains("name") && j["name"].is_string()) label = j["name"].get<std::string>();
    ctx.path = parentPath.empty() ? label : parentPath + "/" + label;
    if (!j.is_object()) throw WidgetError("ui widget '" + ctx.path + "': expected a JSON object, got " + j.dump(), pointer);

    for (const auto& item : j.items())
        if (!KnownKeys().count(item.key())) ctx.Fail(item.key(), "unknown key");

    auto w = std::make_unique<Widget>();
    if (j.contains("name")) w->name = ReadString(j, "name", ctx);
    if (j.contains("type")) w->type = ParseType(ReadString(j, "type", ctx), ctx);
    if (j.contains("shown")) w->shown = ReadBool(j, "shown", ctx);

    // ---- layout
    bool anyAnchor = j.contains("anchor") || j.contains("anchorMin") || j.contains("anchorMax");
    if (j.contains("anchor")) {
        if (j.contains("anchorMin") || j.contains("anchorMax"))
            ctx.Fail("anchor", "give either \"anchor\" or \"anchorMin\"/\"anchorMax\", not both");
        const auto& a = j["anchor"];
        if (a.is_string()) {
            if (!AnchorPreset(a.get<std::string>(), w->anchorMin, w->anchorMax))
                ctx.Fail("anchor", "unknown preset \"" + a.get<std::string>() + "\"");
        } else {
            w->anchorMin = w->anchorMax = ReadVec2(a, "anchor", ctx);
        }
    }
    if (j.contains("anchorMin")) w->anchorMin = ReadVec2(j["anchorMin"], "anchorMin", ctx);
    if (j.contains("anchorMax")) w->anchorMax = ReadVec2(j["anchorMax"], "anchorMax", ctx);
    if (j.contains("pivot")) w->pivot = ReadVec2(j["pivot"], "pivot", ctx);
    if (j.contains("pos")) w->offset = ReadVec2(j["pos"], "pos", ctx);
    if (j.contains("size")) {
        w->size = ReadVec2(j["size"], "size", ctx);
    } else if (!anyAnchor && (w->type == WidgetType::Text || w->type == WidgetType::Panel)) {
        w->anchorMin = {0, 0};
        w->anchorMax = {1, 1};
        w->size = {0, 0};
    } else {
        bool square = w->type == WidgetType::Image || w->type == WidgetType::Joystick;
        w->size = square ? Vec2{100, 100} : Vec2{100, 40};
        if (w->anchorMin.x != w->anchorMax.x) w->size.x = 0;
        if (w->anchorMin.y != w->anchorMax.y) w->size.y = 0;
    }

    // ---- look
    if (j.contains("color")) w->color = ReadColor(j, "color", ctx);
    if (j.contains("picture")) w->picture = ReadString(j, "picture", ctx);
    if (j.contains("fill")) w->fill = std::clamp(ReadFloat(j, "fill", ctx), 0.f, 1.f);
    if (j.contains("radius")) w->cornerRadius = std::max(0.f, ReadFloat(j, "radius", ctx));
    if (j.contains("outline")) w->outline = ReadColor(j, "outline", ctx);
    if (j.contains("opacity")) w->opacity = std::clamp(ReadFloat(j, "opacity", ctx), 0.f, 1.f);
    if (j.contains("blocks")) w->blocksPointer = ReadBool(j, "blocks", ctx);

    // ---- text
    if (j.contains("text")) w->text = ReadString(j, "text", ctx);
    if (j.contains("fontSize")) {
        w->fontSize = ReadFloat(j, "fontSize", ctx);
        if (w->fontSize <= 0) ctx.Fail("fontSize", "must be > 0");
    }
    if (j.contains("bold")) w->bold = ReadBool(j, "bold", ctx);
    if (j.contains("align")) {
        std::string a = ReadString(j, "align", ctx);
        if (a == "left") w->align = -1;
        else if (a == "center" || a == "centre") w->align = 0;
        else if (a == "right") w->align = 1;
        else ctx.Fail("align", "expected \"left\", \"center\" or \"right\", got \"" + a + "\"");
    }

    // ---- buttons, sliders, inputs
    if (j.contains("interactable")) w->interactable = ReadBool(j, "interactable", ctx);
    if (j.contains("onClick")) w->onClick = ReadString(j, "onClick", ctx);
    if (j.contains("owner")) {
        w->ownerPath = ReadString(j, "owner", ctx);
        if (w->ownerPath.empty()) ctx.Fail("owner", "expected the path of an object");
    }
    if (j.contains("min")) w->minValue = ReadFloat(j, "min", ctx);
    if (j.contains("max")) w->maxValue = ReadFloat(j, "max", ctx);
    if (w->minValue > w->maxValue) ctx.Fail("min", "min is greater than max");
    if (j.contains("wholeNumbers")) w->wholeNumbers = ReadBool(j, "wholeNumbers", ctx);
    float v = j.contains("value") ? ReadFloat(j, "value", ctx) : w->minValue;
    if (w->wholeNumbers) v = std::round(v);
    w->value = std::clamp(v, w->minValue, w->maxValue);
    if (j.contains("onValueChanged")) w->onValueChanged = ReadString(j, "onValueChanged", ctx);
    if (j.contains("placeholder")) w->placeholder = ReadString(j, "placeholder", ctx);

    // ---- lists and grids
    if (j.contains("cell")) {
        w->cellSize = ReadVec2(j["cell"], "cell", ctx);
        if (w->cellSize.x < 0 || w->cellSize.y <= 0) ctx.Fail("cell", "expected [w >= 0, h > 0]");
    }
    if (j.contains("spacing")) w->spacing = ReadFloat(j, "spacing", ctx);
    w->columns = w->type == WidgetType::Grid ? 0 : 1;
    if (j.contains("columns")) {
        const auto& c = j["columns"];
        if (!c.is_number_integer() || c.get<int64_t>() < 0 || c.get<int64_t>() > 10000)
            ctx.Fail("columns", "expected a whole number >= 0, got " + c.dump());
        w->columns = c.get<int>();
    }
    if (j.contains("scroll")) w->scroll = std::max(0.f, ReadFloat(j, "scroll", ctx));

    // ---- children
    if (j.contains("children")) {
        const auto& cs = j["children"];
        if (!cs.is_array()) ctx.Fail("children", "expected an array of widgets");
        for (size_t i = 0; i < cs.size(); ++i)
            w->AddChild(BuildFromJson(cs[i], ctx.path, i, pointer + "/children/" + std::to_string(i)));
    }
    return w;
}

// ---------------------------------------------------------------- layout

int ColumnsOf(const Widget& list) {
    if (list.type != WidgetType::Grid) return 1;
    if (list.columns > 0) return list.columns;
    float cw = std::max(1.f, list.cellSize.x);
    int fit = static_cast<int>(std::floor((list.rect.w + list.spacing) / (cw + list.spacing)));
    return std::max(1, fit);
}

size_t ShownChildren(const Widget& w) {
    size_t n = 0;
    for (const auto& c : w.children) n += c->shown ? 1 : 0;
    return n;
}

float ContentHeight(const Widget& list) {
    size_t n = ShownChildren(list);
    if (n == 0) return 0;
    size_t cols = static_cast<size_t>(ColumnsOf(list));
    size_t rows = (n + cols - 1) / cols;
    return static_cast<float>(rows) * list.cellSize.y + static_cast<float>(rows - 1) * list.spacing;
}

void LayoutChildren(Widget& w);

void LayoutIn(Widget& w, const Rect& p) {
    auto axis = [](float start, float length, float aMin, float aMax, float piv, float off, float sz,
                   float& outPos, float& outLen) {
        float a0 = start + aMin * length, a1 = start + aMax * length;
        outLen = std::max(0.f, (a1 - a0) + sz);
        float pivotPoint = a0 + (a1 - a0) * piv + off;
        outPos = pivotPoint - piv * outLen;
    };
    axis(p.x, p.w, w.anchorMin.x, w.anchorMax.x, w.pivot.x, w.offset.x, w.size.x, w.rect.x, w.rect.w);
    axis(p.y, p.h, w.anchorMin.y, w.anchorMax.y, w.pivot.y, w.offset.y, w.size.y, w.rect.y, w.rect.h);
    LayoutChildren(w);
}

void LayoutCell(Widget& child, const Rect& cell) {
    child.rect = {cell.x + child.offset.x, cell.y + child.offset.y, cell.w, cell.h};
    LayoutChildren(child);
}

void LayoutChildren(Widget& w) {
    if (!IsList(w)) {
        for (auto& c : w.children) LayoutIn(*c, w.rect);
        return;
    }
    if (!std::isfinite(w.scroll)) w.scroll = 0;
    w.scroll = std::clamp(w.scroll, 0.f, Canvas::MaxScroll(w));
    const int cols = ColumnsOf(w);
    const bool grid = w.type == WidgetType::Grid;
    const float cellW = grid ? w.cellSize.x : w.rect.w;
    size_t slot = 0;
    for (auto& c : w.children) {
        size_t row = slot / static_cast<size_t>(cols), col = slot % static_cast<size_t>(cols);
        Rect cell{w.rect.x + static_cast<float>(col) * (cellW + w.spacing),
                  w.rect.y + static_cast<float>(row) * (w.cellSize.y + w.spacing) - w.scroll, cellW,
                  w.cellSize.y};
        LayoutCell(*c, cell);
        if (c->shown) ++slot;  // hidden children take no cell (laid at the next free one)
    }
}

// ---------------------------------------------------------------- hit-testing

Widget* Hit(Widget& w, Vec2 p, bool clipped) {
    if (!w.shown) return nullptr;
    bool childClipped = clipped || (IsList(w) && !w.rect.Contains(p));
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it)
        if (Widget* r = Hit(**it, p, childClipped)) return r;
    if (!clipped && TakesPointer(w) && w.rect.Contains(p)) return &w;
    return nullptr;
}

Widget* FindById(Widget& w, uint64_t id) {
    if (w.id == id) return &w;
    for (auto& c : w.children)
        if (Widget* r = FindById(*c, id)) return r;
    return nullptr;
}

void UnfocusAll(Widget& w, const Widget* except) {
    if (&w != except) w.focused = false;
    for (auto& c : w.children) UnfocusAll(*c, except);
}

Widget* ListAncestorOrSelf(Widget* w) {
    for (; w; w = w->parent)
        if (IsList(*w)) return w;
    return nullptr;
}

// ---------------------------------------------------------------- pointer state

/// The press in progress on one root (keyed by the root's id): widgets are remembered by id
/// and looked up again every frame, so a destroyed widget simply ends the press.
struct PressState {
    uint64_t widget = 0;    // pressed widget (or the list being scrolled), 0 = none
    Vec2 start, last;
    bool scrolling = false;  // the press turned into a list drag: no click on release
};

constexpr float kDragThreshold = 10.f;  // layout units moved before a press becomes a scroll

std::unordered_map<uint64_t, PressState>& Presses() {
    static auto* presses = new std::unordered_map<uint64_t, PressState>();  // never destroyed
    return *presses;
}

/// The value a slider takes for v: clamped into [min, max], rounded when whole numbers.
float ClampSnap(const Widget& s, float v) {
    float lo = std::min(s.minValue, s.maxValue), hi = std::max(s.minValue, s.maxValue);
    v = std::clamp(v, lo, hi);
    if (s.wholeNumbers) {
        v = std::round(v);
        if (v < lo) v = std::ceil(lo);
        if (v > hi) v = std::floor(hi);
        if (v < lo || v > hi) v = lo;  // no whole number in range
    }
    return v;
}

/// Sets a slider from the pointer's x; runs valueHandler (in SetValue) and then
/// invoke(onValueChanged) when the value changed. Nothing of the slider is touched after its
/// handler ran (it may destroy the slider).
void DriveSlider(Widget& s, Vec2 p, const Canvas::Invoke& invoke) {
    if (!s.interactable) return;
    float t = s.rect.w > 0 ? std::clamp((p.x - s.rect.x) / s.rect.w, 0.f, 1.f) : 0.f;
    float v = ClampSnap(s, s.minValue + t * (s.maxValue - s.minValue));
    if (v == s.value) return;
    std::string op = s.onValueChanged;
    // The slider itself may go in its handler: the binding is called from a stand-in that
    // keeps its owner.
    Widget from;
    from.owner = s.owner.get() ? s.owner : Handle<Object>(s.OwnerObject());
    s.SetValue(v);
    if (!op.empty() && invoke) invoke(from, op, v);
}

void JoystickFromPointer(Widget& j, Vec2 p) {
    float radius = std::min(j.rect.w, j.rect.h) / 2;
    if (radius <= 0) {
        j.stick = {};
        return;
    }
    Vec2 c = j.rect.Centre();
    Vec2 v{(p.x - c.x) / radius, -(p.y - c.y) / radius};
    float len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len > 1) v = v * (1 / len);
    j.stick = v;
}

void Scroll(Widget& list, float dy) {
    list.scroll = std::clamp(list.scroll - dy, 0.f, Canvas::MaxScroll(list));
    LayoutChildren(list);
}

// ---------------------------------------------------------------- animation

enum class Effect { Hide, Show, Shake, Drop, Rise, Flash, Pulse };

/// Splits "QuantDamageTake" / "HUDHide" / "town_message-hide" into lower-case words.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) words.push_back(cur);
        cur.clear();
    };
    auto isUp = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto isLow = [](char c) { return c >= 'a' && c <= 'z'; };
    auto isDig = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (!isUp(c) && !isLow(c) && !isDig(c)) {
            flush();
            continue;
        }
        if (!cur.empty()) {
            char prev = s[i - 1];
            bool boundary = (isUp(c) && (isLow(prev) || isDig(prev))) ||
                            (isUp(c) && isUp(prev) && i + 1 < s.size() && isLow(s[i + 1])) ||
                            (isDig(c) != isDig(prev));
            if (boundary) flush();
        }
        cur += isUp(c) ? static_cast<char>(c - 'A' + 'a') : c;
    }
    flush();
    return words;
}

Effect ClassifyWords(const std::string& state) {
    auto words = Words(state);
    auto has = [&](const char* w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    if (has("hide")) return Effect::Hide;
    if (has("show")) return Effect::Show;
    if (has("take")) return Effect::Shake;
    if (has("down")) return Effect::Drop;
    if (has("up") || has("rise")) return Effect::Rise;
    if (has("flash")) return Effect::Flash;
    return Effect::Pulse;
}

/// The effect of a state name; a running effect asks every frame, so the answers are kept
/// (state names are the game's own few, the bound only guards against made-up ones).
Effect Classify(const std::string& state) {
    static std::unordered_map<std::string, Effect> known;
    if (auto it = known.find(state); it != known.end()) return it->second;
    if (known.size() >= 256) known.clear();
    return known[state] = ClassifyWords(state);
}

float DurationOf(Effect e) {
    switch (e) {
        case Effect::Shake:
        case Effect::Drop: return 0.35f;
        case Effect::Rise: return 0.6f;
        default: return 0.3f;
    }
}

void RestoreBase(Widget& w) {
    w.offset = w.animBaseOffset;
    w.opacity = w.animBaseOpacity;
    w.scale = w.animBaseScale;
}

/// Sets the look of the running effect at its current time; ends it when its time is up.
void ApplyEffect(Widget& w) {
    const Effect e = Classify(w.animState);
    const float dur = w.animDuration > 0 ? w.animDuration : DurationOf(e);
    if (w.animTime >= dur) {
        RestoreBase(w);
        if (e == Effect::Hide) w.shown = false;
        w.animPlaying = false;
        return;
    }
    const float t = std::clamp(w.animTime / dur, 0.f, 1.f);
    RestoreBase(w);
    switch (e) {
        case Effect::Hide: w.opacity = w.animBaseOpacity * (1 - t); break;
        case Effect::Show: w.opacity = w.animBaseOpacity * t; break;
        case Effect::Shake: w.offset.x += 8.f * std::sin(2 * kPi * 4 * t) * (1 - t); break;
        case Effect::Drop: w.offset.y += 12.f * std::sin(kPi * t); break;
        case Effect::Rise:
            w.offset.y -= 40.f * t;
            w.opacity = w.animBaseOpacity * (1 - t);
            break;
        case Effect::Flash: w.opacity = w.animBaseOpacity * (1 - 0.65f * std::sin(kPi * t)); break;
        case Effect::Pulse: w.scale = w.animBaseScale * (1 + 0.15f * std::sin(kPi * t)); break;
    }
}

bool AnimateTree(Widget& w, float dt) {
    if (!w.animBelow) return false;
    bool any = false;
    if (w.animPlaying) {
        w.animTime += dt;
        ApplyEffect(w);
        any = true;
    }
    for (auto& c : w.children) any = AnimateTree(*c, dt) || any;
    w.animBelow = any;
    return any;
}

void CopyInto(const Widget& s, Widget& d) {
    d.name = s.name;
    d.type = s.type;
    d.shown = s.shown;
    d.anchorMin = s.anchorMin;
    d.anchorMax = s.anchorMax;
    d.pivot = s.pivot;
    d.offset = s.offset;
    d.size = s.size;
    d.rect = s.rect;
    d.color = s.color;
    d.picture = s.picture;
    d.fill = s.fill;
    d.cornerRadius = s.cornerRadius;
    d.outline = s.outline;
    d.opacity = s.opacity;
    d.scale = s.scale;
    d.blocksPointer = s.blocksPointer;
    d.text = s.text;
    d.fontSize = s.fontSize;
    d.bold = s.bold;
    d.align = s.align;
    d.interactable = s.interactable;
    d.pressed = false;
    d.onClick = s.onClick;
    d.owner = s.owner;
    d.ownerPath = s.ownerPath;
    d.clickHandler = s.clickHandler;
    d.value = s.value;
    d.minValue = s.minValue;
    d.maxValue = s.maxValue;
    d.wholeNumbers = s.wholeNumbers;
    d.onValueChanged = s.onValueChanged;
    d.valueHandler = s.valueHandler;
    d.placeholder = s.placeholder;
    d.focused = s.focused;
    d.scroll = s.scroll;
    d.cellSize = s.cellSize;
    d.spacing = s.spacing;
    d.columns = s.columns;
    d.stick = s.stick;
    d.animState = s.animState;
    d.animTime = s.animTime;
    d.animPlaying = s.animPlaying;
    d.animDuration = s.animDuration;
    d.animBaseOffset = s.animBaseOffset;
    d.animBaseOpacity = s.animBaseOpacity;
    d.animBaseScale = s.animBaseScale;
}

}  // namespace

// ================================================================ Color

Color Color::FromHex(const std::string& hex) {
    Color c;
    if (!TryParseHex(hex, c)) return Color{};
    return c;
}

std::string Color::ToHex() const {
    char buf[10];
    if (a == 255) std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
    else std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", r, g, b, a);
    return buf;
}

// ================================================================ Widget

uint64_t Widget::NextId() {
    static uint64_t last = 0;
    return ++last;
}

Widget::~Widget() {
    // A root going away ends the press kept for it.
    auto& presses = Presses();
    if (!presses.empty()) presses.erase(id);
    // The object this widget was made for no longer has it.
    if (owner.id() != 0)
        if (Object* o = ResolveObject(owner.id(), owner.generation(), true); o && o->widget() == this) o->SetWidget(nullptr);
}

Object* Widget::OwnerObject() const {
    for (const Widget* w = this; w; w = w->parent)
        if (Object* o = w->owner.get()) return o;
    return nullptr;
}

void Widget::SetValue(float v) {
    if (std::isnan(v)) return;
    v = ClampSnap(*this, v);
    if (v == value) return;
    value = v;
    if (valueHandler) {
        auto handler = valueHandler;  // the handler may destroy this widget
        handler(v);
    }
}

void Widget::Play(const std::string& state) {
    if (animPlaying) RestoreBase(*this);  // a replay starts from the original look
    animState = state;
    animTime = 0;
    animPlaying = false;
    if (state.empty()) return;  // Play("") just stops the running effect
    const Effect e = Classify(state);
    animDuration = DurationOf(e);
    animBaseOffset = offset;
    animBaseOpacity = opacity;
    animBaseScale = scale;
    if (e == Effect::Hide && !shown) return;  // already hidden: nothing to fade
    if (e == Effect::Show) {
        shown = true;
        if (animBaseOpacity <= 0) animBaseOpacity = 1;  // showing to stay invisible makes no sense
    }
    animPlaying = true;
    NoteAnimation();
    ApplyEffect(*this);
}

void Widget::NoteAnimation() {
    for (Widget* w = this; w; w = w->parent) w->animBelow = true;
}

Widget& Widget::AddChild(std::unique_ptr<Widget> child) {
    if (!child) throw std::invalid_argument("Widget::AddChild: null child");
    child->parent = this;
    children.push_back(std::move(child));
    NoteAnimation();  // the new subtree may hold running effects
    return *children.back();
}

void Widget::RemoveChild(Widget& child) {
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == children.end()) return;
    std::unique_ptr<Widget> doomed = std::move(*it);
    children.erase(it);
    // destroyed here, after it left the vector
}

void Widget::ClearChildren() {
    auto doomed = std::move(children);
    children.clear();
}

const Widget* Widget::Find(const std::string& path) const {
    if (path.empty()) return nullptr;
    if (path.find('/') == std::string::npos) {
        for (const auto& c : children) {
            if (c->name == path) return c.get();
            if (const Widget* r = c->Find(path)) return r;
        }
        return nullptr;
    }
    const Widget* cur = this;
    size_t start = 0;
    while (cur) {
        size_t slash = path.find('/', start);
        std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg.empty()) return nullptr;
        const Widget* next = nullptr;
        for (const auto& c : cur->children)
            if (c->name == seg) {
                next = c.get();
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return cur;
}

Widget* Widget::Find(const std::string& path) {
    return const_cast<Widget*>(static_cast<const Widget*>(this)->Find(path));
}

bool Widget::VisibleInTree() const {
    for (const Widget* w = this; w; w = w->parent)
        if (!w->shown) return false;
    return true;
}

std::string Widget::Path() const {
    std::string p = name;
    for (const Widget* w = parent; w; w = w->parent) p = w->name + "/" + p;
    return p;
}

std::unique_ptr<Widget> Widget::FromJson(const nlohmann::json& desc) { return BuildFromJson(desc, "", 0, ""); }

std::unique_ptr<Widget> Widget::Clone() const {
    auto c = std::make_unique<Widget>();
    CopyInto(*this, *c);
    for (const auto& ch : children) c->AddChild(ch->Clone());
    return c;
}

std::string Widget::PlainText() const {
    std::string out;
    for (const auto& run : ParseColorTags(text)) out += run.text;
    return out;
}

// ================================================================ colour tags

std::vector<TextRun> ParseColorTags(const std::string& text) {
    std::vector<TextRun> runs;
    std::vector<Color> stack;
    std::string cur;
    auto flush = [&] {
        if (cur.empty()) return;
        bool has = !stack.empty();
        Color c = has ? stack.back() : Color{};
        if (!runs.empty() && runs.back().hasColor == has && (!has || runs.back().color == c)) {
            runs.back().text += cur;
        } else {
            runs.push_back({cur, has, c});
        }
        cur.clear();
    };
    static const std::string kOpen = "<color=", kClose = "</color>";
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            if (text.compare(i, kClose.size(), kClose) == 0 && !stack.empty()) {
                flush();
                stack.pop_back();
                i += kClose.size();
                continue;
            }
            if (text.compare(i, kOpen.size(), kOpen) == 0) {
                size_t end = text.find('>', i + kOpen.size());
                if (end != std::string::npos && end - (i + kOpen.size()) <= 11) {
                    std::string val = text.substr(i + kOpen.size(), end - (i + kOpen.size()));
                    if (val.size() >= 2 && val.front() == '"' && val.back() == '"') val = val.substr(1, val.size() - 2);
                    Color c;
                    if (TryParseHex(val, c)) {
                        flush();
                        stack.push_back(c);
                        i = end + 1;
                        continue;
                    }
                }
            }
        }
        cur += text[i++];  // plain text, including malformed or stray tags
    }
    flush();
    return runs;
}

// ================================================================ Canvas

void Canvas::Layout(Widget& root) {
    if (!root.parent) {
        root.rect = {0, 0, kWidth, kHeight};
        LayoutChildren(root);
        return;
    }
    // A subtree: re-lay it inside its parent's (already laid-out) rectangle.
    Widget& par = *root.parent;
    if (!IsList(par)) {
        LayoutIn(root, par.rect);
        return;
    }
    LayoutChildren(par);
}

float Canvas::MaxScroll(const Widget& list) {
    if (!IsList(list)) return 0;
    return std::max(0.f, ContentHeight(list) - list.rect.h);
}

Widget* Canvas::HitTest(Widget& root, Vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
    return Hit(root, p, false);
}

bool Canvas::IsPointerOverUi(Widget& root, Vec2 p) { return HitTest(root, p) != nullptr; }

void Canvas::Animate(Widget& root, float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    AnimateTree(root, dt);
}

void Canvas::HandlePointer(Widget& root, bool down, bool held, bool up, Vec2 p,
                           const std::function<void(const std::string&, float)>& invoke) {
    HandlePointer(root, down, held, up, p, Invoke([&invoke](const Widget&, const std::string& binding, float arg) {
                      if (invoke) invoke(binding, arg);
                  }));
}

void Canvas::HandlePointer(Widget& root, bool down, bool held, bool up, Vec2 p, const Invoke& invoke) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    auto& presses = Presses();
    const uint64_t rootId = root.id;

    auto release = [&](PressState& st) {
        if (Widget* w = st.widget ? FindById(root, st.widget) : nullptr) {
            w->pressed = false;
            if (w->type == WidgetType::Joystick) w->stick = {};
        }
        st = PressState{};
    };

    if (down) {
        auto it = presses.find(rootId);
        if (it != presses.end()) release(it->second);
        Widget* hit = HitTest(root, p);
        UnfocusAll(root, nullptr);
        PressState st;
        st.start = st.last = p;
        if (hit) {
            st.widget = hit->id;
            hit->pressed = true;
            if (hit->type == WidgetType::InputField && hit->interactable) hit->focused = true;
        }
        presses[rootId] = st;
        if (hit && hit->type == WidgetType::Joystick) JoystickFromPointer(*hit, p);
        if (hit && hit->type == WidgetType::Slider) {
            DriveSlider(*hit, p, invoke);
            // A handler that destroyed the root also dropped its press (see ~Widget): stop here.
            if (!presses.count(rootId)) return;
        }
    }

    if (held || up) {
        auto it = presses.find(rootId);
        if (it != presses.end() && it->second.widget) {
            PressState& st = it->second;
            Widget* w = FindById(root, st.widget);
            if (!w) {
                st = PressState{};  // the pressed widget is gone: the press ends quietly
            } else if (!w->VisibleInTree()) {
                release(st);
            } else {
                // A press on a list (or on something inside one other than a slider/joystick)
                // becomes a scroll once it has moved far enough.
                if (!st.scrolling && w->type != WidgetType::Slider && w->type != WidgetType::Joystick &&
                    std::abs(p.y - st.start.y) > kDragThreshold) {
                    if (Widget* list = ListAncestorOrSelf(w)) {
                        w->pressed = false;
                        st.scrolling = true;
                        st.widget = list->id;
                        w = list;
                        Scroll(*list, p.y - st.start.y);
                        st.last = p;
                    }
                }
                if (st.scrolling) {
                    if (p.y != st.last.y) Scroll(*w, p.y - st.last.y);
                } else if (w->type == WidgetType::Joystick) {
                    JoystickFromPointer(*w, p);
                } else if (w->type == WidgetType::Slider) {
                    DriveSlider(*w, p, invoke);
                }
                // The handlers above may have changed the tree, or destroyed the root (which
                // drops its press): then touch nothing more.
                it = presses.find(rootId);
                if (it == presses.end()) return;
                it->second.last = p;
            }
        }
    }

    if (up) {
        auto it = presses.find(rootId);
        if (it == presses.end()) return;
        PressState st = it->second;
        release(it->second);
        presses.erase(rootId);
        if (!st.widget || st.scrolling) return;
        Widget* w = FindById(root, st.widget);
        if (!w || w->type != WidgetType::Button || !w->interactable || !w->VisibleInTree()) return;
        if (HitTest(root, p) != w) return;
        // Copy the bindings: the handler may destroy the button, the tree or the canvas' owner.
        auto handler = w->clickHandler;
        std::string op = w->onClick;
        Widget from;  // stands in for the button, which the handler may destroy
        from.owner = Handle<Object>(w->OwnerObject());
        PlaySound("button");
        if (handler) handler();
        if (!op.empty() && invoke) invoke(from, op, 0);
    }
}

}  // namespace platform::ui

#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
//
// Widget binding: a component declares once, in one table, the widgets it uses; the scene reads
// the table twice, when it configures the component (the entry's "widgets" may give each field
// another path) and when it wakes it (the fields are filled before Awake runs).
//
//     class Chest : public platform::Component {
//     public:
//         Widget* Title = nullptr;
//         std::array<Widget*, 4> Slots{};   // a list: entry k is Slots[k]
//         Widget* Glow = nullptr;
//         const platform::ui::WidgetTable* widgetTable() const override;
//     };
//
//     const platform::ui::WidgetTable* Chest::widgetTable() const {
//         static const auto table = platform::ui::WidgetTable::Of<Chest>({
//             {"Title", &Chest::Title},                          // the widget named "Title"
//             {"Slots", &Chest::Slots},                          // paths from the scene file
//             {"Glow", &Chest::Glow, platform::ui::kOptional},   // may be left out
//         });
//         return &table;
//     }
//
// Scene file, beside the component's other keys:
//
//     "widgets": {"Title": "ChestWindow/Title",
//                 "Slots": ["", "Slot1", "Slot2", "Slot3"],          // "" leaves an entry empty
//                 "Glow": {"pattern": "Glow#", "from": 1, "to": 1}}  // '#' is the index
//
// A single field the file does not map is looked up by its own name; a list needs a mapping.
// A path is looked up first below the widget of the component's own object (a card made from a
// template finds its own "Title"), then from the canvas. A field that finds no widget is a
// problem of the scene (see Scene::Report): logged with the file and the path in play, an error
// in tests and in the validator — unless the table marks it optional. A mapped name that is not
// in the table is an error of the configuration, like any unknown key.
//
// The setters below do nothing for a null widget, so code runs the same when an optional widget
// is left out.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/Widget.h"

namespace platform {
class Component;
class Config;
class Scene;
}  // namespace platform

namespace platform::ui {

// ---- null-safe widget setters: a widget a scene leaves out is simply not touched
void Show(Widget* w, bool shown);
void SetText(Widget* w, const std::string& text);
void SetTextColor(Widget* w, const std::string& text, Color color);
void SetPicture(Widget* w, const std::string& picture);
void Play(Widget* w, const std::string& state);
/// A bar of the interface (a slider, or an image filled from the left by value / max).
void SetBarRange(Widget* w, float max, float value);
/// Sets a bar's value within its range.
void SetBarValue(Widget* w, float value);
/// A slot without contents looks empty: its picture gives way to the "Empty" label of the same
/// tile or card, when there is one. With `empty` false the picture is back.
void ShowEmptySlot(Widget* picture, bool empty);

/// Reads "#RRGGBB(AA)" colours from a configuration list (an error names a malformed one).
std::vector<Color> ReadColors(const Config& config, const std::string& key);
/// Entry i of a configured colour list; white when the scene gives fewer.
Color ColorAt(const std::vector<Color>& colors, size_t i);

enum WidgetFlags : uint8_t { kRequired = 0, kOptional = 1 };

/// One widget field of a component type T: a `Widget*` member or a `std::array<Widget*, N>`.
template <class T>
struct WidgetField {
    std::string name;
    size_t count = 0;  ///< 0 for a single widget, N for a list
    uint8_t flags = kRequired;
    std::function<Widget*&(T&, size_t)> at;

    WidgetField(std::string n, Widget* T::*member, uint8_t f = kRequired)
        : name(std::move(n)), flags(f), at([member](T& t, size_t) -> Widget*& { return t.*member; }) {}
    template <size_t N>
    WidgetField(std::string n, std::array<Widget*, N> T::*member, uint8_t f = kRequired)
        : name(std::move(n)), count(N), flags(f),
          at([member](T& t, size_t i) -> Widget*& { return (t.*member)[i]; }) {}
};

/// The widget fields of one component type.
class WidgetTable {
public:
    struct Field {
        std::string name;
        size_t count = 0;
        uint8_t flags = kRequired;
        std::function<Widget*&(Component&, size_t)> at;
    };

    template <class T>
    static WidgetTable Of(std::initializer_list<WidgetField<T>> fields) {
        WidgetTable t;
        for (const auto& f : fields)
            t.fields_.push_back({f.name, f.count, f.flags,
                                 [at = f.at](Component& c, size_t i) -> Widget*& { return at(static_cast<T&>(c), i); }});
        return t;
    }
    const std::vector<Field>& fields() const { return fields_; }
    /// The index of a field by name, or -1.
    int IndexOf(const std::string& name) const;

    /// Reads the entry's "widgets" into one list of paths per field (empty: not mapped).
    /// Throws (as a configuration fault of "widgets.NAME") for a name the table does not have or
    /// a value that is not a path, a list of paths or a pattern.
    std::vector<std::vector<std::string>> ReadPaths(const nlohmann::json& widgets) const;

    /// Fills the fields of `c` from `paths` (as ReadPaths gave them; empty: defaults) and
    /// reports every widget that is not found to the component's scene.
    void Bind(Component& c, const std::vector<std::vector<std::string>>& paths) const;

private:
    std::vector<Field> fields_;
};

}  // namespace platform::ui

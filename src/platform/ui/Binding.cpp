/*
 * Connects components to the widgets they use, and gives component code setters that accept a null
 * widget. ReadPaths checks a scene entry's "widgets" JSON against the table and returns path lists
 * in the same order as fields_, without touching the scene. Bind takes those lists, looks each
 * path up and writes the result into the component's fields. Malformed JSON throws in the first
 * step, while a widget that cannot be found is reported to the scene in the second.
 */
#include "platform/ui/Binding.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/Config.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace platform::ui {

using nlohmann::json;

void Show(Widget* w, bool shown) {
    if (w) w->shown = shown;
}
void SetText(Widget* w, const std::string& text) {
    if (w) w->text = text;
}
void SetTextColor(Widget* w, const std::string& text, Color color) {
    if (!w) return;
    w->text = text;
    w->color = color;
}
void SetPicture(Widget* w, const std::string& picture) {
    if (w) w->picture = picture;
}
void Play(Widget* w, const std::string& state) {
    if (w) w->Play(state);
}

void SetBarValue(Widget* w, float value) {
    if (!w) return;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. The value is written directly, so unlike Widget::SetValue this neither runs
    // valueHandler nor rounds for wholeNumbers.
    w->value = std::clamp(value, w->minValue, std::max(w->minValue, w->maxValue));
    const float span = w->maxValue - w->minValue;
    // In a range of 0 to 200, a value of 50 fills 0.25; an empty or reversed range shows an empty
    // bar instead of dividing by zero.
    w->fill = span > 0 ? (w->value - w->minValue) / span : 0.f;
}
void SetBarRange(Widget* w, float max, float value) {
    if (!w) return;
    w->minValue = 0;
    w->maxValue = std::max(0.f, max);
    // Runs last because it clamps against the range just stored.
    SetBarValue(w, value);
}

void ShowEmptySlot(Widget* picture, bool empty) {
    if (!picture) return;
    Show(picture, !empty);
    // The label is searched for through the parent's whole subtree, depth first, and the first
    // "Empty" found is used.
    if (picture->parent)
        if (Widget* label = picture->parent->Find("Empty")) Show(label, empty);
}

std::vector<Color> ReadColors(const Config& config, const std::string& key) {
    std::vector<Color> out;
    config.Read(key, out);
    return out;
}

Color ColorAt(const std::vector<Color>& colors, size_t i) { return i < colors.size() ? colors[i] : Color{}; }

int WidgetTable::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::vector<std::string>> WidgetTable::ReadPaths(const json& widgets) const {
    // A list left empty here tells Bind that the field was not mapped.
    std::vector<std::vector<std::string>> paths(fields_.size());
    if (widgets.is_null()) return paths;
    if (!widgets.is_object()) throw std::runtime_error("key 'widgets': expected {\"field\": \"path\", ...}");
    for (auto it = widgets.begin(); it != widgets.end(); ++it) {
        const std::string key = "widgets." + it.key();
        const int index = IndexOf(it.key());
        if (index < 0) throw std::runtime_error("key '" + key + "': unknown widget field");
        const Field& f = fields_[static_cast<size_t>(index)];
        const json& v = it.value();
        auto& out = paths[static_cast<size_t>(index)];
        if (v.is_string()) {
            if (f.count > 0) throw std::runtime_error("key '" + key + "': a list of " + std::to_string(f.count) +
                                                      " widgets needs a list of paths or a pattern");
            // An empty string still counts as a mapping: Bind then leaves the field null without a
            // report instead of trying the field's name.
            out.push_back(v.get<std::string>());
        } else if (v.is_array()) {
            if (f.count == 0) throw std::runtime_error("key '" + key + "': one widget needs one path");
            // Fewer paths than entries are accepted, and Bind leaves the rest null.
            if (v.size() > f.count)
                throw std::runtime_error("key '" + key + "': " + std::to_string(v.size()) + " paths for a list of " +
                                         std::to_string(f.count));
            for (const auto& p : v) {
                if (!p.is_string()) throw std::runtime_error("key '" + key + "': expected paths, got " + p.dump());
                out.push_back(p.get<std::string>());
            }
        } else if (v.is_object()) {
            if (f.count == 0) throw std::runtime_error("key '" + key + "': one widget needs one path");
            for (auto k = v.begin(); k != v.end(); ++k)
                if (k.key() != "pattern" && k.key() != "from" && k.key() != "to")
                    throw std::runtime_error("key '" + key + "." + k.key() + "': unknown (pattern, from, to)");
            const auto pattern = v.find("pattern");
            const auto from = v.find("from");
            const auto to = v.find("to");
            // Requiring '#' here also guarantees that the replace below finds a position.
            if (pattern == v.end() || !pattern->is_string() || pattern->get<std::string>().find('#') == std::string::npos)
                throw std::runtime_error("key '" + key + ".pattern': expected a path with '#' for the index");
            if ((from != v.end() && !from->is_number_integer()) || to == v.end() || !to->is_number_integer())
                throw std::runtime_error("key '" + key + "': \"from\" and \"to\" must be whole numbers");
            const int first = from == v.end() ? 1 : from->get<int>(), last = to->get<int>();
            // Both ends are inclusive and are zero-based list indexes, so "to" may be at most
            // count - 1.
            if (first < 0 || last < first || static_cast<size_t>(last) >= f.count)
                throw std::runtime_error("key '" + key + "': entries " + std::to_string(first) + " to " +
                                         std::to_string(last) + " do not fit a list of " + std::to_string(f.count));
            // Entries before "from" stay empty. For a list of 4, pattern "Slot#" with "to" 3 gives
            // "", "Slot1", "Slot2", "Slot3".
            out.assign(static_cast<size_t>(last) + 1, "");
            for (int k = first; k <= last; ++k) {
                std::string p = pattern->get<std::string>();
                p.replace(p.find('#'), 1, std::to_string(k));
                out[static_cast<size_t>(k)] = p;
            }
        } else {
            throw std::runtime_error("key '" + key + "': expected a path, a list of paths or a pattern, got " + v.dump());
        }
    }
    return paths;
}

void WidgetTable::Bind(Component& c, const std::vector<std::vector<std::string>>& paths) const {
    Scene& scene = c.scene();
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        std::vector<std::string> list = i < paths.size() ? paths[i] : std::vector<std::string>{};
        const bool mapped = !list.empty();
        // The default name is added after mapped is computed, and only for single fields.
        if (!mapped && f.count == 0) list.push_back(f.name);
        const size_t n = f.count == 0 ? 1 : f.count;
        for (size_t k = 0; k < n; ++k) {
            // A reference to the component's own member, cleared first so that binding again
            // leaves no old pointer behind. The accessor casts to the table's type without a
            // check, so c must be of that type.
            Widget*& slot = f.at(c, k);
            slot = nullptr;
            if (k >= list.size() || list[k].empty()) continue;
            slot = scene.FindWidgetFor(c.object(), list[k]);
            if (!slot && !(f.flags & kOptional))
                scene.Report(c, "widgets." + f.name + (f.count ? "[" + std::to_string(k) + "]" : "") + ": no widget \"" +
                                    list[k] + "\"");
        }
        // The loop skipped every entry of an unmapped list, so it gets one report here.
        if (!mapped && f.count > 0 && !(f.flags & kOptional))
            scene.Report(c, "widgets." + f.name + ": the scene file gives no paths for this list");
    }
}

}  // namespace platform::ui

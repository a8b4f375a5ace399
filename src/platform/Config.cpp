/*
 * Turns the values of one JSON entry into typed C++ values, stopping with an exception that names
 * the key when a value has the wrong kind. Lookups go through Find, which notes the key in read_,
 * and Unread later compares that set with the entry to give the keys nobody asked for. The typed
 * readers leave the caller's value alone when the key is absent. ReadEach gives each element of a
 * list or object a Config of its own and checks it for unread keys as soon as the callback
 * returns.
 */
#include "platform/Config.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace platform {

using nlohmann::json;

namespace {
// Static, because Json hands out a reference that has to stay valid after the call.
const json& NullJson() {
    static const json n;
    return n;
}

// Keeps messages short: a dump of 61 bytes or more becomes its first 57 plus three dots, 60 in
// all.
std::string Shown(const json& v) {
    std::string s = v.dump();
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

// A number written as 3.0 is stored as floating point and refused, even though it has no fraction.
bool IsWhole(const json& v) {
    if (v.is_number_integer()) {
        // Unsigned values are compared as unsigned first: one above the int64_t range would
        // otherwise wrap, perhaps into the accepted range. 2147483647 passes, 2147483648 does not.
        if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
        const int64_t x = v.get<int64_t>();
        return x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max();
    }
    return false;
}
}  // namespace

// Keeps a reference and no copy, so the JSON entry must outlive this reader.
Config::Config(const json& entry) : entry_(entry) {}

// An entry that is not an object behaves like an empty one. The pointer returned points into the
// entry itself.
const json* Config::Find(const std::string& key) const {
    if (!entry_.is_object()) return nullptr;
    auto it = entry_.find(key);
    if (it == entry_.end()) return nullptr;
    // Only keys that are present get noted; asking for an absent key leaves no trace.
    read_.insert(key);
    return &*it;
}

bool Config::Has(const std::string& key) const { return Find(key) != nullptr; }

void Config::Fail(const std::string& key, const std::string& what) const {
    throw std::runtime_error("key '" + key + "': " + what);
}

void Config::Read(const std::string& key, int& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!IsWhole(*v)) Fail(key, "expected a whole number, got " + Shown(*v));
    out = v->get<int>();
}

void Config::Read(const std::string& key, float& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_number()) Fail(key, "expected a number, got " + Shown(*v));
    out = v->get<float>();
    // A number can be finite as a double and still overflow a float: 1e39 becomes infinity here.
    // By this point out has already been overwritten.
    if (!std::isfinite(out)) Fail(key, "expected a finite number, got " + Shown(*v));
}

void Config::Read(const std::string& key, double& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_number()) Fail(key, "expected a number, got " + Shown(*v));
    out = v->get<double>();
}

void Config::Read(const std::string& key, bool& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_boolean()) Fail(key, "expected true or false, got " + Shown(*v));
    out = v->get<bool>();
}

void Config::Read(const std::string& key, std::string& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_string()) Fail(key, "expected a text, got " + Shown(*v));
    out = v->get<std::string>();
}

void Config::Read(const std::string& key, Vec2& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
        Fail(key, "expected [x, y], got " + Shown(*v));
    out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
}

void Config::Read(const std::string& key, std::vector<int>& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_array()) Fail(key, "expected a list of whole numbers, got " + Shown(*v));
    // Collected aside and moved over at the end, so a bad element leaves the caller's list whole:
    // [1, 2.5] throws at 2.5 with out unchanged. The other list readers and the map reader do the
    // same.
    std::vector<int> list;
    for (const json& e : *v) {
        if (!IsWhole(e)) Fail(key, "expected a list of whole numbers, got " + Shown(e) + " in it");
        list.push_back(e.get<int>());
    }
    out = std::move(list);
}

void Config::Read(const std::string& key, std::vector<float>& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_array()) Fail(key, "expected a list of numbers, got " + Shown(*v));
    std::vector<float> list;
    for (const json& e : *v) {
        if (!e.is_number()) Fail(key, "expected a list of numbers, got " + Shown(e) + " in it");
        list.push_back(e.get<float>());
    }
    out = std::move(list);
}

void Config::Read(const std::string& key, std::vector<std::string>& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_array()) Fail(key, "expected a list of texts, got " + Shown(*v));
    std::vector<std::string> list;
    for (const json& e : *v) {
        if (!e.is_string()) Fail(key, "expected a list of texts, got " + Shown(e) + " in it");
        list.push_back(e.get<std::string>());
    }
    out = std::move(list);
}

namespace {
// Leaves out untouched when it returns false. The lengths are '#' plus 6 or 8 hex digits, so
// "#12345G" fails at its last character.
bool ParseColor(const std::string& s, Color& out) {
    // Color::FromHex answers white for what it cannot read; a typo must not turn white.
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    // The cast matters: isxdigit is undefined for negative char values, which bytes of non-ASCII
    // text can be.
    for (size_t i = 1; ok && i < s.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
    if (ok) out = Color::FromHex(s);
    return ok;
}
}  // namespace

void Config::Read(const std::string& key, Color& out) const {
    const json* v = Find(key);
    if (!v) return;
    // The kind is tested first because get<std::string>() on another kind throws the JSON
    // library's own error, without the key's name.
    if (!v->is_string() || !ParseColor(v->get<std::string>(), out))
        Fail(key, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + Shown(*v));
}

void Config::Read(const std::string& key, std::vector<Color>& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_array()) Fail(key, "expected a list of colours, got " + Shown(*v));
    std::vector<Color> list;
    for (const json& e : *v) {
        Color c;
        if (!e.is_string() || !ParseColor(e.get<std::string>(), c))
            Fail(key, "expected colours \"#RRGGBB\" or \"#RRGGBBAA\", got " + Shown(e) + " in it");
        list.push_back(c);
    }
    out = std::move(list);
}

// The map read replaces the caller's whole map; defaults already in it are not merged.
void Config::Read(const std::string& key, std::map<std::string, std::string>& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_object()) Fail(key, "expected {\"name\": \"text\"}, got " + Shown(*v));
    std::map<std::string, std::string> named;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it->is_string()) Fail(key, "expected a text for \"" + it.key() + "\", got " + Shown(*it));
        named[it.key()] = it->get<std::string>();
    }
    out = std::move(named);
}

namespace {
// One entry of a list, read strictly; its faults become faults of the list's key.
void ReadEntry(const Config& outer, const std::string& key, const json& e, const std::function<void(const Config&)>& each) {
    if (!e.is_object()) outer.Fail(key, "expected entries {...}, got " + Shown(e) + " in it");
    // Nested lists build up a path, as in "key 'A': key 'B': unknown". Only runtime_error is
    // rewrapped; the JSON library's exceptions do not derive from it and pass through as they are.
    try {
        Config inner(e);
        each(inner);
        // Must follow the callback, whose reads fill the set. Fail throws, so only the first
        // unknown key is reported.
        for (const auto& k : inner.Unread()) inner.Fail(k, "unknown");
    } catch (const std::runtime_error& err) {
        outer.Fail(key, err.what());
    }
}
}  // namespace

// An empty list still returns true, with no callback made. The Config passed to each lives only
// for that call, so it must not be kept.
bool Config::ReadEach(const std::string& key, const std::function<void(const Config&)>& each) const {
    const json* v = Find(key);
    if (!v) return false;
    if (!v->is_array()) Fail(key, "expected a list [{...}, ...], got " + Shown(*v));
    for (const json& e : *v) ReadEntry(*this, key, e, each);
    return true;
}

bool Config::ReadEach(const std::string& key, const std::function<void(const std::string&, const Config&)>& each) const {
    const json* v = Find(key);
    if (!v) return false;
    if (!v->is_object()) Fail(key, "expected {\"name\": {...}, ...}, got " + Shown(*v));
    for (auto it = v->begin(); it != v->end(); ++it)
        ReadEntry(*this, key, *it, [&](const Config& inner) { each(it.key(), inner); });
    return true;
}

void Config::ReadTemplate(const std::string& key, std::string& out) const {
    Read(key, out);
    // Read does not tell whether the key was there, so that is asked again: a default left in out
    // is not recorded as a use.
    if (entry_.is_object() && entry_.contains(key)) templates_.push_back({key, out, false});
}

void Config::ReadWidgetTemplate(const std::string& key, std::string& out) const {
    Read(key, out);
    if (entry_.is_object() && entry_.contains(key)) templates_.push_back({key, out, true});
}

// An absent key and one explicitly set to null look the same to the caller; Has tells them apart.
const json& Config::Json(const std::string& key) const {
    const json* v = Find(key);
    return v ? *v : NullJson();
}

std::vector<std::string> Config::Unread() const {
    std::vector<std::string> out;
    if (!entry_.is_object()) return out;
    for (auto it = entry_.begin(); it != entry_.end(); ++it)
        if (!read_.count(it.key())) out.push_back(it.key());
    return out;
}

}  // namespace platform

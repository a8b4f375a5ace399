#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
//
// A component's configuration from the scene file, read through a checked reader. Every key a
// component reads is remembered; when its ReadConfig() returns, the scene reports every key of
// the entry that was not read as unknown, so a misspelt key ("MaxLvl" for "Maxlvl") stops the
// scene instead of silently keeping a default. A key of the wrong kind (text for a number, a
// fraction for a whole number) is reported by the reader itself. The scene adds the file, the
// object and the component to the message; the reader names the key.
//
//     void Pull::ReadConfig(const platform::Config& c) {
//         c.Read("MaxSpeed", MaxSpeed);            // keeps the default when the key is absent
//         c.Read("Targets", targets);              // std::vector<int>, <float>, <std::string>
//         if (MaxSpeed <= 0) c.Fail("MaxSpeed", "must be above 0");
//     }
//
// The keys "type" and "enabled" belong to the scene, and "widgets" to the component's widget
// table (see platform/ui/Binding.h); components never read them.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Color.h"
#include "platform/Physics.h"

namespace platform {

class Config {
public:
    explicit Config(const nlohmann::json& entry);

    /// Whether the entry gives the key (counts as reading it).
    bool Has(const std::string& key) const;

    void Read(const std::string& key, int& out) const;
    void Read(const std::string& key, float& out) const;
    void Read(const std::string& key, double& out) const;
    void Read(const std::string& key, bool& out) const;
    void Read(const std::string& key, std::string& out) const;
    void Read(const std::string& key, Vec2& out) const;  ///< [x, y]
    void Read(const std::string& key, std::vector<int>& out) const;
    void Read(const std::string& key, std::vector<float>& out) const;
    void Read(const std::string& key, std::vector<std::string>& out) const;
    void Read(const std::string& key, Color& out) const;  ///< "#RRGGBB" or "#RRGGBBAA"
    void Read(const std::string& key, std::vector<Color>& out) const;
    /// {"name": "text", ...}
    void Read(const std::string& key, std::map<std::string, std::string>& out) const;

    /// Reads a list of entries ([{...}, ...]) each through its own checked reader; a fault inside
    /// one (an unknown key in it too) is reported as a fault of `key`. False when it is absent.
    bool ReadEach(const std::string& key, const std::function<void(const Config&)>& each) const;
    /// The same for named entries ({"name": {...}, ...}).
    bool ReadEach(const std::string& key, const std::function<void(const std::string&, const Config&)>& each) const;

    /// A text naming an object template (a widget template) of the scene: the scene reports one
    /// that it does not have.
    void ReadTemplate(const std::string& key, std::string& out) const;
    void ReadWidgetTemplate(const std::string& key, std::string& out) const;
    struct TemplateUse {
        std::string key, name;
        bool widget = false;
    };
    /// The template names read so far.
    const std::vector<TemplateUse>& templatesUsed() const { return templates_; }

    /// The value of a key, or `fallback` when the entry does not give it.
    template <class T>
    T Get(const std::string& key, T fallback) const {
        Read(key, fallback);
        return fallback;
    }
    /// The raw value of a key (null when absent), for structures a component checks itself.
    const nlohmann::json& Json(const std::string& key) const;

    /// Reports a fault of one key: throws std::runtime_error "key 'KEY': WHAT".
    [[noreturn]] void Fail(const std::string& key, const std::string& what) const;

    /// Marks a key as read without reading it (keys the scene or a table handles).
    void Consume(const std::string& key) const { read_.insert(key); }
    /// The keys of the entry that nothing read, in the entry's order.
    std::vector<std::string> Unread() const;
    const nlohmann::json& entry() const { return entry_; }

private:
    const nlohmann::json* Find(const std::string& key) const;
    const nlohmann::json& entry_;
    mutable std::set<std::string> read_;
    mutable std::vector<TemplateUse> templates_;
};

}  // namespace platform

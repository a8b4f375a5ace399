#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace core {

enum class KeyType { Int, String, Bool };

/// One key of the store's fixed table: name, type and default (as text for all types).
struct KeyInfo {
    const char* name;
    KeyType type;
    const char* defaultValue;  ///< "0", "true", "" ...
};

/// The one persistent record of the player's progress: a fixed table of typed keys, read and
/// written in memory; Save() writes the local copy (crash-safe) and uploads to the cloud when
/// signed in; Load() merges the cloud copy key by key, the most recent write winning.
/// One instance per process (Instance()); reading or writing a key that is not in the table is
/// a programming error and throws std::logic_error.
class SaveStore {
public:
    static SaveStore& Instance();

    /// The fixed key table in declaration order.
    static const std::vector<KeyInfo>& Keys();
    static const KeyInfo* FindKey(std::string_view name);

    int GetInt(std::string_view key) const;
    void SetInt(std::string_view key, int value);
    bool GetBool(std::string_view key) const;
    void SetBool(std::string_view key, bool value);
    const std::string& GetString(std::string_view key) const;
    void SetString(std::string_view key, const std::string& value);
    /// Writes a key from text, converted to the key's type (scripts: `set KEY VALUE`).
    /// Returns false when the key is unknown or the text does not fit the type.
    bool SetFromText(std::string_view key, const std::string& text);
    /// The key's value as text (scripts: `expect key KEY VALUE`); "" for an unknown key.
    std::string GetAsText(std::string_view key) const;
    /// The whole store as JSON, keys in declaration order, values typed.
    nlohmann::ordered_json ToJson() const;

    /// Writes the local copy, then uploads to the cloud when signed in and changed.
    void Save();
    /// Asks the cloud for its copy; the merge happens and onLoaded fires in a later frame.
    void Load();

    /// Fired on the main thread after a Load(): true when a cloud copy was merged.
    std::function<void(bool)> onLoaded;

    /// Every key back to its default (tests, a fresh start).
    void ResetToDefaults();
};

}  // namespace core

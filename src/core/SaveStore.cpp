#include "core/SaveStore.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/CloudSave.h"
#include "platform/Log.h"

namespace core {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The key table: names, types and defaults in declaration order. The names are the save format
// and are kept exactly as the game has always written them.
constexpr KeyInfo kKeyTable[] = {
    {"Slot_1_quant", KeyType::Int, "0"},
    {"Slot_2_quant", KeyType::Int, "0"},
    {"Slot_3_quant", KeyType::Int, "0"},
    {"Slot_1_Id", KeyType::Int, "0"},
    {"Slot_2_Id", KeyType::Int, "0"},
    {"Slot_3_Id", KeyType::Int, "0"},
    {"Enemy_Slot_1_quant", KeyType::Int, "0"},
    {"Enemy_Slot_2_quant", KeyType::Int, "0"},
    {"Enemy_Slot_3_quant", KeyType::Int, "0"},
    {"Enemy_Slot_1_id", KeyType::Int, "0"},
    {"Enemy_Slot_2_id", KeyType::Int, "0"},
    {"Enemy_Slot_3_id", KeyType::Int, "0"},
    {"Inventory_Id", KeyType::String, "0"},
    {"Inventory_Value", KeyType::String, "0"},
    {"Equiped_id", KeyType::String, "0"},
    {"Equiped_value", KeyType::String, "0"},
    {"Coins", KeyType::Int, "0"},
    {"Crystal", KeyType::Int, "0"},
    {"ReserveId", KeyType::String, "0"},
    {"ReserveValue", KeyType::String, "0"},
    {"HealthVisible", KeyType::Bool, "true"},
    {"PawnsVisible", KeyType::Bool, "true"},
    {"GlobalTime", KeyType::Int, "0"},
    {"NextReturnTimeSaved", KeyType::Int, "0"},
    {"playerPosStrFirstLoc", KeyType::String, ""},
    {"Experience", KeyType::Int, "0"},
    {"PlayerChaged", KeyType::Int, "1"},
    {"EnemyIsDead", KeyType::String, ""},
    {"EnemySpawnTime", KeyType::String, ""},
    {"EnemyLvls", KeyType::String, ""},
    {"EnemyPawns", KeyType::String, ""},
    {"MaxEnemyIndex", KeyType::String, ""},
    {"CombatType", KeyType::Int, "0"},
    {"AttackedEnemyId", KeyType::Int, "0"},
    {"AttackedEnemyLvl", KeyType::Int, "0"},
    {"RewardIngrId", KeyType::Int, "0"},
    {"RewardIngrValue", KeyType::Int, "0"},
    {"RewardICrystId", KeyType::Int, "0"},
    {"RewardICrystValue", KeyType::Int, "0"},
    {"FullMatchTime", KeyType::Int, "0"},
    {"Zone", KeyType::Int, "0"},
    {"ChestSpawnTime", KeyType::String, ""},
    {"LogMatches", KeyType::Int, "0"},
    {"LogWins", KeyType::Int, "0"},
    {"LogLoses", KeyType::Int, "0"},
    {"LogKillPawns", KeyType::Int, "0"},
    {"LogLosePawns", KeyType::Int, "0"},
    {"LogGetFullGold", KeyType::Int, "0"},
    {"LogLoseFullGold", KeyType::Int, "0"},
    {"LogGetFullCryst", KeyType::Int, "0"},
    {"LogLoseFullCryst", KeyType::Int, "0"},
    {"LogOpenFullChests", KeyType::Int, "0"},
    {"LogBytFullChests", KeyType::Int, "0"},
    {"LogMaxGivedDamage", KeyType::Int, "0"},
    {"LogMaxGettedDamage", KeyType::Int, "0"},
    {"LogFullMagicUse", KeyType::Int, "0"},
    {"LogQuestsComplete", KeyType::Int, "0"},
    {"LogFullReturns", KeyType::Int, "0"},
    {"LogFullCreatedItems", KeyType::Int, "0"},
    {"AcceptedQuests", KeyType::String, ""},
    {"ValueInQuest", KeyType::String, ""},
    {"CurValueInQuest", KeyType::String, ""},
    {"QuestsAcceptedOnLvl", KeyType::Int, "1"},
    {"NextQuestTime", KeyType::Int, "0"},
    {"Training", KeyType::Int, "0"},
    {"MatchRestarted", KeyType::Bool, "false"},
    {"SaleForCrystal", KeyType::String, ""},
    {"NextCrystShopSpawn", KeyType::Int, "0"},
    {"NextGoldShopSpawn", KeyType::Int, "0"},
    {"SaleForGold", KeyType::String, ""},
    {"Npc1Cd", KeyType::Int, "0"},
    {"Npc2Cd", KeyType::Int, "0"},
    {"Npc2Purchases", KeyType::Int, "0"},
    {"LastTimeScale", KeyType::Int, "1"},
    {"LastAutoBattle", KeyType::Bool, "false"},
    {"Sounds", KeyType::Bool, "true"},
    {"Vibration", KeyType::Bool, "true"},
    {"LvlUpBool", KeyType::Bool, "false"},
    {"GoogleSign", KeyType::Bool, "false"},
    {"PrivacyAccept", KeyType::Bool, "false"},
    {"EscapeToTown", KeyType::Bool, "false"},
    {"TrainingWeaponEquiped", KeyType::Bool, "false"},
    {"TrainingPawnsEquiped", KeyType::Bool, "false"},
};
constexpr std::size_t kKeyCount = std::size(kKeyTable);
static_assert(kKeyCount == 83, "the save format has 83 keys");

/// A copy larger than this is not a save of ours (it is a few kilobytes).
constexpr std::size_t kMaxCopyBytes = 16u << 20;
/// Write times above this are not real times (and JSON readers elsewhere lose their precision).
constexpr int64_t kMaxStamp = int64_t(1) << 53;

const std::unordered_map<std::string_view, std::size_t>& IndexByName() {
    static const auto index = [] {
        std::unordered_map<std::string_view, std::size_t> m;
        for (std::size_t i = 0; i < kKeyCount; ++i) m.emplace(kKeyTable[i].name, i);
        return m;
    }();
    return index;
}

std::optional<std::size_t> Find(std::string_view name) {
    const auto& index = IndexByName();
    auto it = index.find(name);
    if (it == index.end()) return std::nullopt;
    return it->second;
}

bool ParseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

bool ParseBool(std::string_view text, bool& out) {
    if (text == "true") out = true;
    else if (text == "false") out = false;
    else return false;
    return true;
}

// Write times: wall-clock milliseconds, so that a key written later on another device wins the
// merge. Within the process they never go back, even when the clock is set back; ties between
// writes of the same key are broken in SaveStore::Stamp.
std::atomic<int64_t> gLastNow{0};

int64_t NowMs() {
    using namespace std::chrono;
    const int64_t now =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    int64_t last = gLastNow.load();
    while (now > last && !gLastNow.compare_exchange_weak(last, now)) {
    }
    return std::max(now, last);
}

struct Entry {
    int number = 0;
    bool flag = false;
    std::string text;
    int64_t writtenAt = 0;
};

/// One stored key {"v": value, "t": write time}. False when the value does not fit the key's
/// type (or range). A missing or odd write time counts as "never written" and keeps the value.
bool ParseEntry(const KeyInfo& key, const Json& stored, Entry& out) {
    if (!stored.is_object()) return false;
    auto v = stored.find("v");
    if (v == stored.end()) return false;
    switch (key.type) {
        case KeyType::Int: {
            if (v->is_number_unsigned()) {
                auto u = v->get<uint64_t>();
                if (u > uint64_t(std::numeric_limits<int>::max())) return false;
                out.number = static_cast<int>(u);
            } else if (v->is_number_integer()) {
                auto i = v->get<int64_t>();
                if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
                    return false;
                out.number = static_cast<int>(i);
            } else {
                return false;
            }
            break;
        }
        case KeyType::Bool:
            if (!v->is_boolean()) return false;
            out.flag = v->get<bool>();
            break;
        case KeyType::String:
            if (!v->is_string()) return false;
            out.text = v->get<std::string>();
            break;
    }
    out.writtenAt = 0;
    auto t = stored.find("t");
    if (t != stored.end() && t->is_number_integer()) {
        const bool fits = t->is_number_unsigned() ? t->get<uint64_t>() <= uint64_t(kMaxStamp)
                                                  : t->get<int64_t>() <= kMaxStamp;
        if (fits && t->get<int64_t>() > 0) out.writtenAt = t->get<int64_t>();
    }
    return true;
}

/// The outer shape of a save document; `why` says what is wrong with it.
bool CheckShape(const Json& doc, std::string& why) {
    if (!doc.is_object()) {
        why = "it is not a JSON object";
        return false;
    }
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_integer()) {
        why = "it has no format number";
        return false;
    }
    if (format->get<int64_t>() < 1) {
        why = "its format number is not valid";
        return false;
    }
    if (format->get<int64_t>() > SaveStore::kFormat) {
        why = "it was written by a newer version of the game (format " +
              std::to_string(format->get<int64_t>()) + ")";
        return false;
    }
    auto keys = doc.find("keys");
    if (keys == doc.end() || !keys->is_object()) {
        why = "it has no keys";
        return false;
    }
    return true;
}

// Pieces of the save file's text, laid out as nlohmann's dump(1, '\t') lays them out, so the
// file stays byte for byte what earlier versions wrote.

void AppendNumber(std::string& out, int64_t value) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;  // 24 characters always hold an int64_t
    out.append(digits, end);
}

void AppendQuoted(std::string& out, std::string_view text) {
    // Our values are nearly always plain ASCII (numbers and ';'): they need no escaping. Anything
    // else goes through the JSON library, which escapes it exactly as the file always had it and
    // writes U+FFFD for bytes that are not UTF-8 instead of refusing to write the save.
    const bool plain = std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out.append(text);
        out += '"';
        return;
    }
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

SaveStore& SaveStore::Instance() {
    static SaveStore instance(platform::CloudSave::Instance());
    return instance;
}

SaveStore::SaveStore() : SaveStore(platform::CloudSave::Instance()) {}

SaveStore::SaveStore(platform::CloudSave& cloud) : cloud_(&cloud) {
    ResetToDefaults();
    loadedHandler_ = cloud_->onLoaded.Add(
        [this](bool ok, const Json& document) { OnCloudLoaded(ok, document); });
    uploadedHandler_ = cloud_->onUploaded.Add([this](bool ok) {
        if (!ok) changedSinceUpload_ = true;  // try again at the next save
    });
}

SaveStore::~SaveStore() {
    cloud_->onLoaded.Remove(loadedHandler_);
    cloud_->onUploaded.Remove(uploadedHandler_);
}

const std::vector<KeyInfo>& SaveStore::Keys() {
    static const std::vector<KeyInfo> keys(std::begin(kKeyTable), std::end(kKeyTable));
    return keys;
}

const KeyInfo* SaveStore::FindKey(std::string_view name) {
    auto i = Find(name);
    return i ? &Keys()[*i] : nullptr;
}

std::size_t SaveStore::IndexFor(std::string_view key, KeyType type) const {
    auto i = Find(key);
    if (!i) throw std::logic_error("SaveStore: no key named '" + std::string(key) + "'");
    if (kKeyTable[*i].type != type)
        throw std::logic_error("SaveStore: key '" + std::string(key) + "' has another type");
    return *i;
}

void SaveStore::Stamp(std::size_t index) {
    // A write replaces the value it sees, so it must also be later than it: this breaks ties
    // of writes within one millisecond, and beats a value merged from a device whose clock
    // runs ahead of ours.
    Value& v = values_[index];
    v.writtenAt = std::max(NowMs(), v.writtenAt + 1);
    changedSinceSave_ = true;
    changedSinceUpload_ = true;
}

int SaveStore::GetInt(std::string_view key) const {
    return values_[IndexFor(key, KeyType::Int)].number;
}
void SaveStore::SetInt(std::string_view key, int value) {
    auto i = IndexFor(key, KeyType::Int);
    values_[i].number = value;
    Stamp(i);
}
bool SaveStore::GetBool(std::string_view key) const {
    return values_[IndexFor(key, KeyType::Bool)].flag;
}
void SaveStore::SetBool(std::string_view key, bool value) {
    auto i = IndexFor(key, KeyType::Bool);
    values_[i].flag = value;
    Stamp(i);
}
const std::string& SaveStore::GetString(std::string_view key) const {
    return values_[IndexFor(key, KeyType::String)].text;
}
void SaveStore::SetString(std::string_view key, const std::string& value) {
    auto i = IndexFor(key, KeyType::String);
    values_[i].text = value;
    Stamp(i);
}

bool SaveStore::SetFromText(std::string_view key, const std::string& text) {
    const KeyInfo* info = FindKey(key);
    if (!info) return false;
    switch (info->type) {
        case KeyType::Int: {
            int v = 0;
            if (!ParseInt(text, v)) return false;
            SetInt(key, v);
            return true;
        }
        case KeyType::Bool: {
            bool v = false;
            if (!ParseBool(text, v)) return false;
            SetBool(key, v);
            return true;
        }
        case KeyType::String:
            SetString(key, text);
            return true;
    }
    return false;
}

std::string SaveStore::GetAsText(std::string_view key) const {
    auto i = Find(key);
    if (!i) return "";
    const Value& v = values_[*i];
    switch (kKeyTable[*i].type) {
        case KeyType::Int: return std::to_string(v.number);
        case KeyType::Bool: return v.flag ? "true" : "false";
        case KeyType::String: return v.text;
    }
    return "";
}

int64_t SaveStore::WriteTime(std::string_view key) const {
    auto i = Find(key);
    if (!i) throw std::logic_error("SaveStore: no key named '" + std::string(key) + "'");
    return values_[*i].writtenAt;
}

Json SaveStore::ToJson() const {
    Json out = Json::object();
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const Value& v = values_[i];
        switch (kKeyTable[i].type) {
            case KeyType::Int: out[kKeyTable[i].name] = v.number; break;
            case KeyType::Bool: out[kKeyTable[i].name] = v.flag; break;
            case KeyType::String: out[kKeyTable[i].name] = v.text; break;
        }
    }
    return out;
}

Json SaveStore::ToDocument() const {
    Json keys = Json::object();
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const Value& v = values_[i];
        Json entry = Json::object();
        switch (kKeyTable[i].type) {
            case KeyType::Int: entry["v"] = v.number; break;
            case KeyType::Bool: entry["v"] = v.flag; break;
            case KeyType::String: entry["v"] = v.text; break;
        }
        entry["t"] = v.writtenAt;
        keys[kKeyTable[i].name] = std::move(entry);
    }
    Json doc = Json::object();
    doc["format"] = kFormat;
    doc["game"] = RPG_VERSION;
    doc["keys"] = std::move(keys);
    return doc;
}

void SaveStore::SerialiseDocument(std::string& out) const {
    out.clear();
    out += "{\n\t\"format\": ";
    AppendNumber(out, kFormat);
    out += ",\n\t\"game\": ";
    AppendQuoted(out, RPG_VERSION);
    out += ",\n\t\"keys\": {";
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const Value& v = values_[i];
        out += i == 0 ? "\n\t\t" : ",\n\t\t";
        AppendQuoted(out, kKeyTable[i].name);
        out += ": {\n\t\t\t\"v\": ";
        switch (kKeyTable[i].type) {
            case KeyType::Int: AppendNumber(out, v.number); break;
            case KeyType::Bool: out += v.flag ? "true" : "false"; break;
            case KeyType::String: AppendQuoted(out, v.text); break;
        }
        out += ",\n\t\t\t\"t\": ";
        AppendNumber(out, v.writtenAt);
        out += "\n\t\t}";
    }
    out += "\n\t}\n}";
}

void SaveStore::ResetToDefaults() {
    values_.assign(kKeyCount, Value{});
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const KeyInfo& k = kKeyTable[i];
        Value& v = values_[i];
        switch (k.type) {
            case KeyType::Int: ParseInt(k.defaultValue, v.number); break;
            case KeyType::Bool: ParseBool(k.defaultValue, v.flag); break;
            case KeyType::String: v.text = k.defaultValue; break;
        }
    }
    changedSinceSave_ = true;
    changedSinceUpload_ = true;
}

// ---------------------------------------------------------------------------------------------
// The local copy

bool SaveStore::ReadCopy(const std::string& path, std::string& why) {
    std::string text;
    if (!platform::ReadWholeFile(path, kMaxCopyBytes, text, why)) return false;
    Json doc = platform::ParseJsonDocument(text);
    if (doc.is_discarded()) {
        why = text.empty() ? "it is empty" : "it is not valid JSON (damaged or cut short)";
        return false;
    }
    if (!CheckShape(doc, why)) return false;

    ResetToDefaults();
    std::vector<std::string> badKeys;
    for (const auto& [name, stored] : doc["keys"].items()) {
        auto i = Find(name);
        if (!i) continue;  // a key this game does not know: ignored
        Entry e;
        if (!ParseEntry(kKeyTable[*i], stored, e)) {
            badKeys.push_back(name);
            continue;  // keeps its default
        }
        values_[*i] = Value{e.number, e.flag, std::move(e.text), e.writtenAt};
    }
    if (!badKeys.empty())
        platform::Log::Write("The save had values that do not fit their key; these took their "
                             "default: " + Join(badKeys));
    // The repaired store goes to disk with the next save.
    changedSinceSave_ = !badKeys.empty();
    return true;
}

bool SaveStore::Open(const std::string& saveDir) {
    saveDir_ = saveDir;
    startupProblem_.clear();
    mayOverwrite_ = true;
    lastSaveOk_ = true;
    ResetToDefaults();

    std::error_code ec;
    fs::create_directories(saveDir, ec);
    if (ec) platform::Log::Write("The save folder " + saveDir + " cannot be created: " +
                                 ec.message());
    cloud_->SetDefaultFolder((fs::path(saveDir) / "cloud").string());

    mainPath_ = (fs::path(saveDir) / kFileName).string();
    backupPath_ = (fs::path(saveDir) / kBackupName).string();
    const std::string& main = mainPath_;
    const std::string& backup = backupPath_;
    // Left over by a save that was cut off: never a complete save, and rewritten by the next.
    fs::remove(main + ".tmp", ec);
    fs::remove(backup + ".tmp", ec);

    // Moves an unreadable copy aside; "" when it could not be moved (then it must not be
    // overwritten either).
    auto setAside = [&](const std::string& path, const std::string& why) {
        std::string error;
        std::string name = platform::MoveAside(path, kBrokenStem, ".json", error);
        platform::Log::Write("The save file " + path + " could not be read: " + why +
                             (name.empty() ? "; it could not be moved aside: " + error
                                           : "; it was moved aside as " + name));
        return name;
    };

    std::string why;
    const bool hasMain = fs::exists(main, ec);
    if (hasMain && ReadCopy(main, why)) return true;

    // The main copy is unreadable or missing: fall back to the backup, setting aside whatever
    // cannot be read so that nothing the player had is ever overwritten.
    std::string keptAs;
    bool stuck = false;
    if (hasMain) {
        keptAs = setAside(main, why);
        stuck = keptAs.empty();
    }
    bool loadedBackup = false;
    if (fs::exists(backup, ec)) {
        std::string backupWhy;
        loadedBackup = ReadCopy(backup, backupWhy);
        if (!loadedBackup) {
            std::string name = setAside(backup, backupWhy);
            stuck = stuck || name.empty();
            if (keptAs.empty()) keptAs = name;
        }
    }
    if (!loadedBackup) ResetToDefaults();
    changedSinceSave_ = true;
    mayOverwrite_ = !stuck;

    if (!hasMain && !stuck && keptAs.empty()) {
        if (loadedBackup) platform::Log::Write("The save file was missing; its backup was loaded");
        return true;  // otherwise a fresh start
    }
    const std::string start = loadedBackup ? "the backup was loaded" : "the game started fresh";
    if (!stuck) {
        startupProblem_ = "Your save could not be read; it was kept as " + keptAs + "; " + start;
    } else {
        startupProblem_ = "Your save could not be read and could not be moved aside; it will "
                          "not be overwritten; " + start;
    }
    platform::Log::Write(startupProblem_);
    return false;
}

void SaveStore::Save() {
    const bool writeLocal = !saveDir_.empty() && changedSinceSave_;
    const bool upload = changedSinceUpload_ && cloud_->IsSignedIn();
    if (!writeLocal && !upload) return;
    // One text for both copies, built straight from the values: no document tree in between.
    SerialiseDocument(saveText_);
    if (writeLocal) {
        if (!mayOverwrite_) {
            lastSaveOk_ = false;
            platform::Log::Write("Saving is off: the unreadable save could not be moved aside");
        } else {
            platform::SafeWriteOptions options;
            options.flush = flush_;
            options.backupPath = backupPath_;
            auto result = platform::WriteFileSafely(mainPath_, saveText_, options);
            lastSaveOk_ = result.ok;
            if (result.ok) {
                changedSinceSave_ = false;
                if (!result.warning.empty()) platform::Log::Write("Saved, but " + result.warning);
            } else {
                platform::Log::Write("Saving failed: " + result.error +
                                     "; the previous save is kept and the game tries again at "
                                     "the next save");
            }
        }
    }
    // The upload runs in the background; a failed one marks the store changed again.
    if (upload && cloud_->UploadText(saveText_)) changedSinceUpload_ = false;
}

// ---------------------------------------------------------------------------------------------
// The cloud copy

void SaveStore::Load() { cloud_->RequestLoad(); }

bool SaveStore::MergeDocument(const Json& document) {
    std::string why;
    if (!CheckShape(document, why)) {
        platform::Log::Write("The cloud copy is not a save: " + why);
        return false;
    }
    std::vector<int64_t> cloudTime(kKeyCount, -1);
    bool changed = false;
    for (const auto& [name, stored] : document["keys"].items()) {
        auto i = Find(name);
        if (!i) continue;
        Entry e;
        if (!ParseEntry(kKeyTable[*i], stored, e)) continue;
        cloudTime[*i] = e.writtenAt;
        Value& v = values_[*i];
        if (e.writtenAt <= v.writtenAt) continue;
        v.number = e.number;
        v.flag = e.flag;
        v.text = std::move(e.text);
        v.writtenAt = e.writtenAt;
        changed = true;
    }
    if (changed) changedSinceSave_ = true;
    // Keys written here later than the cloud's (or missing there) still have to go up.
    for (std::size_t i = 0; i < kKeyCount; ++i)
        if (values_[i].writtenAt > cloudTime[i]) changedSinceUpload_ = true;
    return true;
}

void SaveStore::OnCloudLoaded(bool ok, const Json& document) {
    if (ok) ok = MergeDocument(document);
    if (onLoaded) {
        auto handler = onLoaded;  // the handler may replace itself
        handler(ok);
    }
}

}  // namespace core

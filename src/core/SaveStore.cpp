#include "core/SaveStore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/CloudDocument.h"
#include "platform/Log.h"
#include "platform/Services.h"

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

// ---------------------------------------------------------------------------------------------
// Reading a save document: its rules, applied alike to the text read straight and to a document
// tree (the JSON library's, for texts the plain reader leaves to it).

/// A JSON value as the save format's rules see it, in the JSON library's kinds: a whole number
/// written without a minus sign is unsigned.
struct Scalar {
    enum class Kind : uint8_t { Missing, Integer, Unsigned, Bool, String, Other };
    Kind kind = Kind::Missing;
    int64_t integer = 0;     ///< Kind::Integer
    uint64_t whole = 0;      ///< Kind::Unsigned
    bool flag = false;       ///< Kind::Bool
    bool IsWhole() const { return kind == Kind::Integer || kind == Kind::Unsigned; }
    /// A whole number as the library gives it as a signed one (a huge unsigned one wraps).
    int64_t AsInt64() const { return kind == Kind::Unsigned ? static_cast<int64_t>(whole) : integer; }
};

Scalar ScalarOf(const Json& j) {
    Scalar s;
    if (j.is_number_unsigned()) {
        s.kind = Scalar::Kind::Unsigned;
        s.whole = j.get<uint64_t>();
    } else if (j.is_number_integer()) {
        s.kind = Scalar::Kind::Integer;
        s.integer = j.get<int64_t>();
    } else if (j.is_boolean()) {
        s.kind = Scalar::Kind::Bool;
        s.flag = j.get<bool>();
    } else {
        s.kind = j.is_string() ? Scalar::Kind::String : Scalar::Kind::Other;
    }
    return s;
}

/// The member `name` of an object, as a Scalar (Missing when it has none).
Scalar MemberOf(const Json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? Scalar{} : ScalarOf(*it);
}

/// Takes a stored value "v" for a key of `type` (a text value is already in out.text). False when
/// it does not fit the key's type or range.
bool FitValue(KeyType type, const Scalar& v, SaveCopy::Entry& out) {
    switch (type) {
        case KeyType::Int:
            if (v.kind == Scalar::Kind::Unsigned) {
                if (v.whole > uint64_t(std::numeric_limits<int>::max())) return false;
                out.number = static_cast<int>(v.whole);
                return true;
            }
            if (v.kind == Scalar::Kind::Integer) {
                if (v.integer < std::numeric_limits<int>::min() ||
                    v.integer > std::numeric_limits<int>::max())
                    return false;
                out.number = static_cast<int>(v.integer);
                return true;
            }
            return false;
        case KeyType::Bool:
            if (v.kind != Scalar::Kind::Bool) return false;
            out.flag = v.flag;
            return true;
        case KeyType::String:
            return v.kind == Scalar::Kind::String;
    }
    return false;
}

/// A stored write time "t". A missing or odd one (not a whole number, not above 0, beyond
/// kMaxStamp) counts as "never written": 0, and the value is kept all the same.
int64_t StampOf(const Scalar& t) {
    if (t.kind == Scalar::Kind::Unsigned)
        return t.whole <= uint64_t(kMaxStamp) ? static_cast<int64_t>(t.whole) : 0;
    if (t.kind == Scalar::Kind::Integer) return t.integer > 0 && t.integer <= kMaxStamp ? t.integer : 0;
    return 0;
}

/// The outer shape of a save document that is a JSON object, from its "format" and whether its
/// "keys" is an object; `why` says what is wrong with it.
bool CheckShape(const Scalar& format, bool keysIsObject, std::string& why) {
    if (!format.IsWhole()) {
        why = "it has no format number";
        return false;
    }
    const int64_t number = format.AsInt64();
    if (number < 1) {
        why = "its format number is not valid";
        return false;
    }
    if (number > SaveStore::kFormat) {
        why = "it was written by a newer version of the game (format " + std::to_string(number) + ")";
        return false;
    }
    if (!keysIsObject) {
        why = "it has no keys";
        return false;
    }
    return true;
}

/// Every entry missing, the buffers kept.
void Clear(SaveCopy& copy) {
    copy.entries.resize(kKeyCount);
    for (auto& e : copy.entries) {
        e.fits = false;
        e.number = 0;
        e.flag = false;
        e.text.clear();
        e.writtenAt = 0;
    }
    copy.unfit.clear();
}

/// The names of the key table, their lengths known.
constexpr auto kKeyNames = [] {
    std::array<std::string_view, kKeyCount> names{};
    for (std::size_t i = 0; i < kKeyCount; ++i) names[i] = kKeyTable[i].name;
    return names;
}();

/// Reads the text of a save document straight into a SaveCopy when it is plain JSON as our own
/// files hold it: objects, arrays, ASCII strings with the short escapes, whole numbers of at most
/// 18 digits, true, false and null. Anything else (fractions, exponents, \u escapes, bytes above
/// 127, nesting deeper than kMaxDepth, a name that matters given twice, a document that is not an
/// object) makes it give up, and the JSON library reads the text instead: it never takes what the
/// library refuses, and what it takes it reads as the library's document is read.
class PlainSaveReader {
public:
    enum class Result { Read, NotASave, GiveUp };
    PlainSaveReader(std::string_view text, SaveCopy& out)
        : p_(text.data()), end_(text.data() + text.size()), out_(out) {}

    Result Read(std::string& why) {
        Clear(out_);
        SkipSpace();
        if (p_ == end_ || *p_ != '{') return Result::GiveUp;
        ++p_;
        Scalar format;
        bool keysIsObject = false;
        bool seenFormat = false, seenKeys = false;
        const bool read = Members([&](std::string_view name) {
            if (name == "format") {
                if (std::exchange(seenFormat, true)) return false;  // the library keeps the last
                return Value(format, nullptr, 1);
            }
            if (name == "keys") {
                if (std::exchange(seenKeys, true)) return false;
                SkipSpace();
                if (p_ == end_ || *p_ != '{') {
                    Scalar ignored;
                    return Value(ignored, nullptr, 1);
                }
                keysIsObject = true;
                return Keys();
            }
            return Skip(1);
        });
        if (!read) return Result::GiveUp;
        SkipSpace();
        if (p_ != end_) return Result::GiveUp;
        if (!CheckShape(format, keysIsObject, why)) {
            Clear(out_);
            return Result::NotASave;
        }
        return Result::Read;
    }

private:
    static constexpr int kMaxDepth = 64;

    // The usual case, no space at all, costs one comparison where it is asked for; the loop is
    // kept out of line so that it does not bloat every such place.
    void SkipSpace() {
        if (p_ == end_ || static_cast<unsigned char>(*p_) <= ' ') SkipSomeSpace();
    }
    [[gnu::noinline]] void SkipSomeSpace() {
        const char* p = p_;
        while (p != end_ && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
        p_ = p;
    }
    bool Literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }
    static bool IsPlain(char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    }
    /// The first byte from `p` on that ends a run of plain string bytes (a quote, a backslash, a
    /// control character or a byte above 127), or `end`. Our texts are mostly long runs of
    /// digits and ";": they are looked at eight bytes at a time.
    static const char* PlainRun(const char* p, const char* end) {
        constexpr uint64_t kOnes = 0x0101010101010101u;
        constexpr uint64_t kHigh = 0x8080808080808080u;
        // A byte below 0x20 or above 127, a quote or a backslash sets its high bit in Odd() (and
        // a byte below 0x20 may set the next one's by its borrow: such a word is looked at byte
        // by byte anyway).
        const auto odd = [](const char* at) {
            uint64_t w;
            std::memcpy(&w, at, sizeof w);
            const uint64_t quote = w ^ (kOnes * '"');
            const uint64_t slash = w ^ (kOnes * '\\');
            return ((w - kOnes * 0x20) | w | ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash)) & kHigh;
        };
        while (end - p >= 8 && !odd(p)) p += 8;
        while (p != end && IsPlain(*p)) ++p;
        return p;
    }
    /// A string at its opening quote, appended to `out` when there is one. `escaped` tells
    /// whether it held an escape.
    bool String(std::string* out, bool& escaped) {
        ++p_;
        const char* start = p_;
        for (;;) {
            p_ = PlainRun(p_, end_);
            if (p_ == end_) return false;
            if (*p_ == '"') {
                if (out) out->append(start, p_);
                ++p_;
                return true;
            }
            if (*p_ != '\\') return false;  // a control character or a byte above 127
            if (out) out->append(start, p_);
            if (++p_ == end_) return false;
            char c;
            switch (*p_) {
                case '"': c = '"'; break;
                case '\\': c = '\\'; break;
                case '/': c = '/'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                default: return false;  // \u and anything odd
            }
            if (out) *out += c;
            escaped = true;
            start = ++p_;
        }
    }
    /// A member's name. A name with an escape in it is read as "": the short escapes stand for
    /// characters that no name of the format has, so such a name is never one that matters.
    bool Name(std::string_view& name) {
        const char* start = p_ + 1;
        bool escaped = false;
        if (!String(nullptr, escaped)) return false;
        name = escaped ? std::string_view() : std::string_view(start, static_cast<std::size_t>(p_ - 1 - start));
        return true;
    }
    bool Number(Scalar& out) {
        const char* p = p_;
        const bool negative = *p == '-';
        if (negative) ++p;
        const char* digits = p;
        uint64_t value = 0;
        while (p != end_ && static_cast<unsigned char>(*p - '0') < 10)
            value = value * 10 + static_cast<unsigned char>(*p++ - '0');
        p_ = p;
        const auto count = p - digits;
        if (count == 0 || count > 18) return false;  // 18 digits always fit; longer ones may not
        if (*digits == '0' && count > 1) return false;
        if (p != end_ && (*p == '.' || *p == 'e' || *p == 'E')) return false;
        if (negative) {
            out.kind = Scalar::Kind::Integer;
            out.integer = -static_cast<int64_t>(value);
        } else {
            out.kind = Scalar::Kind::Unsigned;
            out.whole = value;
        }
        return true;
    }
    /// Any value inside a container at `depth`: a scalar is kept in `out` (a string's text
    /// appended to `text` when there is one), a container is skipped.
    bool Value(Scalar& out, std::string* text, int depth) {
        SkipSpace();
        if (p_ == end_) return false;
        bool escaped = false;
        switch (*p_) {
            case '"': out.kind = Scalar::Kind::String; return String(text, escaped);
            case 't': out.kind = Scalar::Kind::Bool; out.flag = true; return Literal("true");
            case 'f': out.kind = Scalar::Kind::Bool; out.flag = false; return Literal("false");
            case 'n': out.kind = Scalar::Kind::Other; return Literal("null");
            case '{':
            case '[': out.kind = Scalar::Kind::Other; return Skip(depth);
            default: return Number(out);
        }
    }
    /// Any value inside a container at `depth`, read for its syntax only.
    bool Skip(int depth) {
        SkipSpace();
        if (p_ == end_) return false;
        if (*p_ == '{' || *p_ == '[') {
            if (depth + 1 > kMaxDepth) return false;
            if (*p_++ == '{') return Members([&](std::string_view) { return Skip(depth + 1); });
            SkipSpace();
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                return true;
            }
            for (;;) {
                if (!Skip(depth + 1)) return false;
                SkipSpace();
                if (p_ == end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ == ']') {
                    ++p_;
                    return true;
                }
                return false;
            }
        }
        Scalar ignored;
        return Value(ignored, nullptr, depth);
    }
    /// The members of an object whose "{" was just read: `member(name)` reads each value.
    template <class Member>
    bool Members(Member&& member) {
        SkipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (p_ == end_ || *p_ != '"') return false;
            std::string_view name;
            if (!Name(name)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            if (!member(name)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            return false;
        }
    }
    /// The object of the keys, at its "{".
    bool Keys() {
        ++p_;
        std::array<bool, kKeyCount> seen{};
        std::size_t next = 0;  // our own files list the keys in table order
        return Members([&](std::string_view name) {
            std::optional<std::size_t> i;
            if (next < kKeyCount && kKeyNames[next] == name) i = next;
            else i = Find(name);
            if (!i) return Skip(2);  // a key this game does not know
            next = *i + 1;
            if (std::exchange(seen[*i], true)) return false;  // the library keeps the last
            return Entry(*i);
        });
    }
    /// The stored entry of key `i`: {"v": value, "t": write time}.
    bool Entry(std::size_t i) {
        SaveCopy::Entry& e = out_.entries[i];
        const KeyType type = kKeyTable[i].type;
        SkipSpace();
        if (p_ != end_ && *p_ == '{') {
            ++p_;
            Scalar v, t;
            bool seenV = false, seenT = false;
            const bool read = Members([&](std::string_view name) {
                if (name == "v") {
                    if (std::exchange(seenV, true)) return false;
                    return Value(v, type == KeyType::String ? &e.text : nullptr, 3);
                }
                if (name == "t") {
                    if (std::exchange(seenT, true)) return false;
                    return Value(t, nullptr, 3);
                }
                return Skip(3);
            });
            if (!read) return false;
            e.fits = FitValue(type, v, e);
            if (e.fits) e.writtenAt = StampOf(t);
        } else if (!Skip(2)) {
            return false;
        }
        if (!e.fits) out_.unfit.push_back(i);
        return true;
    }

    const char* p_;
    const char* end_;
    SaveCopy& out_;
};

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

/// The entry of key `i` in the save text, from the separator before it to its closing brace,
/// into `entry` (whose buffer is reused). `V` is the store's value.
template <class V>
void LayOutEntry(std::string& entry, std::size_t i, const V& v) {
    entry.clear();
    entry += i == 0 ? "\n\t\t" : ",\n\t\t";
    AppendQuoted(entry, kKeyTable[i].name);
    entry += ": {\n\t\t\t\"v\": ";
    switch (kKeyTable[i].type) {
        case KeyType::Int: AppendNumber(entry, v.number); break;
        case KeyType::Bool: entry += v.flag ? "true" : "false"; break;
        case KeyType::String: AppendQuoted(entry, v.text); break;
    }
    entry += ",\n\t\t\t\"t\": ";
    AppendNumber(entry, v.writtenAt);
    entry += "\n\t\t}";
}

/// The text of a save file from the entries of its keys, into `out`, whose buffer is reused.
void AppendSaveText(std::string& out, const std::vector<std::string>& entries) {
    std::size_t size = 0;
    for (const std::string& entry : entries) size += entry.size();
    out.clear();
    out.reserve(size + 64 + std::size(RPG_VERSION));
    out += "{\n\t\"format\": ";
    AppendNumber(out, SaveStore::kFormat);
    out += ",\n\t\"game\": ";
    AppendQuoted(out, RPG_VERSION);
    out += ",\n\t\"keys\": {";
    for (const std::string& entry : entries) out += entry;
    out += "\n\t}\n}";
}

std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

/// A cloud copy as the store reads it, on the cloud service's thread.
struct CloudCopy final : platform::CloudSave::Copy {
    SaveCopy copy;
};

std::unique_ptr<platform::CloudSave::Copy> ReadCloudCopy(std::string_view text, std::string& why) {
    auto cloud = std::make_unique<CloudCopy>();
    switch (cloud->copy.ReadText(text, why)) {
        case SaveCopy::Outcome::Read: return cloud;
        case SaveCopy::Outcome::NotJson: why = "the cloud copy is not valid JSON"; break;
        case SaveCopy::Outcome::NotASave: why = "the cloud copy is not a save: " + why; break;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

SaveCopy::Outcome SaveCopy::ReadText(std::string_view text, std::string& why) {
    switch (PlainSaveReader(text, *this).Read(why)) {
        case PlainSaveReader::Result::Read: return Outcome::Read;
        case PlainSaveReader::Result::NotASave: return Outcome::NotASave;
        case PlainSaveReader::Result::GiveUp: break;
    }
    const Json document = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        Clear(*this);
        return Outcome::NotJson;
    }
    return ReadDocument(document, why);
}

SaveCopy::Outcome SaveCopy::ReadDocument(const Json& document, std::string& why) {
    Clear(*this);
    if (!document.is_object()) {
        why = "it is not a JSON object";
        return Outcome::NotASave;
    }
    auto keys = document.find("keys");
    const bool keysIsObject = keys != document.end() && keys->is_object();
    if (!CheckShape(MemberOf(document, "format"), keysIsObject, why)) return Outcome::NotASave;
    for (const auto& [name, stored] : keys->items()) {
        auto i = Find(name);
        if (!i) continue;  // a key this game does not know: ignored
        Entry& e = entries[*i];
        const KeyType type = kKeyTable[*i].type;
        if (stored.is_object()) {
            auto v = stored.find("v");
            if (v != stored.end()) {
                if (type == KeyType::String && v->is_string()) e.text = v->get_ref<const std::string&>();
                e.fits = FitValue(type, ScalarOf(*v), e);
                if (e.fits) e.writtenAt = StampOf(MemberOf(stored, "t"));
            }
        }
        if (!e.fits) unfit.push_back(*i);
    }
    return Outcome::Read;
}

// ---------------------------------------------------------------------------------------------
// The writer thread: the local copy is written and flushed off the main thread, so that no save
// holds up a frame. It has one save waiting at most: a newer one replaces it, so the file only
// ever goes forward to the latest save asked for.

struct SaveStore::Writer {
    /// Values of the store, key by key, and which of them are given.
    struct Values {
        std::vector<Value> value = std::vector<Value>(kKeyCount);
        std::vector<bool> given = std::vector<bool>(kKeyCount);
    };
    /// A save handed over: the values changed since the save before it (a save merged into a
    /// newer one leaves its values to it), or, for a save written again, the text as it was.
    struct Job {
        Values values;  ///< none given while no save waits
        std::string text;  ///< the file's text, put together here from the writer's entries
        bool again = false;
        uint64_t number = 0;
        std::string mainPath, backupPath, dir;
        platform::FileCalls* files = nullptr;
        bool flush = true;
    };
    struct Done {
        uint64_t number = 0;
        platform::SafeWriteResult result;
    };

    ~Writer() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_one();
        if (thread.joinable()) thread.join();  // the save waiting is written first
        if (journal) std::fclose(journal);
    }

    /// Hands a save over: of the store's `values`, those it has marked `unsent` (the marks
    /// are cleared). The writer keeps the entries of every save it was given, lays out the
    /// values that changed and puts the file's text together itself, so that the main thread
    /// only copies the values that changed, and out of the lock (the buffers go round: once
    /// they are grown nothing is allocated). Starts the thread with the first save.
    void Queue(const std::vector<Value>& values, std::vector<bool>& unsent, uint64_t number,
               const std::string& mainPath, const std::string& backupPath, const std::string& dir,
               platform::FileCalls* files, bool flush) {
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            if (!unsent[i]) continue;
            Value& out = outgoing.value[i];
            out.number = values[i].number;
            out.flag = values[i].flag;
            out.text.assign(values[i].text);
            out.writtenAt = values[i].writtenAt;
            outgoing.given[i] = true;
            unsent[i] = false;
        }
        bool wakeIt = false;
        {
            std::unique_lock lock(mutex);
            if (waiting) ++merged;
            for (std::size_t i = 0; i < kKeyCount; ++i) {
                if (!outgoing.given[i]) continue;
                std::swap(next.values.value[i], outgoing.value[i]);  // a newer value replaces one waiting
                next.values.given[i] = true;
                outgoing.given[i] = false;
            }
            next.again = false;
            next.number = number;
            next.mainPath.assign(mainPath);
            next.backupPath.assign(backupPath);
            next.dir.assign(dir);
            next.files = files;
            next.flush = flush;
            waiting = true;
            ++saves;
            if (here) return WriteWaiting(lock);
            wakeIt = asleep;
        }
        Wake(wakeIt);
    }

    /// Writes the last save written again, under a new number, unless a write is waiting or
    /// under way (what comes of it is the answer). Returns whether it was handed over.
    bool Retry(uint64_t number) {
        bool wakeIt = false;
        {
            std::unique_lock lock(mutex);
            if (waiting || writing || current.number == 0) return false;
            // Nothing waits, so no values are given in `next`.
            next.text = current.text;
            next.again = true;
            next.number = number;
            next.mainPath = current.mainPath;
            next.backupPath = current.backupPath;
            next.dir = current.dir;
            next.files = current.files;
            next.flush = current.flush;
            waiting = true;
            ++saves;
            if (here) {
                WriteWaiting(lock);
                return true;
            }
            wakeIt = asleep;
        }
        Wake(wakeIt);
        return true;
    }

    /// After a save was handed over: starts the thread with the first, else wakes it if it
    /// was asleep. A writer that is busy takes the save when its write is done, so only one
    /// that sleeps is woken (the call into the system that wakes it is most of what a save
    /// costs the main thread).
    void Wake(bool wasAsleep) {
        if (!thread.joinable()) thread = std::thread([this] { Run(); });
        else if (wasAsleep) wake.notify_one();
    }

    /// Waits until nothing is waiting or being written.
    void WaitIdle() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return !waiting && !writing; });
    }

    /// The writes finished since the last call, oldest first (`out`'s buffer is reused).
    void TakeDone(std::vector<Done>& out) {
        out.clear();
        std::lock_guard lock(mutex);
        out.swap(done);
    }

    void SetJournal(const std::string& path) {
        WaitIdle();
        std::lock_guard lock(mutex);
        if (journal) std::fclose(journal);
        journal = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
        if (!path.empty() && !journal)
            platform::Log::Write("The save journal " + path + " cannot be opened: " + std::strerror(errno));
    }

    void Run() {
        LowerPriority();
        std::unique_lock lock(mutex);
        for (;;) {
            // `asleep` is only ever seen set (under the mutex) while the thread waits here.
            asleep = true;
            wake.wait(lock, [this] { return waiting || stop; });
            asleep = false;
            if (!waiting) return;  // stopping, and every save is written
            WriteWaiting(lock);
        }
    }

    /// The writer runs below the game's own threads: woken by a save, it would otherwise often
    /// take the CPU from the frame that asked for it, which then waits out the writer's file
    /// calls. Its work is mostly waiting for the disk; it still gets its turn on a busy machine.
    static void LowerPriority() {
#ifdef __linux__
        constexpr int kNice = 10;
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNice);  // this thread's alone
#endif
    }

    /// Writes the save waiting; `lock` holds the mutex before and after, not during the write.
    template <class Lock>
    void WriteWaiting(Lock& lock) {
        std::swap(current, next);
        waiting = false;
        writing = true;
        lock.unlock();
        if (!current.again) {
            Values& given = current.values;
            for (std::size_t i = 0; i < kKeyCount; ++i) {
                if (!given.given[i]) continue;
                LayOutEntry(kept[i], i, given.value[i]);
                given.given[i] = false;
            }
            AppendSaveText(current.text, kept);
        }
        Done d{current.number, Write(current)};
        lock.lock();
        writing = false;
        ++writes;
        if (!d.result.ok) ++failed;
        done.push_back(std::move(d));
        idle.notify_all();
    }

    platform::SafeWriteResult Write(const Job& job) {
        if (journal) Note("begin", job.number, Hash(job.text));
        platform::SafeWriteOptions options;
        options.flush = job.flush;
        options.backupPath = job.backupPath;
        options.files = job.files;
        auto result = platform::WriteFileSafely(job.mainPath, job.text, options);
        if (!result.ok && result.errorCode == ENOENT) {
            // The folder went away while the game ran: make it again and write once more.
            std::string error;
            if (platform::MakeFolders(job.dir, error, job.files ? *job.files : platform::FileCalls::System()))
                result = platform::WriteFileSafely(job.mainPath, job.text, options);
        }
        Note("done", job.number, result.ok ? "ok" : "failed");
        return result;
    }

    static std::string Hash(const std::string& text) {
        uint64_t h = 0xcbf29ce484222325u;
        for (unsigned char c : text) h = (h ^ c) * 0x100000001b3u;
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
        return out;
    }

    /// One line of the journal, out of the process at once (a kill right after loses nothing).
    void Note(const char* what, uint64_t number, const std::string& detail) {
        if (!journal) return;  // set only while the writer is idle
        std::fprintf(journal, "%s %llu %s\n", what, static_cast<unsigned long long>(number), detail.c_str());
        std::fflush(journal);
    }

    std::mutex mutex;
    std::condition_variable wake;  ///< a save is waiting, or the store is going
    std::condition_variable idle;  ///< a write is done
    Job next, current;
    /// The entries of the newest save taken (the writing thread's; the file's text is made from
    /// them).
    std::vector<std::string> kept = std::vector<std::string>(kKeyCount);
    Values outgoing;  ///< the main thread's: the values of a save on their way to `next`
    bool waiting = false, writing = false, stop = false;
    bool asleep = false;  ///< the thread waits for a save (it must be woken for the next)
    bool here = false;  ///< saves are written on the thread that asks for them (main thread only)
    std::vector<Done> done;
    std::vector<Done> taken;  ///< the main thread's: what TakeDone gave it last
    uint64_t saves = 0, writes = 0, failed = 0, merged = 0;
    std::FILE* journal = nullptr;
    std::thread thread;  ///< last: it starts after everything it uses, and is joined first
};

// ---------------------------------------------------------------------------------------------

SaveStore& SaveStore::Instance() {
    if (SaveStore* run = platform::Installed<SaveStore>::instance) return *run;  // the run's (core::Services)
    static SaveStore instance(platform::CloudSave::Instance());
    return instance;
}

SaveStore::SaveStore() : SaveStore(platform::CloudSave::Instance()) {}

SaveStore::SaveStore(platform::CloudSave& cloud) : cloud_(&cloud) {
    ResetToDefaults();
    // The cloud copy is read into the store's terms on the cloud service's thread.
    cloud_->SetReader(&ReadCloudCopy);
    loadedHandler_ = cloud_->onLoaded.Add([this](bool ok, const platform::CloudSave::Copy* copy) {
        if (auto* read = dynamic_cast<const CloudCopy*>(copy)) {
            MergeCopy(read->copy);
        } else if (auto* document = dynamic_cast<const platform::CloudSave::DocumentCopy*>(copy)) {
            ok = ok && MergeDocument(document->document);  // a load asked for before this store
        } else if (ok) {
            // A cloud without a copy yet: nothing to merge, and everything here goes up.
            changedSinceUpload_ = true;
        }
        OnCloudLoaded(ok);
    });
    uploadedHandler_ = cloud_->onUploaded.Add([this](bool ok) {
        if (!ok) changedSinceUpload_ = true;  // try again at the next save
    });
}

SaveStore::~SaveStore() {
    writer_.reset();  // the save waiting is written before the store goes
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
    Changed(index);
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
    // A save usually follows a change of a few keys: only their entries are laid out again, and
    // the text is put together from the entries kept.
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (!entryStale_[i]) continue;
        LayOutEntry(entryText_[i], i, values_[i]);
        entryStale_[i] = false;
    }
    AppendSaveText(out, entryText_);
}

const std::vector<SaveStore::Value>& SaveStore::Defaults() {
    static const std::vector<Value> defaults = [] {
        std::vector<Value> out(kKeyCount);
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            const KeyInfo& k = kKeyTable[i];
            Value& v = out[i];
            switch (k.type) {
                case KeyType::Int: ParseInt(k.defaultValue, v.number); break;
                case KeyType::Bool: ParseBool(k.defaultValue, v.flag); break;
                case KeyType::String: v.text = k.defaultValue; break;
            }
        }
        return out;
    }();
    return defaults;
}

bool SaveStore::SameAs(const SaveStore& other) const {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const Value& a = values_[i];
        const Value& b = other.values_[i];
        if (a.writtenAt != b.writtenAt) return false;
        switch (kKeyTable[i].type) {
            case KeyType::Int: if (a.number != b.number) return false; break;
            case KeyType::Bool: if (a.flag != b.flag) return false; break;
            case KeyType::String: if (a.text != b.text) return false; break;
        }
    }
    return true;
}

void SaveStore::ResetToDefaults() {
    values_ = Defaults();  // keeps the strings' room: a store is reset on every open
    entryText_.resize(kKeyCount);
    entryStale_.assign(kKeyCount, true);
    unsent_.assign(kKeyCount, true);
    changedSinceSave_ = true;
    changedSinceUpload_ = true;
}

// ---------------------------------------------------------------------------------------------
// The local copy

bool SaveStore::ReadCopy(const std::string& path, std::string& why) {
    std::string text;
    if (!platform::ReadWholeFile(path, kMaxCopyBytes, text, why, Files())) return false;
    SaveCopy copy;
    switch (copy.ReadText(text, why)) {
        case SaveCopy::Outcome::Read: break;
        case SaveCopy::Outcome::NotJson:
            why = text.empty() ? "it is empty" : "it is not valid JSON (damaged or cut short)";
            return false;
        case SaveCopy::Outcome::NotASave: return false;
    }

    ResetToDefaults();
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        SaveCopy::Entry& e = copy.entries[i];
        if (!e.fits) continue;
        values_[i] = Value{e.number, e.flag, std::move(e.text), e.writtenAt};
        Changed(i);
    }
    if (!copy.unfit.empty()) {
        std::vector<std::string> badKeys;  // each keeps its default
        for (std::size_t i : copy.unfit) badKeys.emplace_back(kKeyTable[i].name);
        platform::Log::Write("The save had values that do not fit their key; these took their "
                             "default: " + Join(badKeys));
    }
    // The repaired store goes to disk with the next save.
    changedSinceSave_ = !copy.unfit.empty();
    return true;
}

platform::FileCalls& SaveStore::Files() const {
    return files_ ? *files_ : platform::FileCalls::System();
}

bool SaveStore::Open(const std::string& saveDir, OpenMode mode) {
    WaitForWrites();  // the saves asked for belong to the folder open until now
    saveDir_ = saveDir;
    startupProblem_.clear();
    saveProblem_.clear();
    failedSaves_ = 0;
    readOnly_ = mode == OpenMode::ReadOnly;
    mayOverwrite_ = true;
    lastSaveOk_ = true;
    ResetToDefaults();

    if (std::string error; !readOnly_ && !platform::MakeFolders(saveDir, error, Files()))
        platform::Log::Write("The save folder " + saveDir + " cannot be created: " + error);
    cloud_->SetDefaultFolder((fs::path(saveDir) / "cloud").string());

    mainPath_ = (fs::path(saveDir) / kFileName).string();
    backupPath_ = (fs::path(saveDir) / kBackupName).string();
    const std::string& main = mainPath_;
    const std::string& backup = backupPath_;
    // Left over by a save that was cut off: never a complete save, and rewritten by the next.
    if (!readOnly_) {
        Files().Unlink((main + ".tmp").c_str());
        Files().Unlink((backup + ".tmp").c_str());
    }

    // Moves an unreadable copy aside; "" when it could not be moved (then it must not be
    // overwritten either). Reading only, it stays where it is.
    auto setAside = [&](const std::string& path, const std::string& why) {
        if (readOnly_) {
            platform::Log::Write("The save file " + path + " could not be read: " + why +
                                 "; it was left as it is (read only)");
            return std::string(kFileName);
        }
        std::string error;
        std::string name = platform::MoveAside(path, kBrokenStem, ".json", error, Files());
        platform::Log::Write("The save file " + path + " could not be read: " + why +
                             (name.empty() ? "; it could not be moved aside: " + error
                                           : "; it was moved aside as " + name));
        return name;
    };

    // Asked through the store's own file calls, as everything it reads and writes.
    auto exists = [&](const std::string& path) {
        platform::FileInfo info;
        return Files().Stat(path.c_str(), info) == 0;
    };
    std::string why;
    const bool hasMain = exists(main);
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
    if (exists(backup)) {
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
    const std::string start = loadedBackup ? "the backup was loaded." : "the game started fresh.";
    if (readOnly_) {
        startupProblem_ = "Your save could not be read; it was left as it is; " + start;
    } else if (!stuck) {
        startupProblem_ = "Your save could not be read; it was kept as " + keptAs + "; " + start;
    } else {
        startupProblem_ = "Your save could not be read and could not be moved aside; it will "
                          "not be overwritten; " + start;
    }
    platform::Log::Write(startupProblem_);
    return false;
}

namespace {

/// A failed write's cause in a player's words.
std::string PlainCause(int code, const std::string& error) {
    switch (code) {
        case ENOSPC:
        case EDQUOT: return "the disk is full";
        case EACCES:
        case EPERM: return "the game is not allowed to write there";
        case EROFS: return "the disk can only be read";
        case ENOTDIR: return "the save folder is a file, not a folder";
        case EISDIR: return "a folder stands where the save file goes";
        case ENOENT: return "the save folder is missing";
        case EIO: return "the disk reported an error";
        default: return error.empty() ? "the file could not be written" : error;
    }
}

}  // namespace

void SaveStore::QueueLocalCopy() {
    if (!mayOverwrite_) {
        std::error_code ec;
        const std::string where = fs::absolute(saveDir_, ec).lexically_normal().string();
        const std::string problem = "Your progress is not being saved: the damaged save in " + where +
                                    " could not be moved aside, and it is never overwritten. The game keeps trying.";
        if (failedSaves_ == 0) platform::Log::Write(problem);
        NoteWrite(false, problem);
        changedSinceSave_ = true;  // still to be written, once the way is clear
        return;
    }
    if (!writer_) writer_ = std::make_unique<Writer>();
    writer_->here = writeHere_;
    writer_->Queue(values_, unsent_, ++savesAsked_, mainPath_, backupPath_, saveDir_, files_, flush_);
}

void SaveStore::RetryLocalCopy() {
    if (!mayOverwrite_) {
        QueueLocalCopy();  // still in the way: the failure is reported once more
        return;
    }
    // The writer still holds the text of the save that failed: it writes it once more.
    if (writer_ && writer_->Retry(savesAsked_ + 1)) ++savesAsked_;
}

void SaveStore::NoteWrite(bool ok, const std::string& problem) {
    lastSaveOk_ = ok;
    if (ok) {
        if (failedSaves_ > 0)
            platform::Log::Write("Saved again after " + std::to_string(failedSaves_) + " failed " +
                                 (failedSaves_ == 1 ? "try" : "tries"));
        failedSaves_ = 0;
        saveProblem_.clear();
    } else {
        ++failedSaves_;
        saveProblem_ = problem;
    }
}

void SaveStore::TakeWriteResults() {
    if (!writer_) return;
    writer_->TakeDone(writer_->taken);
    for (auto& d : writer_->taken) {
        const auto& r = d.result;
        if (r.ok) {
            if (!r.warning.empty()) platform::Log::Write("Saved, but " + r.warning);
            NoteWrite(true, "");
            continue;
        }
        // The log has the details; the first failure in a row is enough there.
        if (failedSaves_ == 0)
            platform::Log::Write("Saving failed: " + r.error +
                                 "; the previous save is kept and the game keeps trying");
        std::error_code ec;
        const std::string where = fs::absolute(saveDir_, ec).lexically_normal().string();
        NoteWrite(false, "Saving failed: your progress could not be written to " + where + " (" +
                             PlainCause(r.errorCode, r.error) + "). The game keeps trying.");
        // The newest save asked for failed: the next save writes again, changed or not.
        if (d.number == savesAsked_) changedSinceSave_ = true;
    }
}

void SaveStore::Save() {
    if (readOnly_) return;
    TakeWriteResults();
    const bool writeLocal = !saveDir_.empty() && changedSinceSave_;
    const bool upload = changedSinceUpload_ && cloud_->IsSignedIn();
    if (!writeLocal && !upload) return;
    // The cloud gets the whole text; the writer gets the values changed since the last save
    // and puts the file's text together itself.
    // The upload runs in the background; a failed one marks the store changed again.
    if (upload) {
        SerialiseDocument(saveText_);
        if (cloud_->UploadText(saveText_)) changedSinceUpload_ = false;
    }
    if (writeLocal) {
        // Everything changed so far is in this save; a failure marks the store changed again.
        changedSinceSave_ = false;
        QueueLocalCopy();
    }
}

void SaveStore::SetWriteOnCallerThread(bool here) {
    WaitForWrites();
    writeHere_ = here;
    if (writer_) writer_->here = here;
}

void SaveStore::WaitForWrites() {
    if (writer_) writer_->WaitIdle();
    TakeWriteResults();
}

bool SaveStore::LastSaveSucceeded() {
    TakeWriteResults();
    return lastSaveOk_;
}

const std::string& SaveStore::SaveProblem() {
    TakeWriteResults();
    return saveProblem_;
}

void SaveStore::RetryFailedSave() {
    TakeWriteResults();
    if (lastSaveOk_ || readOnly_ || saveDir_.empty()) return;
    // The text of the save that failed, as the game asked for it (unless a newer save is on
    // its way: what comes of it is the answer); changedSinceSave_ stays set, so that the next
    // save writes whatever has changed since.
    RetryLocalCopy();
}

void SaveStore::SetFileCalls(platform::FileCalls* files) {
    WaitForWrites();
    files_ = files;
}

SaveStore::WriteCounts SaveStore::Counts() {
    if (!writer_) return {};
    std::lock_guard lock(writer_->mutex);
    return {writer_->saves, writer_->writes, writer_->failed, writer_->merged};
}

void SaveStore::SetWriteJournal(const std::string& path) {
    if (!writer_) writer_ = std::make_unique<Writer>();
    writer_->SetJournal(path);
}

// ---------------------------------------------------------------------------------------------
// The cloud copy

void SaveStore::Load() { cloud_->RequestLoad(); }

bool SaveStore::MergeDocument(const Json& document) {
    SaveCopy copy;
    std::string why;
    if (copy.ReadDocument(document, why) != SaveCopy::Outcome::Read) {
        platform::Log::Write("The cloud copy is not a save: " + why);
        return false;
    }
    MergeCopy(copy);
    return true;
}

void SaveStore::MergeCopy(const SaveCopy& copy) {
    bool changed = false;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const SaveCopy::Entry* e = i < copy.entries.size() && copy.entries[i].fits ? &copy.entries[i] : nullptr;
        Value& v = values_[i];
        if (e && e->writtenAt > v.writtenAt) {
            v.number = e->number;
            v.flag = e->flag;
            v.text = e->text;  // into the buffer the value had
            v.writtenAt = e->writtenAt;
            Changed(i);
            changed = true;
        }
        // Keys written here later than the cloud's (or missing there) still have to go up.
        if (v.writtenAt > (e ? e->writtenAt : -1)) changedSinceUpload_ = true;
    }
    if (changed) changedSinceSave_ = true;
}

void SaveStore::OnCloudLoaded(bool ok) {
    if (onLoaded) {
        auto handler = onLoaded;  // the handler may replace itself
        handler(ok);
    }
}

}  // namespace core

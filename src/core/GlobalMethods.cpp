#include "core/GlobalMethods.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/Signals.h"
#include "core/StoreKeys.h"
#include "platform/Engine.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/Random.h"

namespace core {
namespace {

/// Adds to an int key without wrapping round: a huge gain stops at the largest balance
/// instead of turning into a debt.
void AddToKey(SaveStore& store, const char* key, long long delta) {
    const long long sum = static_cast<long long>(store.GetInt(key)) + delta;
    const long long lo = std::numeric_limits<int>::min();
    const long long hi = std::numeric_limits<int>::max();
    store.SetInt(key, static_cast<int>(sum < lo ? lo : sum > hi ? hi : sum));
}

/// Upper roll bound of grades 1..5, for the level bands 1-10, 11-20 and 21-30.
using RarityTable = std::array<std::array<int, 5>, 3>;
constexpr RarityTable kGeneralTable{{{82, 92, 96, 99, 100},  //
                                     {65, 85, 93, 98, 100},
                                     {48, 78, 90, 97, 100}}};
constexpr RarityTable kRing121Table{{{70, 85, 92, 98, 100},  //
                                     {41, 71, 87, 96, 100},
                                     {12, 57, 81, 94, 100}}};

int Roll(const RarityTable& table, int level) {
    // The roll is drawn before the level is looked at, so a level outside the bands still
    // uses up one draw and later draws stay the same for a given seed.
    const int r = platform::Random::RangeInclusive(1, 100);
    if (level < 1 || level > 30) return 0;
    const auto& band = table[static_cast<size_t>((level - 1) / 10)];
    for (int grade = 0; grade < 5; ++grade)
        if (r <= band[static_cast<size_t>(grade)]) return grade + 1;
    return 5;
}

/// `value` written with at most two decimals, rounded half away from zero on its decimal
/// digits (1.005 gives 1.01, as a player reading 1.005 expects), no trailing zeros, no sign
/// on a result that rounds to zero.
std::string TwoDecimals(float value) {
    char buf[128];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    const bool roundUp = frac.size() > 2 && frac[2] >= '5';
    frac.resize(2, '0');
    std::string digits = whole + frac;
    if (roundUp) {
        size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) digits.insert(digits.begin(), '1');
        }
    }
    whole = digits.substr(0, digits.size() - 2);
    frac = digits.substr(digits.size() - 2);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    const size_t firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
    const bool zero = whole == "0" && frac.empty();
    return (negative && !zero ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
}

/// Whole seconds of a duration, the fraction dropped; non-numbers read as 0 and huge values
/// are held to a bound that still formats.
long long WholeSeconds(float seconds) {
    if (std::isnan(seconds)) return 0;
    constexpr double kBound = 1e15;
    const double clamped = std::fmax(-kBound, std::fmin(kBound, static_cast<double>(seconds)));
    return static_cast<long long>(std::trunc(clamped));
}

/// The "0#" format: at least two digits, a minus sign in front of a negative value.
std::string TwoDigits(long long v) {
    const unsigned long long magnitude =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return (v < 0 ? "-" : "") + digits;
}

/// The quest board's stored lists: entry 0 (written, never read) and the five slots, read by
/// position; a slot that is missing or unreadable is an empty slot (0).
constexpr size_t kQuestEntries = 6;

}  // namespace

void GlobalMethods::GoNextScene() { platform::Engine::Get().LoadScene(scene); }

void GlobalMethods::GetGold(int value) {
    auto& store = SaveStore::Instance();
    AddToKey(store, "Coins", value);
    if (value > 0) platform::PlaySound("coins");
    GetProgressInQuest(8, value);
    AddToKey(store, "LogGetFullGold", value);
    store.Save();
}

void GlobalMethods::LoseGold(int value) {
    auto& store = SaveStore::Instance();
    AddToKey(store, "Coins", -static_cast<long long>(value));
    GetProgressInQuest(10, value);
    AddToKey(store, "LogLoseFullGold", value);
    store.Save();
}

void GlobalMethods::GetCrystals(int value) {
    auto& store = SaveStore::Instance();
    AddToKey(store, "Crystal", value);
    AddToKey(store, "LogGetFullCryst", value);
    store.Save();
}

void GlobalMethods::LoseCrystals(int value) {
    auto& store = SaveStore::Instance();
    AddToKey(store, "Crystal", -static_cast<long long>(value));
    AddToKey(store, "LogLoseFullCryst", value);
    store.Save();
}

void GlobalMethods::GetProgressInQuest(int questId, int value) {
    auto& store = SaveStore::Instance();
    const std::vector<int> ids = ListCodec::ReadSlots(store.GetString(StoreKeys::kAcceptedQuests), kQuestEntries);
    const std::vector<int> targets = ListCodec::ReadSlots(store.GetString(StoreKeys::kValueInQuest), kQuestEntries);
    std::vector<int> progress = ListCodec::ReadSlots(store.GetString(StoreKeys::kCurValueInQuest), kQuestEntries);
    for (size_t slot = 1; slot < kQuestEntries; ++slot)
        if (ids[slot] == questId) {
            // Progress stops at the target, however large the report.
            const long long sum = static_cast<long long>(progress[slot]) + value;
            progress[slot] = static_cast<int>(std::min<long long>(targets[slot], sum));
        }
    // All three lists are written back whole, in the board's own format.
    store.SetString(StoreKeys::kAcceptedQuests, ListCodec::Write(ids));
    store.SetString(StoreKeys::kValueInQuest, ListCodec::Write(targets));
    store.SetString(StoreKeys::kCurValueInQuest, ListCodec::Write(progress));
    // Whoever shows the quests hears of it (the world map's board raises its completion alert).
    Signals::QuestProgress().Emit(questId, value);
    store.Save();
}

int GlobalMethods::RewardGold(int EnemyLvl) {
    if (EnemyLvl <= 0) return 0;
    if (EnemyLvl <= 10) return 10 * EnemyLvl + 35;
    return 150;
}

int GlobalMethods::LevelOfExperience(int experience, int maxLvl) {
    if (maxLvl < 2) return 1;
    // innerExp[k], the total at which level k begins: 0 for level 1, 100 for level 2, ...
    long long begins = 100, step = 100;
    int level = 1;
    while (level < maxLvl && experience >= begins) {
        ++level;
        step = static_cast<long long>(static_cast<float>(step) * 1.6f);
        begins += step;
    }
    return level;
}

int GlobalMethods::RarityRoll(int level) { return Roll(kGeneralTable, level); }

int GlobalMethods::RarityRoll_121Ring(int level) { return Roll(kRing121Table, level); }

std::string GlobalMethods::GetSuffixValue(float value) {
    static const char* const kSuffixes[] = {"K", "M", "B", "T", "Qd", "Qn", "Sx", "Sp", "Oc"};
    // Dividing an infinity never gets below 1000; show it as such instead of looping.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-\u221E" : "\u221E";
    // Whole numbers below a thousand (most of what a battle shows) read as they are; a
    // negative zero reads "0" like every result that rounds to zero.
    if (std::fabs(value) < 1000.f && value == std::trunc(value)) return std::to_string(static_cast<int>(value));
    int n = -1;
    while (std::fabs(value) >= 1000.f) {
        value /= 1000.f;
        ++n;
    }
    const char* suffix = n >= 0 && n <= 8 ? kSuffixes[n] : "";
    return TwoDecimals(value) + suffix;
}

std::string GlobalMethods::GetSuffixValue2(float value) { return GetSuffixValue(value); }

std::string GlobalMethods::FormatTime(float seconds) {
    const long long total = WholeSeconds(seconds);
    return TwoDigits(total / 3600) + ":" + TwoDigits(total / 60 % 60) + ":" +
           TwoDigits(total % 60);
}

std::string GlobalMethods::GetClockValue(float seconds) {
    const long long total = WholeSeconds(seconds);
    const long long h = total / 3600;
    const long long m = total / 60 % 60;
    const long long s = total % 60;
    if (h >= 100) return "100 h+";
    if (h >= 1) return std::to_string(h) + " h";
    if (h == 0 && m != 0) return std::to_string(m) + " min";
    // A countdown at zero reads "0 sec"; a label with no number at all looks broken.
    if (h == 0 && s >= 0) return std::to_string(s) + " sec";
    return "--";
}

}  // namespace core

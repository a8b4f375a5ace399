// The golden battle: one battle from a fixed seed and fixed taps, checked against what it left
// behind when its rules last changed on purpose: the store's keys, the turn steps, the frames it
// took and the board at the end. Any change to a battle rule, to the physics set-up or to the
// random draws shows here. When such a change is meant, run this test, check that the new
// outcome is what the change should give, and paste the values it prints into kGolden.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <vector>

#include "BattleFixture.h"

namespace battle::testing {
namespace {

struct Golden {
    std::string keys;   ///< the store's keys a battle writes, "Key=value;" in table order
    int steps = 0;      ///< turn steps (GameStep) at the end
    int frames = 0;     ///< frames of 1/60 s from the start button to the end
    uint64_t board = 0; ///< hash of the board at the end (see Board)
    bool operator==(const Golden&) const = default;
};

const Golden kGolden = {
    "CombatType=3;Slot_1_quant=0;Slot_2_quant=0;Slot_3_quant=0;Coins=150;Experience=300;LogMatches=0;"
    "LogWins=0;LogLoses=0;LogKillPawns=3;LogLosePawns=24;LogMaxGivedDamage=80;LogMaxGettedDamage=168;"
    "LogFullMagicUse=0;",
    11, 2531, 6574221124859783956ull};

/// The first draws of seed 0: six of Range(0, 100), one of RangeInclusive(-1000000, 1000000)
/// and one of Range(0.f, 1000.f) cut to a whole number.
const std::vector<int> kSeedZeroDraws = {15, 99, 3, 59, 54, 5, 263057, 423};

/// FNV-1a, 64 bits: a hash that is the same on every compiler and library.
uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

class GoldenBattleTest : public BattleFixture {
protected:
    /// Each stack at the end: units, hit points and where its pawn stands (to a hundredth).
    std::string Board() const {
        std::ostringstream out;
        for (size_t n = 1; n < match->AllPawnStats.size(); ++n) {
            const PawnStats* p = match->AllPawnStats[n];
            if (!p) continue;
            const platform::Vec2 at = p->object().position();
            out << n << ':' << p->Quant << '/' << std::lround(p->CurHp) << '@' << std::lround(at.x * 100) << ','
                << std::lround(at.y * 100) << ';';
        }
        return out.str();
    }

    std::string Keys() const {
        static const char* const kKeys[] = {"CombatType", "Slot_1_quant", "Slot_2_quant", "Slot_3_quant",
                                            "Coins", "Experience", "LogMatches", "LogWins", "LogLoses",
                                            "LogKillPawns", "LogLosePawns", "LogMaxGivedDamage",
                                            "LogMaxGettedDamage", "LogFullMagicUse"};
        std::string out;
        for (const char* k : kKeys) out += std::string(k) + "=" + store().GetAsText(k) + ";";
        return out;
    }
};

TEST_F(GoldenBattleTest, TheSeededBattlePlaysAsItAlwaysHas) {
    // A level-3 band against the player's mixed army, both sides on auto-battle at 3x: the start
    // button is the one press, as in a player's battle with the switches left on.
    platform::Random::Seed(20261224);
    store().SetInt("AttackedEnemyLvl", 3);
    store().SetInt("Experience", 300);
    store().SetInt("Coins", 150);
    store().SetBool("LastAutoBattle", true);
    store().SetInt("LastTimeScale", 3);
    SetArmies({{{1, 10}, {4, 8}, {6, 6}}}, {{{9, 6}, {17, 5}, {18, 5}}});
    OpenLoaded();
    Tap("StartButton");
    int frames = 2;  // the tap's
    constexpr int kMostFrames = 60 * 60 * 10;
    while (!match->MatchOver && frames < kMostFrames) {
        engine.Frame(1.f / 60.f);
        ++frames;
    }
    ASSERT_TRUE(match->MatchOver) << "the battle did not end";
    const std::string board = Board();
    const Golden got{Keys(), match->GameStep, frames, Fnv1a(board)};
    EXPECT_EQ(got, kGolden) << "the battle now ends differently; if a rule changed on purpose, paste:\n"
                            << "    \"" << got.keys << "\",\n    " << got.steps << ", " << got.frames << ", "
                            << got.board << "ull};\n(board: " << board << ")";
}

// The golden battle stands on the draws: they are our own arithmetic on the Mersenne Twister
// (which the standard fixes bit for bit), so the same seed draws the same on every library.
TEST(GoldenDraws, ASeedDrawsTheSameEverywhereAndEveryDrawStaysInItsRange) {
    using platform::Random;
    const auto first = [](uint64_t seed) {
        Random::Seed(seed);
        std::vector<int> v;
        for (int i = 0; i < 6; ++i) v.push_back(Random::Range(0, 100));
        v.push_back(Random::RangeInclusive(-1000000, 1000000));
        v.push_back(static_cast<int>(Random::Range(0.f, 1000.f)));
        return v;
    };
    EXPECT_EQ(first(0), kSeedZeroDraws) << "seed 0 is a seed like any other, and its draws are fixed";
    EXPECT_NE(first(0), first(1));
    EXPECT_EQ(first(7), first(7));

    struct Case {
        int min, max;
        bool inclusive;
        int lo, hi;  // the values it may give; both ends are seen in 2000 draws
    };
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    const Case cases[] = {
        {0, 3, false, 0, 2},   {0, 3, true, 0, 3},     {-5, -2, false, -5, -3}, {4, 4, false, 4, 4},
        {4, 4, true, 4, 4},    {9, 2, false, 9, 9},    {9, 2, true, 9, 9},      {kMin, kMin + 2, true, kMin, kMin + 2},
        {kMax - 1, kMax, true, kMax - 1, kMax},
    };
    Random::Seed(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + (c.inclusive ? ".." : "..<") + std::to_string(c.max));
        int low = kMax, high = kMin;
        for (int i = 0; i < 2000; ++i) {
            const int v = c.inclusive ? Random::RangeInclusive(c.min, c.max) : Random::Range(c.min, c.max);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_EQ(low, c.lo);
        EXPECT_EQ(high, c.hi);
    }
    // The widest range does not overflow, and floats keep to their ends.
    for (int i = 0; i < 1000; ++i) {
        (void)Random::RangeInclusive(kMin, kMax);
        const float f = Random::Range(-2.5f, 2.5f);
        ASSERT_GE(f, -2.5f);
        ASSERT_LE(f, 2.5f);
        const platform::Vec3 p = Random::InsideUnitSphere();
        ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.f);
    }
}

}  // namespace
}  // namespace battle::testing

// Whole battles played by the computer for both sides: every one reaches a result, and the same
// seed plays the same battle.
#include <sstream>

#include "BattleFixture.h"

namespace battle::testing {
namespace {

using platform::Random;

// Under the sanitizers every frame costs many times more; fewer battles still exercise every
// path for memory faults, the full count runs in the ordinary build.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kBattles = 30;
#else
constexpr int kBattles = 200;
#endif

/// What a finished battle left behind.
struct Result {
    bool over = false;
    int combatType = 0;
    int steps = 0;
    float gameSeconds = 0;
    std::string army;

    bool operator==(const Result&) const = default;
};

class WholeBattleTest : public BattleFixture {
protected:
    /// A random band and a random army (each side keeps at least one stack) and a random ring.
    void RandomSetUp(uint64_t seed) {
        Random::Seed(seed);
        auto stack = [](bool mustHave) {
            if (!mustHave && Random::Range(0, 4) == 0) return Stack{0, 0};
            return Stack{Random::RangeInclusive(1, 18), Random::RangeInclusive(1, 12)};
        };
        const Army player{{stack(true), stack(false), stack(false)}};
        const Army enemy{{stack(false), stack(true), stack(false)}};
        static const int kRings[] = {0, 116, 120, 121, 122, 123, 124, 126, 127, 128, 129};
        const int ring = kRings[Random::Range(0, 11)];
        store().ResetToDefaults();
        store().SetInt("Training", 10);
        store().SetInt("AttackedEnemyLvl", Random::RangeInclusive(1, 30));
        store().SetString("Equiped_id", "0;0;0;0;0;" + std::to_string(ring) + ";0;");
        SetArmies(player, enemy);
    }

    /// Plays the battle on auto-battle at the top speed with long frames until it ends or
    /// `maxGameSeconds` of game time have passed.
    Result Play(uint64_t seed, float maxGameSeconds = 2400.f) {
        RandomSetUp(seed);
        OpenLoaded();
        match->Autoplay();
        // Long frames: the battle logic copes with any frame length.
        const float frame = 0.2f;
        float played = 0;
        while (!match->MatchOver && played < maxGameSeconds) {
            if (match->MatchStarted()) engine.time.timeScale = 3.f;
            engine.Frame(frame);
            played += frame * engine.time.timeScale;
        }
        Result r;
        r.over = match->MatchOver;
        r.combatType = store().GetInt("CombatType");
        r.steps = match->GameStep;
        r.gameSeconds = played;
        std::ostringstream army;
        for (int n = 1; n <= 3; ++n) army << store().GetInt("Slot_" + std::to_string(n) + "_quant") << ' ';
        r.army = army.str();
        return r;
    }
};

TEST_F(WholeBattleTest, EverySeededAutoBattleEnds) {
    int won = 0, lost = 0, drawn = 0, longest = 0;
    for (uint64_t seed = 1; seed <= kBattles; ++seed) {
        const Result r = Play(seed);
        ASSERT_TRUE(r.over) << "seed " << seed << " still running after " << r.gameSeconds << " s, step " << r.steps;
        ASSERT_LE(r.steps, 400) << "seed " << seed;
        const bool windowShown = Shown("WindowWon") || Shown("WindowLose") || Shown("WindowDraw");
        ASSERT_TRUE(windowShown) << "seed " << seed;
        if (match->playerWon || Shown("WindowWon")) ++won;
        if (match->enemyWon) ++lost;
        if (match->drawMatch) ++drawn;
        ASSERT_TRUE(r.combatType == 2 || r.combatType == 3 || (match->drawMatch && r.combatType == 1)) << seed;
        longest = std::max(longest, r.steps);
    }
    EXPECT_GT(won, 0);
    EXPECT_GT(lost, 0);
    std::printf("auto-battles: %d won, %d lost, %d drawn, longest %d turn steps\n", won, lost, drawn, longest);
}

TEST_F(WholeBattleTest, TheSameSeedPlaysTheSameBattle) {
    for (uint64_t seed : {11u, 12u}) {
        const Result first = Play(seed);
        const Result again = Play(seed);
        EXPECT_EQ(first, again) << "seed " << seed;
    }
}

}  // namespace
}  // namespace battle::testing

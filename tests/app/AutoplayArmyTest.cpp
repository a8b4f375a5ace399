// The automatic player's army sums: what the barracks' auto-fill makes of the pawns held, and
// what the player buys to make the army whole after losses.
#include <gtest/gtest.h>

#include "app/AutoplayArmy.h"

namespace {

using app::OnSale;
using core::ListCodec::Entry;

// A small sale list: a cheap class, two middling ones, a dear one, and one the barracks does not
// sell.
constexpr int kRecruit = 8, kGhoul = 7, kOrc = 12, kTroll = 9, kPaladin = 17;
const std::vector<OnSale> kClasses = {
    {kRecruit, 10, 82}, {kGhoul, 30, 118}, {kOrc, 32, 132}, {kTroll, 60, 210}, {kPaladin, 0, 220}};

int Cost(const std::vector<Entry>& plan) {
    int total = 0;
    for (const Entry& p : plan)
        for (const OnSale& c : kClasses)
            if (c.id == p.id) total += c.price * p.count;
    return total;
}

/// The pawns held after the plan's purchases went into the reserve.
std::vector<Entry> With(std::vector<Entry> held, const std::vector<Entry>& bought) {
    for (const Entry& b : bought) {
        bool merged = false;
        for (Entry& h : held)
            if (h.id == b.id) h.count += b.count, merged = true;
        if (!merged) held.push_back(b);
    }
    return held;
}

}  // namespace

TEST(AutoplayArmy, TheAutoFillTakesTheStrongestClassSlotBySlot) {
    struct Case {
        const char* what;
        std::vector<Entry> held;
        int cap;
        std::vector<Entry> army;
    };
    const Case cases[] = {
        {"more pawns than three slots hold: two full slots, then the rest beats a weaker class",
         {{kRecruit, 3}, {kTroll, 12}}, 5, {{kTroll, 5}, {kTroll, 5}, {kTroll, 2}}},
        {"a few weak pawns outweigh one strong one", {{kTroll, 1}, {kRecruit, 3}}, 5, {{kRecruit, 3}, {kTroll, 1}, {}}},
        {"nothing held", {}, 5, {{}, {}, {}}},
        {"no cap (no level)", {{kTroll, 3}}, 0, {{}, {}, {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(app::FilledArmy(c.held, c.cap, kClasses), c.army) << c.what;
}

TEST(AutoplayArmy, RecruitsMakeTheArmyWholeWithinThePurse) {
    struct Case {
        const char* what;
        std::vector<Entry> army;
        int cap, coins;
        std::vector<Entry> plan;
    };
    const Case cases[] = {
        {"a whole army of the strongest class wants nothing", {{kTroll, 5}, {kTroll, 5}, {kTroll, 5}}, 5, 1000, {}},
        {"after a lost battle, with coins: three whole slots of the strongest", {{}, {}, {}}, 5, 1000, {{kTroll, 15}}},
        {"after a lost battle, poor: the share of each slot buys the most strength, cheap pawns",
         {{}, {}, {}}, 5, 100, {{kRecruit, 10}}},
        {"wounded slots are topped up with their own class", {{kTroll, 5}, {kTroll, 2}, {kRecruit, 4}}, 5, 200,
         {{kTroll, 3}, {kRecruit, 1}}},
        {"a topped-up army of weak pawns gives its weakest slot to a much stronger class",
         {{kRecruit, 5}, {kRecruit, 5}, {kRecruit, 3}}, 5, 400, {{kRecruit, 2}, {kTroll, 5}}},
        {"no upgrade to a class less than half as strong again", {{kRecruit, 5}, {kRecruit, 5}, {kRecruit, 5}}, 5, 150, {}},
        {"no upgrade when a whole slot of the stronger class is too dear", {{kTroll, 5}, {kTroll, 5}, {kOrc, 5}}, 5, 250, {}},
        {"pawns the barracks does not sell stay; the empty slots get what the purse pays",
         {{kPaladin, 2}, {}, {}}, 5, 200, {{kRecruit, 5}, {kGhoul, 5}}},
        {"nothing to buy with an empty purse", {{kTroll, 1}, {}, {}}, 5, 0, {}},
        {"no cap (no level): nothing", {{}, {}, {}}, 0, 1000, {}},
    };
    for (const Case& c : cases) {
        const auto plan = app::PlanRecruits(c.army, c.cap, kClasses, c.coins);
        EXPECT_EQ(plan, c.plan) << c.what;
        EXPECT_LE(Cost(plan), c.coins) << c.what;
    }
}

TEST(AutoplayArmy, ThePurchasesFillEverySlotOnceTheAutoFillPlacesThem) {
    // What the barracks does: the plan's pawns go into the reserve, then the auto-fill places the
    // strongest. With coins enough, every slot ends at the cap.
    const std::vector<Entry> held = {{kTroll, 3}, {kOrc, 2}, {kRecruit, 1}};
    const int cap = 6;
    const auto plan = app::PlanRecruits(app::FilledArmy(held, cap, kClasses), cap, kClasses, 2000);
    const auto army = app::FilledArmy(With(held, plan), cap, kClasses);
    for (const Entry& slot : army) EXPECT_EQ(slot.count, cap) << slot.id;
    EXPECT_GT(app::ArmyStrength(army, kClasses), app::ArmyStrength(app::FilledArmy(held, cap, kClasses), kClasses));
}

/*
 * Works out army strength, the filling of three slots from held pawns, and a shopping list of
 * recruits. Strength is a class's per-pawn figure times the pawn count, and every choice here
 * compares that product. PlanRecruits expects an army shaped like FilledArmy's result and spends a
 * running purse in three passes, so the order of the passes decides who gets the coins.
 */
#include "app/AutoplayArmy.h"

#include <algorithm>

namespace app {

using core::ListCodec::Entry;

float StrengthOf(const std::vector<OnSale>& classes, int id) {
    for (const auto& c : classes)
        if (c.id == id) return c.strength;
    return 0;
}

float ArmyStrength(const std::vector<Entry>& army, const std::vector<OnSale>& classes) {
    float total = 0;
    // A negative count adds nothing instead of lowering the total.
    for (const Entry& e : army) total += StrengthOf(classes, e.id) * static_cast<float>(std::max(0, e.count));
    return total;
}

std::vector<Entry> FilledArmy(std::vector<Entry> held, int cap, const std::vector<OnSale>& classes) {
    std::vector<Entry> army;
    for (int slot = 0; slot < 3; ++slot) {
        Entry* pick = nullptr;
        float pickPower = 0;
        for (auto& h : held) {
            const float power = static_cast<float>(std::min(h.count, cap)) * StrengthOf(classes, h.id);
            // The strict comparison keeps the earlier class on a tie, while !pick still lets a
            // class of strength 0 fill a slot.
            if (h.count > 0 && (!pick || power > pickPower)) pick = &h, pickPower = power;
        }
        if (!pick || cap <= 0) {
            army.push_back({});
            continue;
        }
        const int n = std::min(pick->count, cap);
        army.push_back({pick->id, n});
        // What is left competes for the next slot, so 25 pawns of a single class at cap 10 become
        // 10, 10 and 5.
        pick->count -= n;
    }
    return army;
}

std::vector<Entry> PlanRecruits(const std::vector<Entry>& army, int cap, const std::vector<OnSale>& classes, int coins) {
    std::vector<Entry> plan;
    auto priceOf = [&classes](int id) {
        for (const auto& c : classes)
            if (c.id == id) return c.price;
        return 0;
    };
    auto buy = [&](int id, int n) {
        if (n <= 0) return;
        // The purse is captured by reference, so each purchase shrinks the budget of the later
        // passes.
        coins -= n * priceOf(id);
        for (auto& p : plan)
            if (p.id == id) return void(p.count += n);
        plan.push_back({id, n});
    };
    // The class on sale that gives a slot the most strength for `budget` (up to `n` pawns), and
    // how many of it.
    auto bestFor = [&classes](int n, int budget) {
        Entry best;
        float bestPower = 0;
        for (const auto& c : classes) {
            // Price 0 means not sold and must not reach the division.
            const int k = c.price > 0 ? std::min(n, budget / c.price) : 0;
            const float power = static_cast<float>(k) * c.strength;
            if (k > 0 && power > bestPower) best = {c.id, k}, bestPower = power;
        }
        return best;
    };
    if (cap <= 0) return plan;
    std::vector<Entry> slots = army;
    slots.resize(3);
    // Wounded slots first: their own class, as many as the cap has room for and the purse pays.
    for (auto& slot : slots)
        if (slot.count > 0 && slot.count < cap)
            if (const int price = priceOf(slot.id); price > 0) {
                const int n = std::min(cap - slot.count, coins / price);
                buy(slot.id, n);
                slot.count += n;
            }
    // Empty slots share what is left.
    int empty = static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const Entry& e) { return e.count <= 0; }));
    for (auto& slot : slots) {
        if (slot.count > 0) continue;
        // The divisor falls with each slot, so unspent coins pass on: with 100 coins and two empty
        // slots, the first may use 50; if it spends 40, the second gets 60.
        slot = bestFor(cap, coins / std::max(1, empty--));
        buy(slot.id, slot.count);
    }
    // Then the weakest slot gives way to a whole slot of a much stronger class.
    auto power = [&classes](const Entry& e) { return StrengthOf(classes, e.id) * static_cast<float>(e.count); };
    // Measured after the top-ups and new slots above. A weakest slot worth 200 is only outbid by a
    // full one worth 300 or more.
    const Entry weakest = *std::min_element(slots.begin(), slots.end(),
                                            [&](const Entry& a, const Entry& b) { return power(a) < power(b); });
    if (const Entry better = bestFor(cap, coins);
        better.count == cap && power(better) >= 1.5f * power(weakest))
        buy(better.id, cap);
    return plan;
}

}  // namespace app

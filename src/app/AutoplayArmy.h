#pragma once
// The automatic player's sums for its army: what the barracks' auto-fill makes of the pawns
// held, and what a player buys to make the army whole.
#include <vector>

#include "core/ListCodec.h"

namespace app {

/// A class the barracks sells: its id, its price a pawn and how strong a pawn is.
struct OnSale {
    int id = 0;
    int price = 0;
    float strength = 0;
};

/// The army the barracks' auto-fill makes from the pawns held (army and reserve together, a
/// count per class): slot after slot the class that is strongest at up to `cap` pawns.
std::vector<core::ListCodec::Entry> FilledArmy(std::vector<core::ListCodec::Entry> held, int cap,
                                               const std::vector<OnSale>& classes);

/// What a player buys at the barracks to make the army whole at `cap` pawns a slot, from the army
/// the auto-fill makes of what is held: every slot topped up with its own class; each empty slot
/// given its share of the purse, spent on the class that makes the slot strongest for it; then,
/// with coins still left, the weakest slot replaced by a whole slot of a class at least half as
/// strong again. `classes` holds every class with its strength and its price where it is on sale
/// (0: not sold). The purchases, one a class, never cost more than `coins`.
std::vector<core::ListCodec::Entry> PlanRecruits(const std::vector<core::ListCodec::Entry>& army, int cap,
                                                 const std::vector<OnSale>& classes, int coins);

/// The strength of a class in the list (0 when it is not there).
float StrengthOf(const std::vector<OnSale>& classes, int id);
/// The strength of an army: its slots' pawns by their class's strength.
float ArmyStrength(const std::vector<core::ListCodec::Entry>& army, const std::vector<OnSale>& classes);

}  // namespace app

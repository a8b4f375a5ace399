#pragma once
// Item ids with a meaning of their own in the rules. The catalogue places these items at these
// positions (the data validator checks it); code names them only from here.

namespace core::ItemIds {

constexpr int kNone = 0;  ///< no item: an empty equipment slot, an empty card

constexpr int kFirstIngredient = 1;  ///< ingredients 1..4: weapon, armor, ring, magic recipes
constexpr int kLastIngredient = 4;
constexpr int kTrainingWeapon = 5;  ///< the guide chest's weapon; the level-2 reward takes it back
/// Ids whose counts the inventory keeps in `HaveMaterials` (the ingredients and the training
/// weapon).
constexpr int kFirstMaterialCount = 1;
constexpr int kLastMaterialCount = 5;

constexpr int kGradeZeroCrystal = 10;  ///< named by a crystal reward of grade 0
constexpr int kFirstCrystal = 11;      ///< the crystal (rune) of grade g is 10 + g
constexpr int kLastCrystal = 15;
/// The crystal of rarity grade `grade` (1..5; grade 0 names kGradeZeroCrystal).
constexpr int CrystalOfGrade(int grade) { return kGradeZeroCrystal + grade; }
/// The grade of a crystal id (11..15 give 1..5), or 0 for any other id.
constexpr int GradeOfCrystal(int id) {
    return id >= kFirstCrystal && id <= kLastCrystal ? id - kGradeZeroCrystal : 0;
}
constexpr bool IsIngredient(int id) { return id >= kFirstIngredient && id <= kLastIngredient; }

constexpr int kRarestPrizeA = 114;  ///< the merchant's rarest prize pool
constexpr int kRarestPrizeB = 115;

constexpr int kFirstRuleRing = 116;
constexpr int kRingMana = 116;          ///< hits fill mana
constexpr int kRingHomeward = 117;      ///< back to town after every battle
constexpr int kRingSkip = 118;          ///< the skip button in battle
constexpr int kRingThrift = 119;        ///< some spells cost no mana
constexpr int kRingPlenty = 120;        ///< bigger coin and ingredient rewards
constexpr int kRingProspector = 121;    ///< crystals of higher grades
constexpr int kRingPlayerStarts = 122;  ///< the player always takes the first turn
constexpr int kRingMercy = 123;         ///< half of the losses come back
constexpr int kRingFullMana = 124;      ///< full mana at the start
constexpr int kRingSparing = 125;       ///< a beaten band stays alive
constexpr int kRingNoMana = 126;        ///< no mana at all
constexpr int kRingNoSpecials = 127;    ///< no class specials
constexpr int kRingSwitch = 128;        ///< choose the acting stack
constexpr int kRingLongHaul = 129;      ///< pays for long battles
constexpr int kLastRuleRing = 129;

constexpr int kFirstSpellBook = 130;
constexpr int kSpellTeleport = 130;  ///< the stacks trade places
constexpr int kSpellCinders = 131;   ///< every stack loses a quarter of its hit points
constexpr int kSpellRenewal = 132;   ///< a wounded stack heals fully
constexpr int kSpellDoom = 133;      ///< a stack is destroyed
constexpr int kSpellReturn = 134;    ///< a destroyed stack comes back
constexpr int kLastSpellBook = 134;

/// Mana a spell book's spell costs; 0 for anything that is not a spell book.
constexpr int SpellCost(int id) {
    switch (id) {
        case kSpellTeleport: return 2;
        case kSpellCinders: return 3;
        case kSpellRenewal: return 4;
        case kSpellDoom: return 4;
        case kSpellReturn: return 5;
        default: return 0;
    }
}

}  // namespace core::ItemIds

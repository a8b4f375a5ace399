#pragma once
#include <string>

namespace core {

/// Stateless rules every scene uses: the only ways coins and crystals change, the coin reward
/// of a level, the rarity rolls and the number and time formats. Main thread only.
class GlobalMethods {
public:
    /// The scene the loading screen opens next ("Map" or "matchScene").
    static inline std::string scene = "Map";
    /// Opens the scene named by `scene` at once, without the loading screen.
    static void GoNextScene();

    /// Adds coins; reports quest progress of kind 8; counts `LogGetFullGold`; saves the store.
    static void GetGold(int value);
    /// Removes coins (callers check the balance first); reports quest progress of kind 10;
    /// counts `LogLoseFullGold`; saves the store.
    static void LoseGold(int value);
    /// Adds crystals; counts `LogGetFullCryst`; saves the store.
    static void GetCrystals(int value);
    /// Removes crystals (callers check the balance first); counts `LogLoseFullCryst`; saves.
    static void LoseCrystals(int value);

    /// The one entry through which battles, the forge and coin changes report quest progress:
    /// every board slot holding quest `questId` advances by `value`, never past its target; the
    /// three stored quest lists are rewritten whole, the map's board (when the open scene has
    /// one) checks for completed quests, and the store is saved.
    static void GetProgressInQuest(int questId, int value);

    /// Base coins of a won battle against an enemy of this level, and of a level-up.
    static int RewardGold(int EnemyLvl);
    /// Rarity grade 1..5 by the general table; 0 for a level outside 1..30.
    static int RarityRoll(int level);
    /// Rarity grade 1..5 by the table used while ring 121 is worn; 0 outside 1..30.
    static int RarityRoll_121Ring(int level);

    /// The hero's level for a total of experience, by the level tables every scene uses (100
    /// from level 1 to 2, each further step 1.6 times the last, truncated), up to `maxLvl`.
    static int LevelOfExperience(int experience, int maxLvl);

    /// Short number format: "999", "1.23K", "-2.5K", "1.5M" (suffixes K M B T Qd Qn Sx Sp Oc).
    static std::string GetSuffixValue(float value);
    static std::string GetSuffixValue2(float value);
    /// Hours:minutes:seconds, hours unbounded: "00:01:15", "100:00:00".
    static std::string FormatTime(float seconds);
    /// Short countdown: "5 h", "12 min", "59 sec", "100 h+", "--" for what is past due.
    static std::string GetClockValue(float seconds);
};

}  // namespace core

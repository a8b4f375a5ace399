#pragma once
#include <string>
#include <vector>

#include "platform/Object.h"

namespace platform {
class Sprite;
}

namespace map {

/// A zone gate: walking into it moves the game to another zone of the world.
///
/// Scene or map object: {"type": "NextZone", "NextPosition": [x, y], "nextZone": 2}.
class NextZone : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;

    /// Where the hero stands in the next zone (world units).
    platform::Vec2 NextPosition;
    /// The zone number the gate leads to.
    int nextZone = 1;
};

/// A herb that sways in the wind. Each herb picks one of two swaying rhythms when the map opens,
/// so a meadow never sways in step.
///
/// Scene or map object: {"type": "HerbSc"}; sways the Sprite on its object.
class HerbSc : public platform::Component {
public:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    /// The swaying rhythm drawn when the map opens: 0 plays "herb", 1 plays "herb2".
    int startAnim = 0;
    /// The state playing now ("herb", "herb2"; "herb3" exists for scenes that ask for it).
    std::string state;

private:
    float phase_ = 0;
    float baseHeight_ = 0;
    bool hasBase_ = false;
};

/// A chest standing on the map. It is open (and hidden) while the game clock is below
/// `NextSpawnTime`, and comes back after the map's chest respawn time.
///
/// Scene or map object: {"type": "ChestOnMap", "ChestRarity": 1..5, "GuideChest": false,
/// "NextSpawnTime": 0}.
class ChestOnMap : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void Update() override;

    /// Opens the chest: its contents go to the chest reward window (when the scene has one) and
    /// it stays open for the map's chest respawn time.
    void OpenChest();
    /// Follows the game clock: open while the clock is below `NextSpawnTime`.
    void Refresh(double curTime);

    int ChestRarity = 1;
    bool GuideChest = false;
    bool isOpen = false;
    int NextSpawnTime = 0;

private:
    bool shownOnce_ = false;
};

/// A band of enemies roaming the map: a level, an army of three slots (a class and a count
/// each) and, once beaten, the clock second it comes back. It shows the token of its strongest
/// class with a level label; a beaten band shows a grave with the countdown to its return.
///
/// Scene or map object: {"type": "EnemyOnMap", "RangeLvl": [low, high], "traningOrc": false,
/// "Facing": 0, "CaseNum": [0, c1, c2, c3], "QuantityInCase": [0, n1, n2, n3]}. The training
/// band keeps its configured army; every other band rolls its own.
///
/// Its looks are child objects with a Sprite each, named by "figure" (the strongest class's
/// token goes into its picture), "label" (the level or the countdown as its emblem) and "grave"
/// (shown while the band is beaten); a part not named is not shown, one named that the band
/// does not have is a fault of the data. "labelMargin" and "labelLetterWidth" fit the label's
/// width to its text: margin plus so much a letter (a letter width of 0 keeps the sprite's own).
/// The world map's bands take all of it from data/prefabs/map_band.json.
class EnemyOnMap : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;

    /// Rolls the band anew (level, classes, counts) and brings it back to life; the training
    /// band only works out its strength and figure from its configured army.
    void GetStatsToEnemy();
    /// Takes the slot classes from a stored "c1-c2-c3" entry; the figure follows them.
    void GetEnemyPawns(const std::string& s);
    /// The band is beaten until clock second `nextTime`.
    void EnemyDie(int nextTime);
    /// The hero touched the band: the battle preview, the map's target and the battle's keys.
    void GiveToEnemyWindow();
    /// Writes the band's army to the `Enemy_Slot_*` keys and saves.
    void EnemyPawnsToCloud();
    /// The short countdown format of the map's labels.
    static std::string GetClockValue(float seconds);
    /// Strength of each slot from the class catalogue, and `indexMax`, the first strongest slot.
    void CountPower();
    /// The label text for clock second `now`: the countdown while dead, else "Lvl n".
    std::string LabelText(double now) const;
    /// LabelText into `out`, in place.
    void WriteLabel(std::string& out, double now) const;

    int RangeLvl[2] = {1, 1};
    bool traningOrc = false;
    int Facing = 0;
    int CaseNum[4] = {0, 1, 1, 1};
    int QuantityInCase[4] = {0, 1, 1, 1};
    float PawnPower[4] = {0, 0, 0, 0};
    int indexMax = 1;
    int Lvl = 1;
    bool IsDead = false;
    int NextSpwnTime = 0;
    int NumberEnemy = 0;
    std::string txtEnemy;
    /// The band's icon and level label on the minimap (the minimap makes them; null without one).
    platform::Sprite* MainSprite_MiniMap = nullptr;
    platform::Sprite* TextMesh_MiniMap = nullptr;
    /// The minimap icon shows the strongest class's token; icon and label only while alive.
    void ShowMiniMap();

    /// The names of the child objects that show the band (see the class comment).
    std::string figure, label, grave;
    float labelMargin = 0;
    float labelLetterWidth = 0;

private:
    /// Shows the strongest class's token and the living or the dead look.
    void ShowFigure();
    /// The sprite of the child named by `key`'s value; null when the value is empty.
    platform::Sprite* FindPart(const char* key, const std::string& name);
    platform::Sprite* figure_ = nullptr;
    platform::Sprite* label_ = nullptr;
    platform::Sprite* grave_ = nullptr;
    /// The camp's own pictures (its Sprites and its children named "Picture"), found once: the
    /// band's looks are switched many times while the map loads its lists.
    std::vector<platform::Sprite*> campSprites_;
    std::vector<platform::Object*> campPictures_;
    bool campFound_ = false;
    bool shownDead_ = false;
};

}  // namespace map

#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Signals.h"
#include "platform/Object.h"
#include "platform/Color.h"

namespace platform::ui {
class Widget;
}

namespace map {

class PlayerControllerMap;
class ChestOnMap;
class EnemyOnMap;

/// A window that opens from the map (a town window: barracks, forge, a shop, the quest board...).
/// Every opener hides the quest, chest and enemy prompts, stops the hero, runs `before`, shows
/// the window and the shared `CloseTown` panel, then runs `after`. `CloseTown` hides every
/// registered window and lets the hero walk again.
struct WindowOpener {
    std::string window;   ///< widget path of the window
    std::string before;   ///< operation binding run before it shows ("" = none)
    std::string after;    ///< operation binding run once it is shown ("" = none)
    std::string onClose;  ///< operation binding run when `CloseTown` closes it ("" = none)
};

/// The world map's controller: rebuilds the map from the store when the scene opens, runs the
/// map's per-frame bookkeeping (the refresh deadlines, the return to town, the labels, band
/// respawns), saves all map state before the map is left, opens the town's windows and routes
/// to the other scenes.
///
/// Scene file: {"type": "OnMapManager", "EnemysSpawnTime": 600, "ChestsSpawnTime": 1800,
/// "QuestSpawnTime": 3600, "FullCoolDownReturn": 300, "TownDot": [x, y],
/// "CameraLimitX": [min, max], "CameraLimitY": [min, max], "PlayerSprites": ["hero_0", ...],
/// "Zones": ["", "Zone1", ...], "ZoneNames": ["", "Greenhollow", ...],
/// "windows": {"ShowBarracksWindow": {"window": "BarracksWindow", "before": "...", "after": "...",
/// "onClose": "..."}, ...}, "LvlUpHeight": [without the sword note, with it],
/// "widgets": {field: widget path, ...}}.
/// A scene object named "TownDot" (from the world map) takes the place of the configured point.
class OnMapManager : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    /// The map controller of the open scene, or nullptr.
    static OnMapManager* Current();

    // ---- start-up and saving
    void sStart();
    void SavePlayerPos();
    void LoadPlayerPos();
    void SaveChests();
    void LoadChests();
    void SaveAll();
    /// What a zone gate saves before the map reopens: everything but the hero's position.
    void SaveForZoneChange();
    /// The camera follows the hero from now on and the hero's contacts begin.
    void cameraOnPlayer();
    /// The main camera eases to the map's object `name` instead of its own point; "" takes it
    /// back (operations "cameraOnBridge" and "cameraOnHero": the course shows the bridge's fall).
    void cameraOnObject(const std::string& name);

    /// "x;y" with a "." decimal point whatever the machine's locale, shortest exact form.
    static std::string EncodePosition(platform::Vec2 p);
    /// Reads "x;y" written with either "." or "," as the decimal point; (0, 0) pieces that do
    /// not read stay 0. Depth is always 0.
    static platform::Vec2 stringToVec(const std::string& text);

    // ---- return to town
    void ReturnToTown();
    void CancelReturnToTown();
    void StopReturnToTown();

    // ---- windows
    /// Adds (or replaces) a window opener reachable as operation `opener` ("ShowForgeWindow").
    void RegisterWindow(const std::string& opener, WindowOpener w);
    /// Opens the window registered under `opener`; false when there is none.
    bool OpenWindow(const std::string& opener);
    /// Hides every registered window and the shared close panel, and frees the hero.
    void CloseTown();
    /// True while a town window (and so the shared close panel) is open.
    bool WindowOpen() const;
    void ShowQuestsWindow() { OpenWindow("ShowQuestsWindow"); }
    void ShowForgeWindow() { OpenWindow("ShowForgeWindow"); }
    void ShowBarracksWindow() { OpenWindow("ShowBarracksWindow"); }
    void ShowSellerOfRarityWindow() { OpenWindow("ShowSellerOfRarityWindow"); }
    void ShowSellerWindow() { OpenWindow("ShowSellerWindow"); }
    void ShowBayerWindow() { OpenWindow("ShowBayerWindow"); }
    const std::map<std::string, WindowOpener>& windows() const { return windows_; }

    // ---- pause and settings
    void PauseOn();
    void PauseOff();
    void ChangeSounds();
    void ChangeVibro();

    // ---- bands and battles
    /// Reads the player's army slots into `PlayerPawn` and `PlayerPawnQuantity` (index 1 to 3).
    void getPlayerPawns();
    /// Fills the battle preview with a band's classes and counts (index 1 to 3) against the
    /// player's army, and grades the fight.
    void WriteEnemyWindow(const int (&EnemyPawnVoid)[4], const int (&EnemyPawnQuantityVoid)[4]);
    /// The preview again with the band last touched (the army or the equipment changed).
    void RefreshEnemyWindow();
    /// The grade of an enemy-to-player strength ratio (0 "Very easy" .. 4 "Deadly"); a ratio
    /// that is not a number (no army at all) keeps `previous`.
    static int GradeOf(float preDifficulty, int previous);
    static const char* GradeText(int grade);
    /// Goes to battle with the band last touched; a much stronger band first asks again.
    void LoadMatchScene();
    /// Applies what the last battle left in the store (run once as the map opens).
    void GetCombatStat();
    void BattleWasClose();
    void BattleWin();
    void BattleLose();
    void BattleSurrender();
    /// A player left with two pawns or fewer and too little gold to buy a band gets six pawns
    /// in the reserve.
    void GetPawnsToThree();
    /// One random armour or weapon of grade `itemRarity` into the inventory.
    void GetRarItem(int itemRarity);
    void LoadEnemys();
    void SaveEnemys();
    /// Rolls every band anew (no save).
    void RollEnemys();
    /// Class ids a band may draw from; entry 0 is never drawn.
    const std::vector<int>& EnemyClassPool() const;
    /// Whether ring `id` is worn in the ring slot.
    static bool RingOn(int id);

    // ---- experience
    /// The level-up window and its reward, for the hero's current level.
    void LvlUp();
    /// Fills the record screen's 17 counters.
    void PlayerLogCalculate();
    /// The keys of the record screen's counters, in label order.
    static const std::vector<const char*>& PlayerLogKeys();

    /// Current game clock second (the scene's clock; 0 when there is none).
    double CurTime() const;
    /// Shows `Zones[zone]` and hides the others; writes the zone's name to the top bar.
    void ShowZone(int zone);

    // ---- the minimap's buttons and zone browser (the MiniMap component does the work)
    void openMiniMap();
    void closeMiniMap();
    void SliderMiniMapChange();
    void MiniMap_NextLocation(int zone);
    /// Whether a component of type `type` ("" = any) in the scene offers operation `op`.
    bool Offers(const std::string& type, const std::string& op) const;
    /// A prompt or window of the map by its field name (the scene file may rename it).
    platform::ui::Widget* W(const std::string& field) const;

    // ---- configured with the scene
    int EnemysSpawnTime = 600, ChestsSpawnTime = 1800, QuestSpawnTime = 3600, FullCoolDownReturn = 300;
    platform::Vec2 TownDot;
    platform::Vec2 CameraLimitX{-1000, 1000}, CameraLimitY{-1000, 1000};
    std::vector<std::string> PlayerSprites;
    std::vector<std::string> Zones;      ///< object name per zone number ("" = none)
    std::vector<std::string> ZoneNames;  ///< shown in the top bar per zone number
    std::vector<int> AvailableEnemyClasses;  ///< class ids bands draw ([0] a placeholder; empty = all)
    std::vector<int> PawnsIdOnSale;  ///< the barracks' sale list the starter pawns come from
    std::vector<platform::ui::Color> color;  ///< colour of each difficulty grade
    /// The level-up window's height without and with the training sword's note (empty: the
    /// window file's height).
    std::vector<float> LvlUpHeight;

    // ---- working state
    std::vector<EnemyOnMap*> Enemys;
    std::vector<ChestOnMap*> Chests;
    std::vector<std::string> NextChestTime;
    int NextReturnTime = 0;
    bool StartReturn = false;
    bool LoadedAll = false;
    bool enemysLoaded = false;
    int PlayerPawn[4] = {0, 0, 0, 0};
    int PlayerPawnQuantity[4] = {0, 0, 0, 0};
    int EnemyPawn[4] = {0, 0, 0, 0};
    int EnemyPawnQuantity[4] = {0, 0, 0, 0};
    float EnemyPower[4] = {0, 0, 0, 0};
    float PlayerPower[4] = {0, 0, 0, 0};
    float EnemyFactor = 0, PlayerFactor = 0, PreDiffictity = 0;
    int Diffictity = 0;
    bool getPawns = false;
    std::vector<std::string> NextSpawnTime, EnemyIsDead, EnemyLvls, MaxEnemyIndex, EnemyPawns;
    /// The band whose prompt is up (its number), or -1.
    int TargetEnemyNum = -1;
    PlayerControllerMap* pc = nullptr;

private:
    std::optional<std::string> cameraPoint_;  ///< the main camera's own point while it looks elsewhere
    mutable std::vector<int> allClasses_;      ///< every class id, the pool without AvailableEnemyClasses
    bool newPawnsWaiting_ = false;   ///< the new-recruits note comes once the level-up window closes
    void ShowNewPawns();
    void FindSceneObjects();
    void Frame();
    void CompleteReturn();
    void MoveToTownDot();
    void ShowToggles();
    void SignIn();
    /// The prompts every window opener hides.
    void HideQuestChestEnemyPrompts();
    /// Runs a binding when some component of the scene offers it (later parts of the map fill
    /// these in; until then the step does nothing).
    bool Step(const std::string& binding);

    // Steps of the start-up and of saving that the bands, quests, inventory, shops and chests
    // fill in. Kept as named steps so the order of the start-up stays right.
    void LoadInventory();
    void ResizeEquipment();
    void LoadQuests();
    void SaveQuests();
    void LoadShops();
    void SaveShops();
    void SaveReserve();
    void RefreshQuestBoard();
    void RefreshCrystalShop();
    void RefreshGoldShop();
    void RespawnEnemys();
    void UpdateMiniMap();
    void UpdatePreviewImages();
    /// Town windows that keep their own copy of the army or the inventory read the store again.
    void ReloadTownCopies();

    std::map<std::string, std::string> widgetNames_;
    mutable std::map<std::string, platform::ui::Widget*> widgetCache_;
    std::map<std::string, WindowOpener> windows_;
    std::map<std::string, bool> stepOffered_;
    bool started_ = false;
    /// Quest progress reported anywhere in the game raises the quest board's alert.
    core::Signal<int, int>::Connection questProgress_;
};

}  // namespace map

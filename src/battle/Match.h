#pragma once
// The battle controller: one in the battle scene, holding the state every battle component
// reads and writes. This file declares all of that state. The setup of a battle (loading both
// armies, the pre-battle screen, the experience tables, placing the pawns, the battle clock,
// leaving for the map) is in Match.cpp; the turn cycle in MatchTurns.cpp, the outcome in
// MatchOutcome.cpp and mana and spells in MatchMagic.cpp.
#include <array>
#include <string>
#include <vector>

#include "core/Catalogues.h"
#include "platform/Object.h"
#include "battle/UiManager.h"
#include "platform/ui/Widget.h"

namespace core {
class GameTimer;
}

namespace battle {

class PawnStats;
class TempStats;
class UiManager;
class Player;
class Enemy;
class Pull;

/// Per-slot lists have 4 entries (index 0 unused), per-pawn lists 7 (index 0 unused); a pawn's
/// global number is its slot for the enemy and slot + 3 for the player.
class Match : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    core::GameTimer* gameTimer = nullptr;  ///< the scene's game clock
    bool MatchOver = false;      ///< won, lost or drawn: no further turn starts
    bool playerWon = false;      ///< set 1.5 s after a victory (starts the experience bar)
    bool enemyWon = false;
    bool drawMatch = false;
    bool haveDeads = false;      ///< a stack died in this turn's count
    int GameStep = 1;            ///< turn-step counter shown in the interface
    int PawnGlobalNumber = 0;    ///< global number of the acting pawn
    bool PlayerCanGo = false;    ///< ring 128's choice countdown runs
    float TurnTime = 0;          ///< seconds of that countdown (real time)
    float GlobalMatchTime = 0;   ///< seconds spent in battles in total, this one included
    std::vector<core::ClassData> classData;  ///< the class catalogue
    std::array<int, 4> Slot{};   ///< the player's army as loaded: class ids
    std::array<int, 4> Quant{};  ///< and counts
    std::array<bool, 4> EnemyStoped{true, true, true, true};  ///< each pawn at rest
    std::array<bool, 4> PlayerStoped{true, true, true, true};
    std::array<PawnStats*, 4> PlayerStats{};
    std::array<PawnStats*, 4> EnemyStats{};
    int whoseTurn = -1;          ///< 0 the player's turn, 1 the enemy's, -1 before the first
    int CurPlayersPawn = -1;     ///< each side's acting slot 1..3
    int CurEnemysPawn = -1;
    std::array<Enemy*, 4> enemyPawn{};    ///< the pawn controllers, set by the controllers
    std::array<Player*, 4> playerPawn{};
    std::array<PawnStats*, 7> AllPawnStats{};
    std::array<TempStats*, 7> tempStats{};
    Pull* pull = nullptr;        ///< the launch control
    UiManager* ui = nullptr;
    bool playersStoped = true;   ///< all three pawns of the side at rest
    bool enemysStoped = true;
    bool canChangeStep = false;  ///< a turn started less than 2 s ago
    float timeByStop = 0;        ///< seconds every pawn has been at rest
    std::vector<int> playerAlive, enemyAlive;             ///< living slots, ascending
    std::vector<int> canHealPlayerNum, canHealEnemyNum;   ///< wounded living non-acting slots
    bool canDmg = false;         ///< the damage count is armed
    std::string bam = "bam";     ///< object template of a hit effect
    std::vector<int> PlayersSlotId;  ///< the hero's equipment: item id per equipment slot
    std::array<int, 5> Stat{};   ///< equipment totals: PDmg, PDef, MDmg, MDef, Hp
    int CoinsToRestart = 0;
    std::array<Widget*, 2> CoinsToSurrenerTxt{};  ///< the restart price in two windows
    int EnemyLvl = 0;
    std::array<bool, 7> Deads{};  ///< the stack has died in this battle
    int PreLvl = 0, lvl = 0;      ///< the hero's level before and after the last refresh
    int VisibleExp = 0;           ///< experience within the current level
    int Maxlvl = 10;              ///< the highest level (configured)
    std::vector<int> expToLevel;  ///< experience from level k - 1 to level k
    std::vector<int> innerExp;    ///< total experience at which level k begins
    Widget* expSlider = nullptr;
    Widget* lvlText = nullptr;
    Widget* lvlTextAnim = nullptr;  ///< plays "LvlTextAnim" (the level text unless configured)
    Widget* expText = nullptr;
    float curExp = 0;             ///< experience shown by the bar
    int InnerWinExp = 0;          ///< what the bar fills to after a victory
    int PlusExp = 0;              ///< experience a victory brings
    int PlusGold = 0, IngrType = 0, IngrValue = 0, CrystRarity = 0, CrystValue = 0;
    std::array<Widget*, 4> Values{};      ///< victory window: experience, coins, ingredients, crystals
    std::array<Widget*, 2> ImagesLoot{};  ///< victory window: ingredient icon, crystal icon
    std::array<Widget*, 4> IcoPawn{}, PawnValue{};          ///< victory window, per slot
    Widget* OnMapBtn = nullptr;
    std::array<Widget*, 4> IcoPawnLose{}, PawnValueLose{};  ///< defeat window, per slot
    bool CanAuto = true, CanTime = true;
    bool AutoThisTurn = false;
    bool AutoBattleInGameBool = false;
    int TimeScaleIntInGame = 1;  ///< battle speed, 1..MaxTimeScale
    int Mana = 0;
    std::string teleport = "teleport";  ///< object template of the teleport effect
    std::vector<platform::Vec2> vv;      ///< working list of the teleport spell
    Widget* skillAnim = nullptr;         ///< the spell button ("Mana" state)
    std::array<Widget*, 4> ChangeBers{};  ///< ring 128's switch buttons, per slot
    bool CanSpecial = true;
    float TimeToSpecial = 0;
    int needMana = 0;
    bool LoadedAll = false;
    /// The auto-battle switch: [0] shown while on, [1] while off; and its glow.
    std::array<Widget*, 2> AutoBattleBtn{};
    Widget* AutoGlow = nullptr;

    void ReadConfig(const platform::Config& entry) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnApplicationPause(bool paused) override;

    /// Reads both armies, the battle time and the equipment.
    void Load();
    /// Refreshes the level display from `curExp`; at the top level the stored experience is
    /// lowered to the last table entry.
    void CountLevel();
    /// Starts the battle: places the pawns, prices the restart, counts the experience a victory
    /// brings, applies the speed and marks a battle under way. Runs once per battle.
    void StartMatch();
    /// Writes the loaded army back and saves.
    void TempSave();
    /// Back to the map through the loading screen.
    void LoadMap();
    /// The app is closing: the battle time and the clock are written and saved.
    void OnApplicationQuit() override;
    /// Shuffles the points in place and returns them.
    std::vector<platform::Vec2>& VMix(std::vector<platform::Vec2>& points);

    /// Fills `expToLevel` and `innerExp` for `Maxlvl` levels (entries 0 and 1 kept).
    void FillExperienceTables();
    /// The level of an experience total by the tables.
    int LevelOf(int experience) const;
    /// Whether the hero wears this item in any equipment slot.
    bool IsWorn(int itemId) const;
    /// The worn spell book's id, or 0.
    int WornSpell() const;
    /// The experience a victory brings and the restart price, by the tutorial stage, the
    /// enemy's level and the stored experience and coins.
    void CountRewards();
    /// The game clock's pause (a no-op while the scene has no clock). Its speed follows the
    /// game's speed (core::GameSpeed).
    void SetClockPaused(bool paused);
    /// Has StartMatch run in this battle.
    bool MatchStarted() const { return started_; }

    // ---- turn cycle
    /// Works a stack's damage figure out again from its units (after a count or a revival).
    void RefreshDamage(PawnStats& ps);
    /// Every frame: the specials cooldown, the turn markers, ring 128's countdown, the acting
    /// pawn's global number, rest detection and, after a victory, the experience bar.
    void Update() override;
    /// The first turn (called by name 0.7 s after the start): who starts, and with which stack.
    void FirstTurn();
    /// The turn change (called by name after a settlement, by ring 128's countdown and by the
    /// skip button). Refused, apart from counting a `GameStep`, while a turn started less than
    /// 2 s ago or while the bodies have not rested for more than 1 s.
    void nextTurn();
    /// Settles the turn: every shown stack takes its accumulated changes; the next turn follows
    /// after 1 s (nothing changed), 5 s (a stack died) or 2 s.
    void CountDamage();
    /// Rebuilds the alive lists, then checks for the end of the battle.
    void whoAlive();
    /// Ends the battle when a side has no living stack (once).
    void WhoWin();
    void playerNext();
    void enemyNext();
    /// Rebuilds the lists of wounded, living, non-acting slots a healer may aim at.
    void WhoCanBeHealed();
    /// Hides both turn banners; a turn change is allowed again (called by name 2 s into a turn).
    void hideWhoseSteps();
    /// The auto-battle button: toggles the switch, which takes effect at the next turn change.
    void autoBattle();
    void AutoOn();
    void AutoOff();
    /// Ring 128: hands the turn to another living slot of the player (1..3).
    void ChangePlayerPawnBers(int pawn);
    /// The computer plays both sides to the end: presses start and switches auto-battle on.
    void Autoplay();
    /// Gains a whole number of mana drawn from min to max inclusive (nothing without a spell
    /// book); the pool never passes 5.
    void PlusManaVoid(int min, int max);
    /// The acting-stack rule: the first living slot after `current`, wrapping to the first;
    /// `current` itself when nobody lives.
    static int NextSlot(int current, const std::vector<int>& alive);
    /// Registers the turn cycle's operations by name (from Awake).
    void RegisterTurnOperations();
    // ---- outcome
    /// The end of a battle: rewards or losses into the store, the result window, the
    /// hand-over keys for the map.
    void WinMatch();
    void LoseMatch();
    void DrawMatch();
    /// Starts the experience bar (called by name 1.5 s after a victory).
    void DelayedWin();
    /// The paid restart from the result windows: the same battle again, the army as it came.
    void restartMatch();
    /// Gives up: the map counts the battle as surrendered. Only while CanSurrender().
    void surrenderMatch();
    /// A battle is under way (`CombatType` 1) and has no result yet: before the start the
    /// pre-battle panel's retreat is the free way out, and a result is never turned into a
    /// surrender.
    bool CanSurrender() const;
    /// Fills the experience bar after a victory, one step per frame; then offers the map button.
    void AnimateWinExperience();
    /// Registers the outcome's operations by name (from Awake).
    void RegisterOutcomeOperations();
    // ---- mana and spells (MatchMagic.cpp; `PlusManaVoid` is with the turn cycle)
    /// Pays mana; the pool never drops below 0. Hides the pips above what is left.
    void MinusManaVoid(int value);
    /// The spell button: casts the worn spell when the mana pays for it (with ring 119 three
    /// casts in ten are free), otherwise shows the no-mana notice. Nothing without a spell book.
    void UseMagic();
    /// Teleport: the stacks on the board trade places by a random shuffle of their positions.
    void magic130();
    /// Every stack on the board loses a quarter of its full hit points (rounded towards zero).
    void magic131();
    /// One wounded stack, of either side, drawn at random, regains its full hit points.
    void magic132();
    /// One stack, of either side, drawn at random, is destroyed at once.
    void magic133();
    /// One destroyed stack, of either side, drawn at random, comes back at full strength.
    void magic134();
    /// After spells 133 and 134 (called by name 3.5 s later): pulling and the spell button come
    /// back; a side left with nobody on the board ends the battle.
    void skillActive();
    /// The spell button's "Mana" state: played while a spell is worn and the mana pays for it,
    /// stopped otherwise (every frame of a turn).
    void ManaFlag();
    /// Hides the notice that names the last spell's effect (called by name).
    void HideSpellNotice();
    /// Registers the operations above by name (from Awake).
    void RegisterMagicOperations();
    /// Real seconds since the ready spell button last pulsed.
    float manaPulseTime = 0;

private:
    void FindParts();
    /// A class of the catalogue; an id outside it reads as the "none" entry.
    const core::ClassData& ClassOf(int classId) const;
    void ShowPreBattle();
    void ShowRestartPrice();
    void WriteTimes();
    bool started_ = false;
    Color restartTextColor_;  ///< the restart price's colour while the coins suffice
};

}  // namespace battle

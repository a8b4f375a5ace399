#pragma once
// The battle scene's interface: the screens before and during the battle, the game-speed
// controls, the health bars that follow the pawns, the visibility switches, the army cards, the
// notices, the floating texts, the turn counter and the statistics window of a pawn.
#include <array>
#include <string>
#include <vector>

#include "core/Catalogues.h"
#include "platform/Object.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace platform {
class Scene;
}

namespace battle {

class Match;

using Widget = platform::ui::Widget;
using Color = platform::ui::Color;

// The null-safe widget setters and the colour lists of the interface, as the battle uses them.
using platform::ui::ColorAt;
using platform::ui::Play;
using platform::ui::ReadColors;
using platform::ui::SetBarRange;
using platform::ui::SetBarValue;
using platform::ui::SetPicture;
using platform::ui::SetText;
using platform::ui::SetTextColor;
using platform::ui::Show;
using platform::ui::ShowEmptySlot;

/// The battle interface. Arrays of per-pawn widgets are indexed by global number 1..6 (enemy
/// 1..3, player 4..6), arrays of per-slot widgets by slot 1..3; index 0 holds no widget.
class UiManager : public platform::Component {
public:
    // ---- screens
    Widget* gameUi = nullptr;
    Widget* BeforeMatch = nullptr;
    Widget* secondButtonsInPause = nullptr;
    Widget* TrainingMessage = nullptr;
    Widget* ReturnToMapBtn = nullptr;
    std::array<Widget*, 2> AutoAndTimeBtns{};

    // ---- outcome windows (filled by the outcome of the battle)
    Widget* WindowWon = nullptr;
    Widget* WindowLose = nullptr;
    Widget* WindowDraw = nullptr;

    // ---- game speed
    int MaxTimeScale = 3;
    std::array<Widget*, 1> TimeScale{};  ///< [0] shows the speed ("2x")
    std::vector<Color> TimeColors;       ///< [0] inactive, [n] speed n
    Widget* TimeScaleSlider = nullptr;
    Widget* HandleSlider = nullptr;       ///< the slider's handle image
    std::array<Widget*, 4> TimeText{};    ///< [1..3] under the slider positions
    std::array<Widget*, 4> ScaleTimeLight{};
    Widget* TimeScaleInfo = nullptr;      ///< notice "Time scale = N"

    // ---- turn display and notices
    std::array<Widget*, 2> StepText{};
    std::array<Widget*, 2> WhoseStep{};  ///< [0] player's turn banner, [1] enemy's turn banner
    Widget* EnemyTurn = nullptr;
    Widget* AutoBattle = nullptr;
    Widget* AutoBattleOn = nullptr;
    Widget* AutoBattleOff = nullptr;
    Widget* JustAutoBattleOn = nullptr;
    Widget* JustAutoBattleOff = nullptr;
    Widget* NoMana = nullptr;
    Widget* BersText = nullptr;
    Widget* skipBtn = nullptr;

    // ---- army cards
    std::array<Widget*, 4> PlayerCard{}, EnemyCard{};
    std::array<Widget*, 4> PlayerCardContainer{}, EnemyCardContainer{};
    std::array<Widget*, 7> GlobalCards{};
    std::array<Widget*, 4> PlayersIcon{}, EnemysIcon{};
    std::array<Widget*, 7> GlobalIcon{};
    std::array<Widget*, 7> GlobalSizeOnCard{}, GlobalSizeOnCardCircle{}, GlobalSizeCircle{};
    std::array<Widget*, 4> MyArmyImage{}, MyArmyText{};
    /// The enemy's army on the pre-battle screen, per slot.
    std::array<Widget*, 4> EnemyArmyImage{}, EnemyArmyText{};
    /// Pre-battle screen: the experience a victory brings, the restart price, the hero's level.
    Widget* WinExpText = nullptr;
    Widget* RestartPriceText = nullptr;
    Widget* HeroLevelText = nullptr;
    /// The pre-battle screen's start button: it becomes usable once the stacks are loaded.
    Widget* StartButton = nullptr;

    // ---- health bars
    std::array<Widget*, 7> BarObj{}, HealthText{};
    std::array<Widget*, 7> ColorSlider{}, WhiteSlider{}, WhiteSlider2{}, HealingSlider{};
    float yOffset = 10;  ///< height of a bar above its pawn, board units
    /// The highest a bar goes on the screen (layout units, y down): below the enemy army cards.
    float barTop = 0;
    bool StatsLoaded = false;

    // ---- visibility switches: [0] shown while visible, [1] while hidden
    std::array<Widget*, 2> visibleHealth{}, visiblePawns{};

    // ---- floating texts: widget template names and colours
    std::string DamageTetxtBar = "DamageTetxtBar";
    std::string PawnDmgEnemy = "PawnDmgEnemy";
    std::string PawnDmgPlayer = "PawnDmgPlayer";
    std::string Special = "Special";
    /// [0] damage, [1] healing, [2] warning (a count below the level, coins short of a price)
    std::vector<Color> damageOrHealColor;
    /// Seconds a floating text stays before it is removed.
    float floatingTextLife = 1.2f;

    // ---- statistics window
    Widget* StatsWindow = nullptr;
    std::array<Widget*, 8> textStat{};
    Widget* icon = nullptr;
    std::vector<Color> colors;           ///< [0] player, [1] enemy
    std::vector<Color> DamageTypeColor;  ///< [0] plain special, [1] healing or area, [2] none

    // ---- magic
    Widget* skillBtn = nullptr;
    Widget* SkillName = nullptr;
    Widget* MagicIcon = nullptr;
    Widget* BlackSkill = nullptr;
    std::array<Widget*, 6> ManaObj{};  ///< pip k (1..5) shown while mana >= k
    Widget* ManaOfSkillContainer = nullptr;
    Widget* ManaOfSkill = nullptr;
    Widget* ManaContainer = nullptr;
    const core::ItemsList* item = nullptr;

    // ---- links
    Match* match = nullptr;
    Widget* pauseWindow = nullptr;

    void ReadConfig(const platform::Config& entry) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    /// Starts the battle of a tutorial (called by name 5 s after the scene opens).
    void DelayStartMatch();
    /// The speed slider moved (or the battle loaded its last speed).
    void SLiderTimeScaleChange();
    /// A press on the 1x/2x/3x labels under the slider (a slider of its own over them, the
    /// `TimeScaleLabels` widget, gives the speed under the pointer): the slider goes there.
    void TimeScaleLabelPressed(float speed);
    Widget* TimeScaleLabels = nullptr;
    /// The cycling speed button.
    void ScaleTime();
    /// Fills the health bars and applies the remembered hit-point visibility.
    void StartSliders();
    void VisibleHealth();
    void InvisibleHealth();
    void VisiblePawns();
    void InvisiblePawns();
    /// Places every health bar over its pawn.
    void SlidersPosition();
    void HideAllMessage();
    /// Raises the acting player card (slot 1..3); the others go back down.
    void playerTurnForCards(int card);
    /// Drops the acting enemy card (slot 1..3); the others go back up.
    void enemyTurnForCards(int card);
    /// Shows the name of a special over a pawn's health bar.
    void specialOnUi(const std::string& specialName, int GlobalNumber);
    void EnemyUiUpdate(int Number, int GlobalNumberPawns, float EHp, float EQuant, const std::string& ESpite, float EDmg);
    void PlayerUiUpdate(int Number, int GlobalNumberPawns, float PHp, float PQuant, const std::string& PSpite, float PDmg);
    void StatsWindowOpen(bool MyPawn, const std::string& sprite, const std::string& name, bool DamageType, float Damage,
                         float Hp, float FullHp, float Quant, float FullQuant, float weight, int specialSkillNumber,
                         float SkillValue);
    void StatsWindowClose();

    // ---- settings and pause
    void ChangeSounds();
    void ChangeVibro();
    /// Opens the pause window, unless the game is already stopped.
    void PauseOn();
    /// Closes the pause window and restores the battle speed.
    void PauseOff();
    void PauseOnWithoutWindow();

    /// Copies a widget template under `parent` at local position zero; it is removed after
    /// `floatingTextLife` seconds of real time.
    Widget* SpawnFloating(const std::string& templateName, Widget& parent, float scale = 1.f);
    /// Floating texts still on screen.
    size_t FloatingCount() const { return floating_.size(); }
    /// A board point on the screen (layout units) through the main camera; false without one.
    bool WorldToScreen(platform::Vec2 world, platform::Vec2& out) const;

private:
    void WriteSpeedText();
    void ApplySpeed(int speed);

    struct Floating {
        Widget* widget = nullptr;
        float age = 0;
        bool grow = false;  ///< starts at scale zero and pops in
    };
    std::vector<Floating> floating_;
};

}  // namespace battle

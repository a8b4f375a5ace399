#pragma once
#include <array>
#include <string>

#include "platform/Object.h"

namespace platform::ui {
class Widget;
}

namespace dialogs {

class DialogsManager;

/// The guide's dialog for a stage of the course, or -1 when she has nothing to say.
int GuideDialogFor(int stage);
/// The battle trainer's dialog for a stage of the course, or -1.
int TrainerDialogFor(int stage);
/// The guide's place (0..4) for a stage when the map opens; -1 leaves her where the map put her.
int GuidePlaceFor(int stage);
/// Which of the three hint buttons flashes while the army and the weapon are got ready (stage 4):
/// `pawns` is the sum of the army's three slot counts, `tab` the hero's open window (0 the bag,
/// 1 the army, 2 neither). -1: none flashes.
int FlashingButton(int stage, int pawns, int tab);

/// The training course on the world map. When the map opens it puts the course's people and
/// things where the stage wants them (the guide at her place, the beginners, the bridge whole or
/// broken, the orc band); it answers the hero's talks with the guide, the trainer and the
/// beginners, starts the trainer's battle, breaks the bridge, lets the player skip the course
/// and gives the beginners back to a player left with too few pawns.
///
/// Scene file: {"type": "Training", "FullCoolDownReturn": 300, "widgets": {...}}. Operations:
/// GuideSpeak, TrainerSpeak, BeginnersSpeak, TrainerFight, BridgeDestroy, SkipTraining,
/// TempArenaWin, GetPawnsOnLoseTreaning, OpenHint.
class Training : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    int FullCoolDownReturn = 300;  ///< seconds until the next return to town after a skip
    float bridgeFall = 0;          ///< seconds left of the bridge's fall (0: not falling)
    /// The camera's way over to the bridge, then the planks' sinking, seconds.
    static constexpr float kBridgeLead = 0.6f, kBridgeSink = 1.2f;
    static constexpr float kBridgeFallTime = kBridgeLead + kBridgeSink;

    Widget* NewPawns = nullptr;  ///< the map's new-pawns message (optional)
    /// Buttons of the map that the course keeps hidden until its end (the return to town).
    std::array<Widget*, 2> Btns{};
    /// The hint buttons of stage 4: 0 the army window's auto-fill, 1 the army button, 2 the bag button.
    std::array<Widget*, 3> animButtons{};
    /// The hero's windows standing for the open tab: 0 the bag, 1 the army (neither open: 2).
    std::array<Widget*, 2> charWindow{};
    Widget* OpenPlayerInfo = nullptr;     ///< the hint pointing at the hero's buttons
    Widget* OpenPlayerInfoBtn = nullptr;  ///< its button: opens the window the hint is about
    static constexpr float kFlashTime = 0.9f;  ///< seconds of one flash of a hint button

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;
    void Update() override;

    void PlaceObjects();
    void GuideSpeak();
    void TrainerSpeak();
    void BeginnersSpeak();
    void TrainerFight();
    void BridgeDestroy();
    void SkipTraining();
    void TempArenaWin();
    void GetPawnsOnLoseTreaning();
    /// The hint's button: opens the army while it is not full, else the bag.
    void OpenHint();
    /// The hero's open window as a tab (0 the bag, 1 the army, 2 neither).
    int OpenTab() const;
    /// The sum of the army's three slot counts.
    static int ArmyPawns();
    /// Puts the guide at her place `place` (0..4) of the map.
    void MoveGuide(int place);
    /// Saves the map and opens it anew through the loading screen; with `toTownDot` the hero
    /// goes home first (the town's point, zone 1).
    void BackToTown(bool toTownDot);

private:
    void UpdateHints();
    int hintStage_ = -1;  ///< the stage the hints were last updated for
    DialogsManager* Dialogs() const;
    void Show(const char* object, bool on);
    void BrokenBridge(bool orcs);
};

}  // namespace dialogs

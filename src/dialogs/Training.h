#pragma once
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

/// The training course on the world map. When the map opens it puts the course's people and
/// things where the stage wants them (the guide at her place, the beginners, the bridge whole or
/// broken, the orc band); it answers the hero's talks with the guide, the trainer and the
/// beginners, starts the trainer's battle, breaks the bridge, lets the player skip the course
/// and gives the beginners back to a player left with too few pawns.
///
/// Scene file: {"type": "Training", "FullCoolDownReturn": 300, "widgets": {...}}. Operations:
/// GuideSpeak, TrainerSpeak, BeginnersSpeak, TrainerFight, BridgeDestroy, SkipTraining,
/// TempArenaWin, GetPawnsOnLoseTreaning.
class Training : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    int FullCoolDownReturn = 300;  ///< seconds until the next return to town after a skip
    float bridgeFall = 0;          ///< seconds left of the bridge's fall (0: not falling)
    static constexpr float kBridgeFallTime = 1.2f;

    Widget* NewPawns = nullptr;  ///< the map's new-pawns message (optional)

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

private:
    DialogsManager* Dialogs() const;
    void Show(const char* object, bool on);
    void BrokenBridge(bool orcs);
    void MoveGuide(int place);
    void BackToTown(bool toTownDot);
};

}  // namespace dialogs

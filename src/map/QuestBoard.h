#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/Catalogues.h"
#include "core/Signals.h"
#include "platform/Object.h"

namespace platform::ui {
class Widget;
}

namespace map {

/// The town's quest board: five quest slots kept in the store's three quest lists, the board's
/// window (per slot the quest's text, its progress bar, the reward and the take button) and the
/// alert that tells the hero a reward is waiting.
///
/// Scene file: {"type": "QuestsBoard", "QuestSpawnTime": 3600, "Reward": 2, "RefreshPrice": 50,
/// "ComentQuestComplete": "QuestAlert", "widgets": {...}}. The quest catalogue comes from the
/// game's catalogues; entry k has id k, and entries 0 and 1 are never offered.
class QuestsBoard : public platform::Component {
public:
    using Widget = platform::ui::Widget;
    static constexpr size_t kSlots = 6;  ///< entry 0 is written and never read

    // ---- configured with the scene
    int QuestSpawnTime = 3600;  ///< seconds a board lasts
    int Reward = 2;             ///< crystals per finished quest
    int RefreshPrice = 50;      ///< crystals for a new board before its time
    std::string ComentQuestComplete = "QuestAlert";  ///< the alert's widget template

    // ---- widgets, per slot 1..5
    std::array<Widget*, kSlots> ProgressQuests{}, CompleteQuests{}, questsText{}, sliderQuests{},
        sliderQuestsText{}, QuestRevardValues{}, BtnsQuests{};
    Widget* Coments = nullptr;            ///< where alerts appear
    Widget* TextQuestsComplete = nullptr;  ///< the text of the last alert
    Widget* OopsCrystal = nullptr;         ///< "not enough crystals" (optional)

    // ---- state
    std::vector<core::QuestData> questData;
    std::array<int, kSlots> acceptedQuests{}, valueInQuest{}, curValueInQuest{};
    std::vector<std::string> acceptedQuestsStr, valueInQuestStr, curValueInQuestStr;
    int completedQuest = 0;      ///< finished quests whose reward waits
    int CompleteQuestAlert = 0;  ///< completedQuest at the last alert (0 when the scene opens)

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;

    void SaveQuests();
    void LoadQuests();
    /// Five different quests, targets by the hero's level; the deadline moves on.
    void GenerateQuests();
    void RefreshQuests();
    /// Takes the reward of slot `QuestNum` (1..5); a slot that is not finished gives nothing.
    void GetQuestRevard(int QuestNum);
    void manuallyRefrashQuests();
    void HowQuestsComplete();
    void QuestCompleteComment();
    /// The alert fades after a while; it is made again at the next higher count.
    void FadeQuestAlert();
    static constexpr float kAlertSeconds = 5.f;

    /// The hero's level, which sets the quests' targets.
    int HeroLevel() const;
    /// The alert's text for `count` finished quests.
    static std::string AlertText(int count);

private:
    void SetSlotLook(size_t slot, bool finished);
    std::array<platform::Color, kSlots> baseColor_{};
    std::array<platform::Color, kSlots> baseOutline_{};
};

}  // namespace map

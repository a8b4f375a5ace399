#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/WanderingTrade.h"
#include "platform/Object.h"

namespace platform::ui {
class Widget;
}
namespace core {
struct DialogData;
}

namespace dialogs {

class Training;

/// Seconds of game time between two typed characters.
constexpr float kTypeDelay = 0.03f;

/// Speaker names by speaker number; another number keeps the name shown before.
const char* SpeakerName(int speaker);
using core::GamblerStake;
using core::MerchantPrice;
/// Byte length of the UTF-8 character that starts at `at` (1 for a stray byte).
size_t CharLength(const std::string& text, size_t at);

/// The one dialog box of the world map. It types a dialog of the catalogue phrase by phrase,
/// one character every kTypeDelay seconds, shows the whole phrase on a tap, goes on to the next
/// phrase, replays the dialog and closes it. The hero stands still while it is open. Closing
/// some dialogs moves the training course on; the traders' dialogs end with their buttons.
///
/// Scene file: {"type": "DialogsManager", "SpeakerSprite": ["portrait_guide", ...],
/// "widgets": {...}}. Operations: OpenDialog(num), nextPhrase, ScrollDownText, closeDialog,
/// Repeat, StartDialog_Npc1, StartDialog_Npc2, forTraning. The traders' buttons show the
/// gambler's streak and the merchant's prize as the map's wandering traders hold them.
class DialogsManager : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    std::vector<std::string> SpeakerSprite;  ///< portraits by speaker number

    // ---- widgets
    Widget* DialogWindow = nullptr;
    Widget* Speaker = nullptr;
    Widget* MainDialog = nullptr;
    Widget* SpeakerIcon = nullptr;
    Widget* ScrollDownBtn = nullptr;
    std::array<Widget*, 2> NextBtn{};
    Widget* CloseDialog = nullptr;
    Widget* Npc1Btn = nullptr;         ///< the gambler's stake button
    Widget* Npc1_GoldText = nullptr;   ///< its stake
    Widget* Npc2Btn = nullptr;         ///< the merchant's buy button
    Widget* Npc2_GoldText = nullptr;   ///< its price
    Widget* Npc2_itemIco = nullptr;    ///< the merchant's prize
    Widget* Npc2_itemValue = nullptr;
    Widget* TrainerFightBtn = nullptr; ///< the battle trainer's fight button
    Widget* SkipTrainingBtn = nullptr; ///< leaves the course; offered in the guide's course dialogs
    Widget* HeroHint = nullptr;        ///< the course's hint at the hero button
    Widget* HeroHintBtn = nullptr;

    // ---- state
    int NumDialog = -1;
    int NumPhrase = 0;
    bool typing = false;
    size_t typed = 0;      ///< bytes of the phrase typed so far
    float wait = 0;        ///< game seconds until the next character
    int speakerShown = 0;  ///< the speaker whose name is shown

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Update() override;

    static DialogsManager* Current();

    void StartDialog(int num);
    void nextPhrase();
    void ScrollDownText();
    void closeDialog();
    void Repeat();
    void StartDialog_Npc1();
    void StartDialog_Npc2();
    void forTraning();

    bool IsOpen() const;
    /// The dialog being shown (an empty one when the number is not in the catalogue).
    const core::DialogData& Dialog() const;
    bool LastPhrase() const;

private:
    /// The map's wandering traders (null in a scene without them).
    core::WanderingTradeState* Traders() const;
    void TypePhrase();
    void StopHero(bool stop);
    /// The training course of the map (null on a map without it).
    Training* Course() const;
    void GrantStarterPawns();
};

}  // namespace dialogs

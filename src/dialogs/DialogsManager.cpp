/*
 * Runs the map's dialog window: it types a phrase out character by character, offers the buttons
 * that fit the dialog, and moves the training course on when certain talks are closed. StartDialog
 * resets the window and hands over to TypePhrase, Update adds characters as time passes, and
 * ScrollDownText ends the phrase and decides which buttons appear. nextPhrase then types the
 * following phrase, or closeDialog ends the talk. NumDialog, NumPhrase and typing carry the state
 * between these calls, while course stage, coins and cooldowns are read from the save store when
 * needed.
 */
#include "dialogs/DialogsManager.h"

#include <algorithm>
#include <cmath>

#include "core/Catalogues.h"
#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"
#include "dialogs/Training.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace dialogs {

RPG_REGISTER_COMPONENT(DialogsManager)

namespace ui = platform::ui;
using core::GlobalMethods;

namespace {

// Null until a manager wakes; the latest one to run Awake is what Current returns.
DialogsManager* gCurrent = nullptr;

core::SaveStore& Store() { return core::SaveStore::Instance(); }

int Now() { return core::GameTimer::NowSeconds(); }

/// Calls an operation of another part of the map when the scene has it; parts still to come
/// are named here and their steps do nothing meanwhile.
void CallIfOffered(platform::Scene& scene, const std::string& binding) {
    // The lookup comes first so that a scene without the operation simply skips the step.
    if (scene.FindOperation(binding)) scene.CallOperation(binding);
}

void LogEvent(const char* name) {
    if (platform::Engine::Exists()) platform::Engine::Get().analytics.LogEvent(name);
}

/// The dialogs of the two wandering traders.
constexpr int kGamblerOffer = 16, kGamblerPoor = 17, kGamblerWon = 18, kGamblerWaiting = 20;
constexpr int kMerchantOffer = 22, kMerchantPoor = 23, kMerchantWaiting = 24;
// Both ends are included, so dialogs 25 to 30 count as prize dialogs.
constexpr int kPrizeFirst = 25, kPrizeLast = 30;
constexpr int kBeginners = 2;

}  // namespace

// Gives null for a number outside 0 to 5, which TypePhrase takes as a sign to leave the shown name
// and picture alone.
const char* SpeakerName(int speaker) {
    static const char* const kNames[] = {"Guide:", "You:", "Beginners:", "Battle trainer:", "Leprechaun:",
                                         "Treasure hunter:"};
    return speaker >= 0 && speaker < 6 ? kNames[speaker] : nullptr;
}

// Byte length of the UTF-8 character starting at `at`, found by counting the continuation bytes
// (10xxxxxx) after the first. For "é", stored as C3 A9, the second byte matches and the result is
// 2. It returns at least 1, even at the end of the text, so typing always advances and the caller
// checks for the end first.
size_t CharLength(const std::string& text, size_t at) {
    size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// ---------------------------------------------------------------- set-up

void DialogsManager::ReadConfig(const platform::Config& config) { config.Read("SpeakerSprite", SpeakerSprite); }

const ui::WidgetTable* DialogsManager::widgetTable() const {
    using M = DialogsManager;
    // Built once and shared by all instances, which works because the entries are member pointers
    // rather than addresses inside one object.
    static const auto table = ui::WidgetTable::Of<M>({
        {"DialogWindow", &M::DialogWindow},
        {"Speaker", &M::Speaker},
        {"MainDialog", &M::MainDialog},
        {"SpeakerIcon", &M::SpeakerIcon},
        {"ScrollDownBtn", &M::ScrollDownBtn},
        {"NextBtn", &M::NextBtn},
        {"CloseDialog", &M::CloseDialog},
        {"Npc1Btn", &M::Npc1Btn, ui::kOptional},
        {"Npc1_GoldText", &M::Npc1_GoldText, ui::kOptional},
        {"Npc2Btn", &M::Npc2Btn, ui::kOptional},
        {"Npc2_GoldText", &M::Npc2_GoldText, ui::kOptional},
        {"Npc2_itemIco", &M::Npc2_itemIco, ui::kOptional},
        {"Npc2_itemValue", &M::Npc2_itemValue, ui::kOptional},
        {"TrainerFightBtn", &M::TrainerFightBtn, ui::kOptional},
        {"SkipTrainingBtn", &M::SkipTrainingBtn, ui::kOptional},
        {"HeroHint", &M::HeroHint, ui::kOptional},
        {"HeroHintBtn", &M::HeroHintBtn, ui::kOptional},
    });
    return &table;
}

void DialogsManager::Awake() {
    gCurrent = this;
    // Operation arguments arrive as floats, so the dialog number is cut to an integer here.
    RegisterOperation("OpenDialog", [this](float n) { StartDialog(static_cast<int>(n)); });
    RegisterOperation("nextPhrase", [this] { nextPhrase(); });
    RegisterOperation("ScrollDownText", [this] { ScrollDownText(); });
    RegisterOperation("closeDialog", [this] { closeDialog(); });
    RegisterOperation("Repeat", [this] { Repeat(); });
    RegisterOperation("StartDialog_Npc1", [this] { StartDialog_Npc1(); });
    RegisterOperation("StartDialog_Npc2", [this] { StartDialog_Npc2(); });
    RegisterOperation("forTraning", [this] { forTraning(); });
}

DialogsManager* DialogsManager::Current() { return gCurrent; }

// Null when the scene has no component with this interface, so each caller tests the result before
// using it.
core::WanderingTradeState* DialogsManager::Traders() const { return scene().FindComponent<core::WanderingTradeState>(); }

bool DialogsManager::IsOpen() const { return DialogWindow && DialogWindow->shown; }

const core::DialogData& DialogsManager::Dialog() const { return core::Catalogues::Get().Dialog(NumDialog); }

// Also true for a dialog without phrases (0 + 1 >= 0), which is how such a dialog still gets its
// close button.
bool DialogsManager::LastPhrase() const {
    return NumPhrase + 1 >= static_cast<int>(Dialog().Phrase.size());
}

void DialogsManager::StopHero(bool stop) {
    CallIfOffered(scene(), stop ? "PlayerControllerMap.FullStop" : "PlayerControllerMap.Unstoped");
}

// ---------------------------------------------------------------- typing

void DialogsManager::Update() {
    if (!typing) return;
    wait -= platform::Engine::Get().time.deltaTime;
    // TypePhrase turns typing on only after checking that NumPhrase is in range, so the index is
    // not checked again here.
    const std::string& phrase = Dialog().Phrase[static_cast<size_t>(NumPhrase)];
    // One long frame can type several characters. Starting from a wait of 0, a frame of three and
    // a half delays types four and leaves half a delay to wait, so the typing speed does not
    // depend on the frame rate.
    while (typing && wait <= 0) {
        if (typed >= phrase.size()) {
            ScrollDownText();
            break;
        }
        // Advances by whole characters, since cutting the phrase inside a multi-byte one would put
        // broken UTF-8 in the widget.
        typed += CharLength(phrase, typed);
        if (MainDialog) MainDialog->text = phrase.substr(0, typed);
        wait += kTypeDelay;
    }
}

void DialogsManager::TypePhrase() {
    const auto& d = Dialog();
    if (NumPhrase < 0 || static_cast<size_t>(NumPhrase) >= d.Phrase.size()) {
        // A dialog the catalogue lacks has nothing to type: it is over at once.
        typing = false;
        ui::SetText(MainDialog, "");
        ScrollDownText();
        return;
    }
    const size_t p = static_cast<size_t>(NumPhrase);
    // A phrase with no speaker entry gets -1, which has no name, so the previous speaker stays on
    // show.
    const int speaker = p < d.SpeakerNum.size() ? d.SpeakerNum[p] : -1;
    if (const char* name = SpeakerName(speaker)) {
        speakerShown = speaker;
        ui::SetText(Speaker, name);
        if (static_cast<size_t>(speaker) < SpeakerSprite.size()) ui::SetPicture(SpeakerIcon, SpeakerSprite[static_cast<size_t>(speaker)]);
    }
    ui::SetText(MainDialog, "");
    typed = 0;
    wait = 0;  // the first character comes with the next frame
    typing = true;
}

// ---------------------------------------------------------------- the buttons

void DialogsManager::StartDialog(int num) {
    ui::Show(HeroHint, false);
    ui::Show(HeroHintBtn, false);
    ui::Show(TrainerFightBtn, false);
    ui::Show(Npc1Btn, false);
    ui::Show(Npc2Btn, false);
    ui::Show(Npc2_itemIco, false);
    ui::Show(Npc2_itemValue, false);
    ui::Show(DialogWindow, true);
    if (DialogWindow) DialogWindow->Play("ShowWindow");
    ui::Show(ScrollDownBtn, true);
    ui::Show(CloseDialog, false);
    for (Widget* b : NextBtn) ui::Show(b, false);
    StopHero(true);
    NumDialog = num;
    // The guide offers to skip the course in her own dialogs while it lasts.
    const std::vector<int> guideDialogs{0, 1, 3, 5, 6, 8, 10, 12, 13};
    // The skip button needs both a training stage below 9 and one of the listed dialogs: dialog 13
    // offers it at stage 8 but not at stage 9.
    ui::Show(SkipTrainingBtn, Store().GetInt("Training") < 9 &&
                                  std::find(guideDialogs.begin(), guideDialogs.end(), num) != guideDialogs.end());
    NumPhrase = 0;
    typing = false;
    TypePhrase();
}

// Ends the current phrase, either because the player asked for it or because Update ran out of
// characters. The full text is set anew each time, so the additions below are not doubled if this
// runs twice on one phrase. Everything after the LastPhrase test happens on the final phrase only.
void DialogsManager::ScrollDownText() {
    typing = false;
    forTraning();
    const auto& d = Dialog();
    if (NumPhrase >= 0 && static_cast<size_t>(NumPhrase) < d.Phrase.size())
        ui::SetText(MainDialog, d.Phrase[static_cast<size_t>(NumPhrase)]);
    ui::Show(ScrollDownBtn, false);
    if (!LastPhrase()) {
        for (Widget* b : NextBtn) ui::Show(b, true);
        ui::Show(CloseDialog, false);
        return;
    }
    for (Widget* b : NextBtn) ui::Show(b, false);
    ui::Show(CloseDialog, true);
    auto& s = Store();
    auto appendTime = [&](const char* key) {
        // The stored value is the second at which the wait ends: with 500 stored and 440 now, 60
        // seconds are shown. The time is worked out once and does not count down in the open
        // window, and an expired wait gives 0.
        const int left = std::max(0, s.GetInt(key) - Now());
        if (MainDialog) MainDialog->text += GlobalMethods::FormatTime(static_cast<float>(left));
    };
    if (NumDialog == kGamblerWaiting) appendTime("Npc1Cd");
    if (NumDialog == kMerchantWaiting) appendTime("Npc2Cd");
    // Turned away for a light purse, the player hears what the next sack costs.
    if (NumDialog == kMerchantPoor && MainDialog)
        MainDialog->text += " A sack costs " + GlobalMethods::GetSuffixValue(static_cast<float>(MerchantPrice(s.GetInt("Npc2Purchases")))) +
                            " coins, you have " + GlobalMethods::GetSuffixValue(static_cast<float>(s.GetInt("Coins"))) + ".";
    if (NumDialog == kMerchantOffer) {
        // With three purchases made, the button shows 1000 + 3 * 500 = 2500.
        ui::SetText(Npc2_GoldText, GlobalMethods::GetSuffixValue(static_cast<float>(MerchantPrice(s.GetInt("Npc2Purchases")))));
        ui::Show(Npc2Btn, true);
    }
    ui::Show(TrainerFightBtn, NumDialog == 7 || NumDialog == 11);
    if (NumDialog == kGamblerOffer || NumDialog == kGamblerWon) {
        const core::WanderingTradeState* traders = Traders();
        // Without traders in the scene the step counts as 0, so the first stake of 1000 is shown.
        if (const int stake = GamblerStake(traders ? traders->GamblerStep() : 0))
            ui::SetText(Npc1_GoldText, GlobalMethods::GetSuffixValue(static_cast<float>(stake)));
        ui::Show(Npc1Btn, true);
    }
}

void DialogsManager::nextPhrase() {
    for (Widget* b : NextBtn) ui::Show(b, false);
    ui::Show(ScrollDownBtn, true);
    ui::Show(CloseDialog, false);
    if (!LastPhrase()) {
        typing = false;
        ++NumPhrase;
        TypePhrase();
    }
    // Tested after NumPhrase has gone up, so 1 means the second phrase has just begun; moving on
    // to a third hides the picture again.
    const bool prize = NumDialog >= kPrizeFirst && NumDialog <= kPrizeLast && NumPhrase == 1;
    ui::Show(Npc2_itemIco, prize);
    ui::Show(Npc2_itemValue, false);
    if (prize) {
        const core::WanderingTradeState* traders = Traders();
        const int item = traders ? traders->PrizeItem() : 0, count = traders ? traders->PrizeCount() : 0;
        const auto& items = core::Catalogues::Get().itemsList.item;
        // Item 0 means no prize, and an id beyond the list has no icon to show.
        if (item > 0 && static_cast<size_t>(item) < items.size())
            ui::SetPicture(Npc2_itemIco, items[static_cast<size_t>(item)].icon);
        // A single item is shown by its picture alone, without a number.
        if (count > 1) {
            ui::SetText(Npc2_itemValue, GlobalMethods::GetSuffixValue(static_cast<float>(count)));
            ui::Show(Npc2_itemValue, true);
        }
    }
}

// Closing a talk advances the course only when stage and dialog both match: stage 1 with dialog 2,
// 2 with 3, 6 with 10, and 9 with 14. Since the stage changes at once, closing the same dialog
// again matches nothing. The new stage is stored before the guide is moved.
void DialogsManager::closeDialog() {
    auto& s = Store();
    const int stage = s.GetInt("Training");
    bool finish = false;
    if (stage == 1 && NumDialog == kBeginners) {
        if (platform::Object* o = scene().Find("StarterPawns")) o->SetActive(false);
        s.SetInt("Training", 2);
        if (Training* course = Course()) course->MoveGuide(1);
        LogEvent("training_2");
        // The beginners join once, when the course moves on: replaying their dialog and closing
        // it again gives nothing more.
        GrantStarterPawns();
    } else if (stage == 2 && NumDialog == 3) {
        s.SetInt("Training", 3);
        if (Training* course = Course()) course->MoveGuide(2);
        LogEvent("training_3");
    } else if (stage == 6 && NumDialog == 10) {
        s.SetInt("Training", 7);
        if (Training* course = Course()) course->MoveGuide(3);
        LogEvent("training_7");
    } else if (stage == 9 && NumDialog == 14) {
        s.SetInt("Training", 10);
        if (Training* course = Course()) course->MoveGuide(4);
        LogEvent("training_10");
        finish = true;
    }
    // Any talk ends the gambler's winning streak.
    if (core::WanderingTradeState* traders = Traders(); traders && traders->GamblerStep() > 0) traders->EndStreak();
    typing = false;
    ui::Show(DialogWindow, false);
    StopHero(false);
    // Saved before BackToTown, so that the new stage is already kept when the course leaves this
    // map.
    s.Save();
    // The course ends in the town: the hero goes home and the world map opens anew.
    if (finish)
        if (Training* course = Course()) course->BackToTown(true);
}

void DialogsManager::Repeat() {
    ui::Show(Npc1Btn, false);
    ui::Show(Npc2Btn, false);
    ui::Show(Npc2_itemIco, false);
    ui::Show(Npc2_itemValue, false);
    ui::Show(DialogWindow, true);
    ui::Show(ScrollDownBtn, true);
    StopHero(true);
    NumPhrase = 0;
    // A waiting dialog is chosen afresh instead of replayed, because the cooldown may have run out
    // or the coins changed since it opened.
    if (NumDialog == kGamblerWaiting) {
        StartDialog_Npc1();
    } else if (NumDialog == kMerchantWaiting) {
        StartDialog_Npc2();
    } else {
        typing = false;
        TypePhrase();
    }
    ui::Show(CloseDialog, false);
    for (Widget* b : NextBtn) ui::Show(b, false);
}

void DialogsManager::StartDialog_Npc1() {
    CallIfOffered(scene(), "PlayerControllerMap.ForgetNpc1");
    auto& s = Store();
    // The cooldown is tested before the purse, so a player who must wait hears that even when he
    // is also short of coins.
    if (Now() < s.GetInt("Npc1Cd"))
        StartDialog(kGamblerWaiting);
    else if (s.GetInt("Coins") < GamblerStake(0))
        StartDialog(kGamblerPoor);
    else
        StartDialog(kGamblerOffer);
}

void DialogsManager::StartDialog_Npc2() {
    CallIfOffered(scene(), "PlayerControllerMap.ForgetNpc2");
    auto& s = Store();
    if (Now() < s.GetInt("Npc2Cd"))
        StartDialog(kMerchantWaiting);
    else if (s.GetInt("Coins") < MerchantPrice(s.GetInt("Npc2Purchases")))
        StartDialog(kMerchantPoor);
    else
        StartDialog(kMerchantOffer);
}

// The hero hints belong to training stage 4 alone. StartDialog hides them and ScrollDownText calls
// this, so they return once a phrase is fully shown.
void DialogsManager::forTraning() {
    const bool on = Store().GetInt("Training") == 4;
    ui::Show(HeroHint, on);
    ui::Show(HeroHintBtn, on);
}

// ---------------------------------------------------------------- the course's steps

Training* DialogsManager::Course() const { return scene().FindComponent<Training>(); }

// Adds one pawn each of classes 2, 3 and 4 to the reserve, as new entries at the end rather than
// by raising existing counts. Ids and counts are kept as two matching texts, so both must be
// written together. The reserve is stored before LoadReserve is called, so that the reload can
// find the new pawns.
void DialogsManager::GrantStarterPawns() {
    auto& s = Store();
    auto entries = core::ListCodec::ReadEntries(s.GetString(core::StoreKeys::kReserveId),
                                                s.GetString(core::StoreKeys::kReserveValue));
    for (int c : {2, 3, 4}) entries.push_back({c, 1});
    auto texts = core::ListCodec::WriteEntries(entries);
    s.SetString(core::StoreKeys::kReserveId, texts.ids);
    s.SetString(core::StoreKeys::kReserveValue, texts.counts);
    s.Save();
    CallIfOffered(scene(), "TownArmy.LoadReserve");
}

}  // namespace dialogs

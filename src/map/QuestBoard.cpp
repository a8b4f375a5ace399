/*
 * Runs the quest board from three parallel lists in the store: quest id, target and progress per
 * slot, with id 0 for an empty slot. GenerateQuests fills the lists, RefreshQuests reads them back
 * and draws the window, and GetQuestRevard pays for a slot and empties it. The arrays are only a
 * working copy that LoadQuests overwrites, so a change to them must go through SaveQuests before
 * the next load or it is lost. HowQuestsComplete counts finished slots and schedules the alert
 * that QuestCompleteComment shows and FadeQuestAlert hides. Progress is not raised here, only read
 * and reset.
 */
#include "map/QuestBoard.h"

#include <algorithm>
#include <cmath>

#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"
#include "map/PlayerControllerMap.h"
#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace map {

RPG_REGISTER_COMPONENT(QuestsBoard)

namespace ui = platform::ui;

namespace {

core::SaveStore& Store() { return core::SaveStore::Instance(); }

// Accepts null, so callers can pass slots that have no widget without checking, as with the
// optional OopsCrystal.
void SetShown(ui::Widget* w, bool on) {
    if (w) w->shown = on;
}

void PutText(ui::Widget* w, const std::string& text) {
    if (w) w->text = text;
}

/// A finished quest's panel: warm gold, so it reads at a glance among the others.
const platform::Color kFinishedFill = platform::Color::FromHex("#F6DE8A");
const platform::Color kFinishedOutline = platform::Color::FromHex("#C08A12");

}  // namespace

void QuestsBoard::ReadConfig(const platform::Config& c) {
    c.Read("QuestSpawnTime", QuestSpawnTime);
    c.Read("Reward", Reward);
    c.Read("RefreshPrice", RefreshPrice);
    c.ReadWidgetTemplate("ComentQuestComplete", ComentQuestComplete);
}

const ui::WidgetTable* QuestsBoard::widgetTable() const {
    using M = QuestsBoard;
    // Built once on the first call and shared by all boards: it holds member pointers, not
    // widgets, so it does not depend on an instance.
    static const auto table = ui::WidgetTable::Of<M>({
        {"ProgressQuests", &M::ProgressQuests},
        {"CompleteQuests", &M::CompleteQuests},
        {"questsText", &M::questsText},
        {"sliderQuests", &M::sliderQuests},
        {"sliderQuestsText", &M::sliderQuestsText},
        {"QuestRevardValues", &M::QuestRevardValues},
        {"BtnsQuests", &M::BtnsQuests},
        {"Coments", &M::Coments},
        {"OopsCrystal", &M::OopsCrystal, ui::kOptional},
    });
    return &table;
}

void QuestsBoard::Awake() {
    questData = core::Catalogues::Get().questData;
    for (size_t s = 1; s < kSlots; ++s)
        if (ProgressQuests[s]) {
            // The panel's own colours are taken before any slot is painted gold; SetSlotLook needs
            // them to undo the finished look.
            baseColor_[s] = ProgressQuests[s]->color;
            baseOutline_[s] = ProgressQuests[s]->outline;
        }
    RegisterOperation("SaveQuests", [this] { SaveQuests(); });
    RegisterOperation("LoadQuests", [this] { LoadQuests(); });
    RegisterOperation("GenerateQuests", [this] { GenerateQuests(); });
    // The map's per-frame deadline check asks for a new board by this name.
    RegisterOperation("NewQuests", [this] { GenerateQuests(); });
    RegisterOperation("RefreshQuests", [this] { RefreshQuests(); });
    // The operation's argument arrives as a float and is cut to a slot number; GetQuestRevard
    // itself rejects numbers outside 1 to 5.
    RegisterOperation("GetQuestRevard", std::function<void(float)>([this](float n) { GetQuestRevard(static_cast<int>(n)); }));
    for (int s = 1; s < static_cast<int>(kSlots); ++s)
        RegisterOperation("GetQuestRevard" + std::to_string(s), [this, s] { GetQuestRevard(s); });
    RegisterOperation("manuallyRefrashQuests", [this] { manuallyRefrashQuests(); });
    RegisterOperation("HowQuestsComplete", [this] { HowQuestsComplete(); });
    RegisterOperation("QuestCompleteComment", [this] { QuestCompleteComment(); });
    RegisterOperation("FadeQuestAlert", [this] { FadeQuestAlert(); });
    RegisterOperation("CloseOopsCrystal", [this] { SetShown(OopsCrystal, false); });
}

int QuestsBoard::HeroLevel() const {
    // The level tables every scene uses, up to the hero's cap on this map.
    const auto* pc = scene().FindComponent<PlayerControllerMap>();
    // Without a map controller the cap is 10. The level is at least 1 because targets are
    // multiplied by it, and a target of 0 would make a quest that can never be finished or paid.
    return std::max(1, core::GlobalMethods::LevelOfExperience(Store().GetInt("Experience"), pc ? pc->Maxlvl : 10));
}

// ---------------------------------------------------------------- the stored lists

void QuestsBoard::SaveQuests() {
    // The three lists are saved together, as entry s of each describes the same slot.
    auto& s = Store();
    s.SetString(core::StoreKeys::kAcceptedQuests, core::ListCodec::Write(acceptedQuests));
    s.SetString(core::StoreKeys::kValueInQuest, core::ListCodec::Write(valueInQuest));
    s.SetString(core::StoreKeys::kCurValueInQuest, core::ListCodec::Write(curValueInQuest));
    s.Save();
}

void QuestsBoard::LoadQuests() {
    platform::Log::Debug("LoadQuests");
    auto& s = Store();
    // Ties each store key to its raw text and its numbers, so one loop treats the three lists
    // alike.
    const struct {
        const char* key;
        std::vector<std::string>& texts;
        std::array<int, kSlots>& values;
    } lists[] = {{core::StoreKeys::kAcceptedQuests, acceptedQuestsStr, acceptedQuests},
                 {core::StoreKeys::kValueInQuest, valueInQuestStr, valueInQuest},
                 {core::StoreKeys::kCurValueInQuest, curValueInQuestStr, curValueInQuest}};
    for (const auto& l : lists) {
        const std::string text = s.GetString(l.key);
        l.texts.assign(kSlots, "");
        const auto pieces = core::ListCodec::Pieces(text);
        // A stored list with fewer pieces leaves the remaining texts empty, and pieces beyond the
        // last slot are ignored.
        for (size_t k = 0; k < kSlots && k < pieces.size(); ++k) l.texts[k] = std::string(pieces[k]);
        // A missing or damaged piece is an empty slot; entry 0 keeps what it had.
        const std::vector<int> read = core::ListCodec::ReadSlots(text, kSlots);
        for (size_t k = 1; k < kSlots; ++k) l.values[k] = read[k];
    }
}

// ---------------------------------------------------------------- boards

void QuestsBoard::GenerateQuests() {
    // Every quest of the catalogue but the first; the shuffle leaves position 0 where it is, so
    // the board draws from the rest.
    std::vector<int> ids;
    for (size_t k = 1; k < questData.size(); ++k) ids.push_back(questData[k].id);
    // Each position swaps with itself or a later one, so no quest appears twice. With catalogue
    // ids 0 to 7, ids holds 1 to 7, the 1 stays in front and the five slots get five different
    // quests out of 2 to 7.
    for (size_t i = 1; i < ids.size(); ++i) {
        const int j = platform::Random::Range(static_cast<int>(i), static_cast<int>(ids.size()));
        std::swap(ids[i], ids[static_cast<size_t>(j)]);
    }
    const int lvl = HeroLevel();
    for (size_t s = 1; s < kSlots; ++s) {
        curValueInQuest[s] = 0;
        SetShown(ProgressQuests[s], true);
        SetShown(sliderQuests[s], true);
        SetShown(CompleteQuests[s], false);
        SetShown(BtnsQuests[s], false);
        // A catalogue too short for five quests leaves the last slots empty.
        const int id = s < ids.size() ? ids[s] : 0;
        // The id also serves as an index into questData, so it must lie below the catalogue's
        // size; otherwise the slot is left empty.
        const bool known = id > 0 && id < static_cast<int>(questData.size());
        acceptedQuests[s] = known ? id : 0;
        // A quest with StartValue 10 asks a level 3 hero for 30. The target is stored, so gaining
        // a level later does not move it.
        valueInQuest[s] = known ? questData[static_cast<size_t>(id)].StartValue * lvl : 0;
    }
    auto* clock = core::GameTimer::Current();
    const double now = clock ? clock->CurTime : 0.0;
    // The deadline is in whole seconds of the game clock: at 1000.7 with a spawn time of 3600 it
    // becomes 4600. Without a clock, time counts as 0.
    Store().SetInt("NextQuestTime", QuestSpawnTime + static_cast<int>(std::trunc(now)));
    // Saving must come first: RefreshQuests reloads the lists from the store and would otherwise
    // bring the old board back.
    SaveQuests();
    RefreshQuests();
}

// Sets both colours in either case, so a slot that was gold returns to its own look once its
// reward is taken.
void QuestsBoard::SetSlotLook(size_t s, bool finished) {
    if (!ProgressQuests[s]) return;
    ProgressQuests[s]->color = finished ? kFinishedFill : baseColor_[s];
    ProgressQuests[s]->outline = finished ? kFinishedOutline : baseOutline_[s];
}

void QuestsBoard::RefreshQuests() {
    platform::Log::Debug("Refresh Quests");
    // The board itself says what the alert said.
    FadeQuestAlert();
    LoadQuests();
    using core::GlobalMethods;
    for (size_t s = 1; s < kSlots; ++s) {
        const int id = acceptedQuests[s];
        const int target = valueInQuest[s];
        // A filled slot shows its quest panel, an empty one its CompleteQuests widget, so one of
        // the two is visible at a time.
        SetShown(ProgressQuests[s], id != 0);
        SetShown(CompleteQuests[s], id == 0);
        bool finished = false;
        if (id != 0 && target != 0) {
            // Clamped for display only: 12 of 10 is shown as 10 / 10, while the finished test
            // below uses the stored value. The upper bound never drops below 0, as std::clamp
            // needs its bounds in order.
            const int progress = std::clamp(curValueInQuest[s], 0, target > 0 ? target : 0);
            const auto& quest = core::Catalogues::Get().Quest(id);
            PutText(questsText[s], quest.QuestText);
            if (Widget* bar = sliderQuests[s]) {
                bar->minValue = 0;
                bar->maxValue = static_cast<float>(target);
                bar->value = static_cast<float>(progress);
                bar->fill = target > 0 ? static_cast<float>(progress) / static_cast<float>(target) : 0.f;
            }
            PutText(sliderQuestsText[s], GlobalMethods::GetSuffixValue(static_cast<float>(progress)) + " / " +
                                             GlobalMethods::GetSuffixValue(static_cast<float>(target)));
            PutText(QuestRevardValues[s], GlobalMethods::GetSuffixValue(static_cast<float>(Reward)));
            finished = curValueInQuest[s] >= target;
        }
        // The take button and the bar trade places, both ways: a board read back after a new
        // one never keeps an old slot's button.
        SetShown(BtnsQuests[s], finished);
        SetShown(sliderQuests[s], !finished);
        SetSlotLook(s, finished);
    }
}

void QuestsBoard::GetQuestRevard(int QuestNum) {
    if (QuestNum < 1 || QuestNum >= static_cast<int>(kSlots)) return;
    // Reloads first, so the test below judges the stored progress and not what the window last
    // showed.
    LoadQuests();
    const auto s = static_cast<size_t>(QuestNum);
    // Only a finished quest pays, so a stray tap on a slot cannot mint crystals.
    if (acceptedQuests[s] == 0 || valueInQuest[s] == 0 || curValueInQuest[s] < valueInQuest[s]) return;
    core::GlobalMethods::GetCrystals(Reward);
    // Emptying the slot is what stops a second payment: another tap reloads id 0 and returns at
    // the test above.
    acceptedQuests[s] = valueInQuest[s] = curValueInQuest[s] = 0;
    auto& st = Store();
    // Set before SaveQuests, whose Save then stores the counter together with the emptied slot.
    st.SetInt("LogQuestsComplete", st.GetInt("LogQuestsComplete") + 1);
    SaveQuests();
    RefreshQuests();
}

void QuestsBoard::manuallyRefrashQuests() {
    // Exactly the price is enough: with 50 crystals and a price of 50 the board is renewed.
    if (Store().GetInt("Crystal") < RefreshPrice) {
        SetShown(OopsCrystal, true);
        return;
    }
    core::GlobalMethods::LoseCrystals(RefreshPrice);
    GenerateQuests();
}

// ---------------------------------------------------------------- the alert

void QuestsBoard::HowQuestsComplete() {
    completedQuest = 0;
    LoadQuests();
    for (size_t s = 1; s < kSlots; ++s)
        if (acceptedQuests[s] != 0 && valueInQuest[s] != 0 && curValueInQuest[s] >= valueInQuest[s]) ++completedQuest;
    // Speaks up only when the count exceeds the one last announced: after an alert for 1 quest, a
    // check that still finds 1 stays silent and one that finds 2 alerts again.
    if (completedQuest > 0 && completedQuest > CompleteQuestAlert) Invoke("QuestCompleteComment", 0.5f);
}

std::string QuestsBoard::AlertText(int count) {
    const std::string n = std::to_string(count);
    return count == 1 ? "You have " + n + " completed quest! \n Take the reward from the quest board."
                      : "You have " + n + " completed quests! \n Take the reward from the quest board.";
}

void QuestsBoard::QuestCompleteComment() {
    if (!Coments) return;
    // One alert at a time: the new count replaces the last one's.
    Coments->ClearChildren();
    Widget& alert = scene().InstantiateWidget(ComentQuestComplete, *Coments);
    alert.offset = {0, 0};
    alert.scale = 1.f;
    TextQuestsComplete = alert.Find("Text");
    // A template without a "Text" child takes the message on its root widget.
    if (!TextQuestsComplete) TextQuestsComplete = &alert;
    // Remembered when the alert is really made, not when it is scheduled, so HowQuestsComplete
    // compares against what the hero was shown.
    CompleteQuestAlert = completedQuest;
    TextQuestsComplete->text = AlertText(completedQuest);
    platform::Log::Debug("Quest complete " + std::to_string(completedQuest));
    alert.Play("Show");
    // Drops the previous alert's pending fade. With alerts at 0 s and 3 s, the first timer would
    // otherwise hide the second alert at 5 s, after only 2 s.
    CancelInvoke("FadeQuestAlert");
    Invoke("FadeQuestAlert", kAlertSeconds);
}

void QuestsBoard::FadeQuestAlert() {
    // Also runs on every board refresh, so it must cope with there being no alert.
    if (Coments)
        for (auto& c : Coments->children) c->Play("Hide");
}

}  // namespace map

/*
 * Drives the battle screen: start-up panels, game speed, health bars, notices, cards, the
 * statistics window and pause. Scene buttons reach it through the operations registered in Awake,
 * while Match, Pull and the pawns' components call it or write its widgets directly. The chosen
 * speed lives in Match, so a pause can set the game speed to 0 and later restore it. Bars are
 * ready once a TempStats has raised StatsLoaded, which unlocks the start button and lets
 * LateUpdate place the bars over the pawns. Arrays indexed by global number use entries 1 to 6.
 */
#include "battle/UiManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "battle/Match.h"
#include "battle/PawnStats.h"
#include "battle/TempStats.h"
#include "core/GameSpeed.h"
#include "core/GlobalMethods.h"
#include "core/PauseToggles.h"
#include "core/SaveStore.h"
#include "core/Settings.h"
#include "platform/Camera.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace battle {

RPG_REGISTER_COMPONENT(UiManager)

using core::GlobalMethods;
using nlohmann::json;

namespace {

/// A notice or message panel shows its words in a child text "Text" when it has one.
Widget* TextOf(Widget* w) {
    // Null passes straight through, so a caller can hand over a widget that may not exist.
    if (!w) return nullptr;
    if (Widget* t = w->Find("Text")) return t;
    return w;
}

/// A number in its plain shortest decimal form: 30, 12.5, 0.1.
std::string Plain(float v) {
    // The shortest form of a float fits easily in 64 characters, so the error code is not tested.
    // to_chars writes no terminating zero, which is why the string is built from the end pointer.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

const char* const kTrainingLines[] = {
    "You need to destroy the enemy pawns <color=#FF3434> (RED) </color> ",
    " ------------------------------------ ",
    " At the same time, at least one of your pawns ",
    " must remain on the field<color=#1A9FFF>  (BLUE) </color>",
};

}  // namespace

// ---------------------------------------------------------------- set-up

void UiManager::ReadConfig(const platform::Config& entry) {
    entry.Read("MaxTimeScale", MaxTimeScale);
    entry.Read("yOffset", yOffset);
    entry.Read("barTop", barTop);
    entry.Read("floatingTextLife", floatingTextLife);
    entry.ReadWidgetTemplate("DamageTetxtBar", DamageTetxtBar);
    entry.ReadWidgetTemplate("PawnDmgEnemy", PawnDmgEnemy);
    entry.ReadWidgetTemplate("PawnDmgPlayer", PawnDmgPlayer);
    entry.ReadWidgetTemplate("Special", Special);
    TimeColors = ReadColors(entry, "TimeColors");
    damageOrHealColor = ReadColors(entry, "damageOrHealColor");
    colors = ReadColors(entry, "colors");
    DamageTypeColor = ReadColors(entry, "DamageTypeColor");
    // The slider code clamps to the range 1 to MaxTimeScale, and std::clamp needs the lower bound
    // not to exceed the upper one.
    if (MaxTimeScale < 1) entry.Fail("MaxTimeScale", "must be at least 1");
    // Entry 0 colours the labels that are not chosen, and entry n colours speed n. A maximum of 3
    // therefore needs four colours.
    if (static_cast<int>(TimeColors.size()) <= MaxTimeScale)
        entry.Fail("TimeColors", "needs an entry for every speed up to MaxTimeScale");
}

const platform::ui::WidgetTable* UiManager::widgetTable() const {
    using platform::ui::kOptional;
    // Built once and shared, which works because the table holds member pointers and not the
    // widgets of one instance. Each key is the name a scene uses, so renaming one breaks the
    // scenes that bind it.
    static const auto table = platform::ui::WidgetTable::Of<UiManager>({
        {"gameUi", &UiManager::gameUi},
        {"BeforeMatch", &UiManager::BeforeMatch},
        {"secondButtonsInPause", &UiManager::secondButtonsInPause},
        {"TrainingMessage", &UiManager::TrainingMessage},
        {"ReturnToMapBtn", &UiManager::ReturnToMapBtn},
        {"AutoAndTimeBtns", &UiManager::AutoAndTimeBtns},
        {"WindowWon", &UiManager::WindowWon},
        {"WindowLose", &UiManager::WindowLose},
        {"WindowDraw", &UiManager::WindowDraw},
        {"TimeScale", &UiManager::TimeScale},
        {"TimeScaleSlider", &UiManager::TimeScaleSlider},
        {"HandleSlider", &UiManager::HandleSlider, kOptional},  // the slider itself when left out
        {"TimeScaleLabels", &UiManager::TimeScaleLabels, kOptional},
        {"TimeText", &UiManager::TimeText},
        {"ScaleTimeLight", &UiManager::ScaleTimeLight},
        {"TimeScaleInfo", &UiManager::TimeScaleInfo},
        {"StepText", &UiManager::StepText},
        {"WhoseStep", &UiManager::WhoseStep},
        {"EnemyTurn", &UiManager::EnemyTurn},
        {"AutoBattle", &UiManager::AutoBattle},
        {"AutoBattleOn", &UiManager::AutoBattleOn},
        {"AutoBattleOff", &UiManager::AutoBattleOff},
        {"JustAutoBattleOn", &UiManager::JustAutoBattleOn},
        {"JustAutoBattleOff", &UiManager::JustAutoBattleOff},
        {"NoMana", &UiManager::NoMana},
        {"BersText", &UiManager::BersText},
        {"skipBtn", &UiManager::skipBtn},
        {"PlayerCard", &UiManager::PlayerCard},
        {"EnemyCard", &UiManager::EnemyCard},
        {"PlayerCardContainer", &UiManager::PlayerCardContainer},
        {"EnemyCardContainer", &UiManager::EnemyCardContainer},
        {"GlobalCards", &UiManager::GlobalCards},
        {"PlayersIcon", &UiManager::PlayersIcon},
        {"EnemysIcon", &UiManager::EnemysIcon},
        {"GlobalIcon", &UiManager::GlobalIcon},
        {"GlobalSizeOnCard", &UiManager::GlobalSizeOnCard},
        {"GlobalSizeOnCardCircle", &UiManager::GlobalSizeOnCardCircle},
        {"GlobalSizeCircle", &UiManager::GlobalSizeCircle},
        {"MyArmyImage", &UiManager::MyArmyImage},
        {"MyArmyText", &UiManager::MyArmyText},
        {"EnemyArmyImage", &UiManager::EnemyArmyImage},
        {"EnemyArmyText", &UiManager::EnemyArmyText},
        {"WinExpText", &UiManager::WinExpText},
        {"RestartPriceText", &UiManager::RestartPriceText},
        {"HeroLevelText", &UiManager::HeroLevelText},
        {"StartButton", &UiManager::StartButton},
        {"BarObj", &UiManager::BarObj},
        {"HealthText", &UiManager::HealthText},
        {"ColorSlider", &UiManager::ColorSlider},
        {"WhiteSlider", &UiManager::WhiteSlider},
        {"WhiteSlider2", &UiManager::WhiteSlider2},
        {"HealingSlider", &UiManager::HealingSlider},
        {"visibleHealth", &UiManager::visibleHealth},
        {"visiblePawns", &UiManager::visiblePawns},
        {"StatsWindow", &UiManager::StatsWindow},
        {"textStat", &UiManager::textStat},
        {"icon", &UiManager::icon},
        {"skillBtn", &UiManager::skillBtn},
        {"SkillName", &UiManager::SkillName},
        {"MagicIcon", &UiManager::MagicIcon},
        {"BlackSkill", &UiManager::BlackSkill},
        {"ManaObj", &UiManager::ManaObj},
        {"ManaOfSkillContainer", &UiManager::ManaOfSkillContainer},
        {"ManaOfSkill", &UiManager::ManaOfSkill},
        {"ManaContainer", &UiManager::ManaContainer},
        {"pauseWindow", &UiManager::pauseWindow},
    });
    return &table;
}

void UiManager::Awake() {
    RegisterOperation("DelayStartMatch", [this] { DelayStartMatch(); });
    RegisterOperation("SLiderTimeScaleChange", [this] { SLiderTimeScaleChange(); });
    RegisterOperation("TimeScaleLabelPressed", [this](float speed) { TimeScaleLabelPressed(speed); });
    RegisterOperation("ScaleTime", [this] { ScaleTime(); });
    RegisterOperation("StartSliders", [this] { StartSliders(); });
    RegisterOperation("VisibleHealth", [this] { VisibleHealth(); });
    RegisterOperation("InvisibleHealth", [this] { InvisibleHealth(); });
    RegisterOperation("VisiblePawns", [this] { VisiblePawns(); });
    RegisterOperation("InvisiblePawns", [this] { InvisiblePawns(); });
    RegisterOperation("SlidersPosition", [this] { SlidersPosition(); });
    RegisterOperation("HideAllMessage", [this] { HideAllMessage(); });
    // Operation arguments arrive as floats, so the card number is converted back to a whole number
    // here.
    RegisterOperation("playerTurnForCards", [this](float card) { playerTurnForCards(static_cast<int>(card)); });
    RegisterOperation("enemyTurnForCards", [this](float card) { enemyTurnForCards(static_cast<int>(card)); });
    RegisterOperation("StatsWindowClose", [this] { StatsWindowClose(); });
    RegisterOperation("ChangeSounds", [this] { ChangeSounds(); });
    RegisterOperation("ChangeVibro", [this] { ChangeVibro(); });
    RegisterOperation("PauseOn", [this] { PauseOn(); });
    RegisterOperation("PauseOff", [this] { PauseOff(); });
    RegisterOperation("PauseOnWithoutWindow", [this] { PauseOnWithoutWindow(); });

    match = scene().FindComponent<Match>();
    // Without loaded catalogues the pointer is not set here, so code that uses it has to allow for
    // that.
    if (core::Catalogues::IsLoaded()) item = &core::Catalogues::Get().itemsList;

    if (!HandleSlider) HandleSlider = TimeScaleSlider;
}

void UiManager::Start() {
    auto& store = core::SaveStore::Instance();
    Show(ReturnToMapBtn, !store.GetBool("MatchRestarted"));
    const int training = store.GetInt("Training");
    // These training stages skip the pre-battle screen: the message stands over the battle
    // interface for five seconds, and then DelayStartMatch starts the match without a button
    // press.
    if (training == 4 || training == 5 || training == 8 || training == 9) {
        std::string message;
        for (const char* line : kTrainingLines) message += (message.empty() ? "" : "\n") + std::string(line);
        SetText(TextOf(TrainingMessage), message);
        Show(TrainingMessage, true);
        // Speed and auto-battle controls are hidden for these stages, as are the second pause
        // buttons below.
        for (Widget* w : AutoAndTimeBtns) Show(w, false);
        Show(gameUi, true);
        Show(BeforeMatch, false);
        Show(secondButtonsInPause, false);
        Invoke("DelayStartMatch", 5.f);
    } else {
        Show(TrainingMessage, false);
        Show(gameUi, false);
        Show(BeforeMatch, true);
        Show(secondButtonsInPause, true);
    }
    // The pre-battle screen runs at normal speed, and so the clock counts at normal speed too,
    // or it would fall behind real time; the battle applies the chosen speed to both.
    core::GameSpeed::Set(1);
    // Shows the speed stored in Match, which may be 2x or 3x although the game runs at 1 until the
    // battle starts.
    WriteSpeedText();
}

void UiManager::DelayStartMatch() {
    Show(TrainingMessage, false);
    // The message is hidden first, and the match starts in the same call.
    if (match) match->StartMatch();
}

// ---------------------------------------------------------------- game speed

void UiManager::WriteSpeedText() {
    // Without a match the label reads 1x, the same fallback that ScaleTime and PauseOff use.
    const int speed = match ? match->TimeScaleIntInGame : 1;
    SetTextColor(TimeScale[0], std::to_string(speed) + "x", ColorAt(TimeColors, static_cast<size_t>(speed)));
}

void UiManager::ApplySpeed(int speed) {
    // The value is stored before WriteSpeedText runs, because that method reads it back from
    // Match. PauseOff reads it from there too.
    if (match) match->TimeScaleIntInGame = speed;
    core::GameSpeed::Set(static_cast<float>(speed));
    WriteSpeedText();
}

void UiManager::SLiderTimeScaleChange() {
    if (!TimeScaleSlider) return;
    // The cast drops the fraction before the clamp: 2.9 becomes 2, and 0.4 becomes 0 and is then
    // raised to 1.
    const int v = std::clamp(static_cast<int>(TimeScaleSlider->value), 1, MaxTimeScale);
    if (HandleSlider) HandleSlider->color = ColorAt(TimeColors, static_cast<size_t>(v));
    // At speed 2, label 2 takes colour 2 and its light is shown, while labels 1 and 3 take colour
    // 0 and their lights are hidden.
    for (int i = 1; i <= 3; ++i) {
        if (TimeText[static_cast<size_t>(i)])
            TimeText[static_cast<size_t>(i)]->color = ColorAt(TimeColors, static_cast<size_t>(i == v ? i : 0));
        Show(ScaleTimeLight[static_cast<size_t>(i)], i == v);
    }
    if (TimeScaleLabels) TimeScaleLabels->value = static_cast<float>(v);
    ApplySpeed(v);
}

void UiManager::TimeScaleLabelPressed(float speed) {
    if (!TimeScaleSlider) return;
    // A label press goes through the slider, so both controls share one clamp and one set of label
    // colours.
    TimeScaleSlider->SetValue(speed);
    SLiderTimeScaleChange();
}

void UiManager::ScaleTime() {
    int speed = (match ? match->TimeScaleIntInGame : 1) + 1;
    // Steps round in a circle: with a maximum of 3 the speeds run 1, 2, 3 and then 1 again.
    if (speed > MaxTimeScale) speed = 1;
    ApplySpeed(speed);
    // TimeScaleInfo is itself among the messages hidden here, so it has to be shown after this
    // call.
    HideAllMessage();
    SetText(TextOf(TimeScaleInfo), "Time scale = " + std::to_string(speed));
    Show(TimeScaleInfo, true);
    core::SaveStore::Instance().Save();
}

// ---------------------------------------------------------------- health bars and switches

void UiManager::StartSliders() {
    // Needs each TempStats to have done its first fill, since OnePawnHp comes from there. Ten
    // units of 20 points give a bar of 200; a slot with no pawn gets 0.
    for (size_t g = 1; g <= 6; ++g) {
        float full = 0;
        if (match && match->tempStats[g] && match->AllPawnStats[g])
            full = match->tempStats[g]->OnePawnHp * static_cast<float>(match->AllPawnStats[g]->Quant);
        SetText(HealthText[g], GlobalMethods::GetSuffixValue(full));
        for (Widget* bar : {ColorSlider[g], WhiteSlider[g], WhiteSlider2[g], HealingSlider[g]})
            SetBarRange(bar, full, full);
    }
    const bool visible = core::SaveStore::Instance().GetBool("HealthVisible");
    Show(visibleHealth[0], visible);
    Show(visibleHealth[1], !visible);
    // Both branches set the switch pair again and write the setting back unchanged, so this
    // start-up path also saves the store.
    if (visible)
        VisibleHealth();
    else
        InvisibleHealth();
}

void UiManager::VisibleHealth() {
    Show(visibleHealth[0], true);
    Show(visibleHealth[1], false);
    // Just the numbers are switched; the bars themselves stay on the screen.
    for (size_t g = 1; g <= 6; ++g) Show(HealthText[g], true);
    auto& store = core::SaveStore::Instance();
    store.SetBool("HealthVisible", true);
    store.Save();
}

void UiManager::InvisibleHealth() {
    Show(visibleHealth[0], false);
    Show(visibleHealth[1], true);
    for (size_t g = 1; g <= 6; ++g) Show(HealthText[g], false);
    auto& store = core::SaveStore::Instance();
    store.SetBool("HealthVisible", false);
    store.Save();
}

void UiManager::VisiblePawns() {
    Show(visiblePawns[0], true);
    Show(visiblePawns[1], false);
    // Affects the unit counts in GlobalSizeCircle. The counts on the cards are separate widgets
    // and are not touched.
    for (size_t g = 1; g <= 6; ++g) Show(GlobalSizeCircle[g], true);
    auto& store = core::SaveStore::Instance();
    store.SetBool("PawnsVisible", true);
    store.Save();
}

void UiManager::InvisiblePawns() {
    Show(visiblePawns[0], false);
    Show(visiblePawns[1], true);
    for (size_t g = 1; g <= 6; ++g) Show(GlobalSizeCircle[g], false);
    auto& store = core::SaveStore::Instance();
    store.SetBool("PawnsVisible", false);
    store.Save();
}

// On false, out keeps its old value, so callers must test the result before they use the point.
bool UiManager::WorldToScreen(platform::Vec2 world, platform::Vec2& out) const {
    const platform::Camera* cam = platform::Camera::Main(scene());
    if (!cam) return false;
    out = cam->WorldToScreen(world);
    return true;
}

void UiManager::SlidersPosition() {
    // Before the first fill the bars stay where the scene put them.
    if (!StatsLoaded || !match) return;
    const platform::Camera* cam = platform::Camera::Main(scene());
    if (!cam) return;
    const platform::View view = cam->view();
    for (size_t g = 1; g <= 6; ++g) {
        const PawnStats* ps = match->AllPawnStats[g];
        if (!ps || !BarObj[g]) continue;
        // The offset is added in board units before the conversion, so the gap between pawn and
        // bar follows the camera's scale.
        platform::Vec2 at = view.WorldToScreen(ps->object().position() + platform::Vec2{0, yOffset});
        at.y = std::max(at.y, barTop);  // a pawn at the top wall keeps its bar off the enemy cards
        BarObj[g]->offset = at;
    }
}

// ---------------------------------------------------------------- per frame

void UiManager::Update() {
    if (match) {
        const std::string step = std::to_string(match->GameStep);
        for (Widget* w : StepText) SetText(w, step);
    }
    // The start button waits for the stacks' hit points, so the bars start full.
    if (StartButton && !StartButton->interactable && StatsLoaded) StartButton->interactable = true;

    // Real time is used so that floating numbers keep rising and vanish on schedule at any game
    // speed, even during a pause.
    const float dt = platform::Engine::Get().time.unscaledDeltaTime;
    for (auto& f : floating_) {
        f.age += dt;
        // The rising effect restores its base scale every frame: the pop-in grows that base.
        if (f.grow) f.widget->scale = f.widget->animBaseScale = std::min(1.f, f.age / 0.25f);
    }
    // The widget leaves its parent before its entry is dropped. The entry must go in the same
    // step, or the next frame would scale a widget that is no longer on the screen.
    std::erase_if(floating_, [this](Floating& f) {
        if (f.age < floatingTextLife) return false;
        if (f.widget->parent) f.widget->parent->RemoveChild(*f.widget);
        return true;
    });
    // The choice depends on the window, not on the game speed. After PauseOnWithoutWindow the key
    // reaches PauseOn, which returns at once because the game is already paused.
    if (platform::Engine::Get().input.KeyPressed("Escape")) {
        if (pauseWindow && pauseWindow->shown)
            PauseOff();
        else
            PauseOn();
    }
}

// Placing the bars here rather than in Update lets them use the positions the pawns have after the
// frame's updates.
void UiManager::LateUpdate() { SlidersPosition(); }

Widget* UiManager::SpawnFloating(const std::string& templateName, Widget& parent, float scale) {
    Widget* w = nullptr;
    // A template that cannot be created costs one floating text and a log entry, not the battle.
    // Callers get null and have to expect it.
    try {
        w = &scene().InstantiateWidget(templateName, parent);
    } catch (const std::runtime_error& e) {
        platform::Log::Write(e.what());
        return nullptr;
    }
    w->anchorMin = w->anchorMax = {0.5f, 0.5f};
    w->offset = {};
    w->scale = scale;
    w->Play("FloatUp");
    // The effect lasts as long as the widget lives, so it finishes just as Update removes it.
    w->animDuration = floatingTextLife;
    // A scale of exactly 0 asks for the pop-in: Update then grows the widget to full size over a
    // quarter of a second, reaching 0.4 after 0.1 s.
    floating_.push_back({w, 0.f, scale == 0.f});
    return w;
}

// ---------------------------------------------------------------- notices and cards

void UiManager::HideAllMessage() {
    // Called before a new notice is shown, so that two of these never overlap.
    for (Widget* w : {NoMana, EnemyTurn, AutoBattle, AutoBattleOn, AutoBattleOff, JustAutoBattleOn, JustAutoBattleOff,
                      TimeScaleInfo})
        Show(w, false);
}

void UiManager::playerTurnForCards(int card) {
    // Every card returns to its resting place first, so a card number outside 1 to 3, such as 0,
    // simply lowers the raised one.
    for (size_t i = 1; i < PlayerCardContainer.size(); ++i)
        if (PlayerCardContainer[i]) PlayerCardContainer[i]->offset.y = 0;
    if (card >= 1 && card <= 3 && PlayerCardContainer[static_cast<size_t>(card)])
        PlayerCardContainer[static_cast<size_t>(card)]->offset.y = -30;  // layout y points down: the card rises
}

void UiManager::enemyTurnForCards(int card) {
    for (size_t i = 1; i < EnemyCardContainer.size(); ++i)
        if (EnemyCardContainer[i]) EnemyCardContainer[i]->offset.y = 0;
    if (card >= 1 && card <= 3 && EnemyCardContainer[static_cast<size_t>(card)])
        EnemyCardContainer[static_cast<size_t>(card)]->offset.y = 30;  // the acting enemy card drops
}

void UiManager::specialOnUi(const std::string& specialName, int GlobalNumber) {
    // The number is checked before it indexes HealthText, and a missing text ends the call because
    // the label needs it as its parent.
    if (GlobalNumber < 1 || GlobalNumber > 6 || !HealthText[static_cast<size_t>(GlobalNumber)]) return;
    Widget* w = SpawnFloating(Special, *HealthText[static_cast<size_t>(GlobalNumber)], 0.f);
    SetText(TextOf(w), specialName);
}

void UiManager::EnemyUiUpdate(int Number, int GlobalNumberPawns, float, float EQuant, const std::string& ESpite, float) {
    // Two numberings meet here: the icon uses the slot within the side, the counts use the global
    // number. The hit points and damage are accepted but not used, since TempStats moves the bars
    // itself.
    SetPicture(EnemysIcon[static_cast<size_t>(Number)], ESpite);
    const std::string count = EQuant > 0 ? GlobalMethods::GetSuffixValue(EQuant) : "0";
    SetText(GlobalSizeOnCard[static_cast<size_t>(GlobalNumberPawns)], count);
    SetText(GlobalSizeOnCardCircle[static_cast<size_t>(GlobalNumberPawns)], count);
}

void UiManager::PlayerUiUpdate(int Number, int GlobalNumberPawns, float, float PQuant, const std::string& PSpite, float) {
    SetPicture(PlayersIcon[static_cast<size_t>(Number)], PSpite);
    // A count of zero or less is written as a plain 0 without going through the suffix formatting.
    const std::string count = PQuant > 0 ? GlobalMethods::GetSuffixValue(PQuant) : "0";
    SetText(GlobalSizeOnCard[static_cast<size_t>(GlobalNumberPawns)], count);
    SetText(GlobalSizeOnCardCircle[static_cast<size_t>(GlobalNumberPawns)], count);
}

// ---------------------------------------------------------------- statistics window

void UiManager::StatsWindowOpen(bool MyPawn, const std::string& sprite, const std::string& name, bool DamageType,
                                float Damage, float Hp, float FullHp, float Quant, float FullQuant, float weight,
                                int specialSkillNumber, float SkillValue) {
    Show(StatsWindow, true);
    if (MyPawn)
        SetTextColor(textStat[0], "Player's pawn info", ColorAt(colors, 0));
    else
        SetTextColor(textStat[0], "Enemy's pawn info", ColorAt(colors, 1));
    SetPicture(icon, sprite);
    SetText(textStat[1], name);
    const std::string damage = GlobalMethods::GetSuffixValue(Damage);
    // Both texts get the same number and the damage type decides which of the two is visible.
    SetText(textStat[2], damage);
    SetText(textStat[3], damage);
    Show(textStat[2], DamageType);
    Show(textStat[3], !DamageType);
    // Rounding up keeps a stack with 0.4 points left from reading as 0.
    SetText(textStat[4], GlobalMethods::GetSuffixValue(std::ceil(Hp)) + " / " +
                             GlobalMethods::GetSuffixValue(std::ceil(FullHp)));
    SetText(textStat[5], GlobalMethods::GetSuffixValue(Quant) + " / " + GlobalMethods::GetSuffixValue(FullQuant));
    // The fraction is dropped before the choice: 0.9 reads Light, 1.9 reads Medium, and 2 or more
    // reads Heavy.
    const int w = static_cast<int>(weight);
    SetText(textStat[6], w <= 0 ? "Light" : w == 1 ? "Medium" : "Heavy");

    const std::string value = Plain(SkillValue);
    std::string line;
    size_t colour = 0;
    // The amounts in these lines are worked out from Damage: with 25, healing reads 50 and the
    // arcane explosion reads 12, half of 25 rounded down. They are text only, so a change to the
    // battle rules has to be repeated here.
    switch (specialSkillNumber) {
        case 1: line = "Counterattack chance " + value + "%"; break;
        case 2: line = "Vampirism " + damage + " health, chance " + value + "%"; break;
        case 3: line = "Full damage block chance " + value + "%"; break;
        case 4:
            line = "Heal an ally " + GlobalMethods::GetSuffixValue(2 * Damage) + " health, chance " + value + "%";
            colour = 1;
            break;
        case 5: line = "Double damage, chance " + value + "%"; break;
        case 6:
            line = "With a " + value + "% chance, the arcane explosion deals " +
                   GlobalMethods::GetSuffixValue(std::floor(0.5f * Damage)) + " damage to all enemies around";
            colour = 1;
            break;
        default:
            line = "This pawn has no special";
            colour = 2;
            break;
    }
    SetTextColor(textStat[7], line, ColorAt(DamageTypeColor, colour));
}

void UiManager::StatsWindowClose() { Show(StatsWindow, false); }

// ---------------------------------------------------------------- settings and pause

void UiManager::ChangeSounds() { core::PauseToggles::ChangeSoundsIn(scene()); }

void UiManager::ChangeVibro() { core::PauseToggles::ChangeVibroIn(scene()); }

void UiManager::PauseOn() {
    // A second call changes nothing, so the window does not open over a pause that is already
    // running.
    if (core::GameSpeed::Paused()) return;
    Show(pauseWindow, true);
    Show(scene().Widget("SurrenderBtn"), match && match->CanSurrender());
    // The match clock is stopped separately from the game speed, and PauseOff has to release both.
    if (match) match->SetClockPaused(true);
    core::GameSpeed::Set(0);
}

void UiManager::PauseOff() {
    Show(pauseWindow, false);
    if (match) match->SetClockPaused(false);
    // The speed chosen before the pause comes back from Match, since the game speed itself was
    // overwritten with 0.
    core::GameSpeed::Set(static_cast<float>(match ? match->TimeScaleIntInGame : 1));
}

void UiManager::PauseOnWithoutWindow() {
    // Stops the same two things as PauseOn but leaves the window hidden; PauseOff ends this pause
    // as well.
    if (match) match->SetClockPaused(true);
    core::GameSpeed::Set(0);
}

}  // namespace battle

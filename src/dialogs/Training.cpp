// The training course, stage by stage (key `Training`), as a player or a bot plays it. A dialog
// is read with the show-all area (ScrollDownBtn), NextButton between phrases and CloseDialog at
// the end; the hero stands still while one is open. A person's prompt (GuideAnim, TrainerAnim,
// BeginnersMessageAnim, ChestMessageAnim) comes up when the hero walks into them; its button
// talks or opens. The gold bubble (widget CourseMark, object CourseMarker, GuideMarker::Target)
// stands over the place to go next and waits at the screen's edge, pointing, while it is off.
//   0  nothing: the guide's greeting (dialog 0) opens 1.6 s after the map; close it.
//   1  walk to the beginners (StarterPawns, north-west of the town's square), press
//      BeginnersMessageAnimButton, read dialog 2 to its end and close it.
//   2  walk to the guide (now beside the beginners), GuideAnimButton, read dialog 3, close.
//   3  walk to the guide's chest (GuideChest, below her new place), ChestMessageAnimButton,
//      then ChestCloseButton once the opening has shown the sword.
//   4  ArmyButton, FullArmyButton (the beginners fill the three slots), CloseButton; then
//      HeroBagButton, the sword's card (ItemCardUi), UseButton, CloseButton. The buttons to
//      press flash (FlashingButton); the stage turns 5 by itself once all is worn.
//   5  walk to the battle trainer (BattleTrainer, south-east of the chest), TrainerAnimButton,
//      read dialog 7 and press TrainerFightBtn. The battle starts by itself after its message;
//      on each of your turns drag from the board back and away from the enemy and let go.
//      Won: OnMapBtn, stage 6. Lost: back at stage 4 with the beginners given again when
//      fewer than three pawns are left: fill the army again and go back to the trainer.
//   6  walk to the guide (still by the chest), GuideAnimButton, read dialog 10, close: 7.
//   7  walk east along the road to the old bridge; the hero stops on OrcTrigger at its first
//      planks, the bridge falls (stage 8) and the guide's dialog 12 opens: close it. From now
//      on its gap is closed (the broken bridge's collider); the way east is the southern ford.
//   8  walk into the orc band (OrcPawn), out on this bank below the bridge's end,
//      EnemyMessageAnimButton, win the battle as above: 9.
//   9  walk back to the guide (by the bridge), GuideAnimButton, read dialog 14, close: the
//      map reopens in the town at stage 10 and the world is open.
// SkipTrainingBtn, shown in the guide's dialogs up to stage 8, ends the course at once.

#include "dialogs/Training.h"

#include <algorithm>
#include <cmath>

#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"
#include "dialogs/DialogsManager.h"
#include "platform/Body.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace dialogs {

RPG_REGISTER_COMPONENT(Training)

namespace ui = platform::ui;

namespace {

core::SaveStore& Store() { return core::SaveStore::Instance(); }

int Now() { return core::GameTimer::NowSeconds(); }

void LogEvent(const char* name) {
    if (platform::Engine::Exists()) platform::Engine::Get().analytics.LogEvent(name);
}

void CallIfOffered(platform::Scene& scene, const std::string& binding) {
    if (scene.FindOperation(binding)) scene.CallOperation(binding);
}

constexpr int kTrainerClass = 8;

/// Sets the opacity of every sprite of an object and its children (k from 0 to 1).
void FadeSprites(platform::Object& o, float k) {
    for (auto& c : o.components())
        if (auto* sp = dynamic_cast<platform::Sprite*>(c.get())) sp->color.a = static_cast<uint8_t>(255.f * k);
    for (auto& ch : o.children()) FadeSprites(*ch, k);
}

/// Moves a person of the map at once, through its body when it has one.
void PutAt(platform::Object& o, platform::Vec2 p) {
    if (auto* body = o.GetComponent<platform::Body>())
        body->Teleport(p);
    else
        o.SetPosition(p);
}

}  // namespace

int GuideDialogFor(int stage) {
    static const int kDialogs[] = {-1, 1, 3, 8, 5, 6, 10, 12, 13, 14, 15};
    return stage >= 0 && stage <= 10 ? kDialogs[stage] : -1;
}

int TrainerDialogFor(int stage) {
    switch (stage) {
        case 3: return 9;
        case 4: return 4;
        case 5: return 7;
        case 6: return 11;
        default: return -1;
    }
}

int FlashingButton(int stage, int pawns, int tab) {
    if (stage != 4) return -1;
    // The army first: to its button, then inside to its auto-fill; a full army goes on to the bag,
    // where the sword is worn (nothing flashes over the open bag itself).
    if (pawns >= 3) return tab == 0 ? -1 : 2;
    return tab == 1 ? 0 : 1;
}

int GuidePlaceFor(int stage) {
    if (stage <= 0) return 0;
    if (stage == 1) return -1;
    if (stage == 2) return 1;
    if (stage <= 6) return 2;
    if (stage <= 9) return 3;
    return 4;
}

// ---------------------------------------------------------------- set-up

void Training::ReadConfig(const platform::Config& config) { config.Read("FullCoolDownReturn", FullCoolDownReturn); }

const ui::WidgetTable* Training::widgetTable() const {
    using M = Training;
    static const auto table = ui::WidgetTable::Of<M>({
        {"NewPawns", &M::NewPawns, ui::kOptional},
        {"Btns", &M::Btns, ui::kOptional},
        {"animButtons", &M::animButtons, ui::kOptional},
        {"charWindow", &M::charWindow, ui::kOptional},
        {"OpenPlayerInfo", &M::OpenPlayerInfo, ui::kOptional},
        {"OpenPlayerInfoBtn", &M::OpenPlayerInfoBtn, ui::kOptional},
    });
    return &table;
}

void Training::Awake() {
    RegisterOperation("GuideSpeak", [this] { GuideSpeak(); });
    RegisterOperation("TrainerSpeak", [this] { TrainerSpeak(); });
    RegisterOperation("BeginnersSpeak", [this] { BeginnersSpeak(); });
    RegisterOperation("TrainerFight", [this] { TrainerFight(); });
    RegisterOperation("BridgeDestroy", [this] { BridgeDestroy(); });
    RegisterOperation("SkipTraining", [this] { SkipTraining(); });
    RegisterOperation("TempArenaWin", [this] { TempArenaWin(); });
    RegisterOperation("GetPawnsOnLoseTreaning", [this] { GetPawnsOnLoseTreaning(); });
    RegisterOperation("OpenHint", [this] { OpenHint(); });
}

void Training::Start() { PlaceObjects(); }

DialogsManager* Training::Dialogs() const { return scene().FindComponent<DialogsManager>(); }

void Training::Show(const char* name, bool on) {
    if (platform::Object* o = scene().Find(name)) o->SetActive(on);
}

void Training::MoveGuide(int place) {
    platform::Object* guide = scene().Find("Guide");
    platform::Object* spot = scene().Find("GuidePlace" + std::to_string(place));
    if (guide && spot) PutAt(*guide, spot->position());
}

void Training::PlaceObjects() {
    const auto& s = Store();
    const int stage = s.GetInt("Training");
    if (const int place = GuidePlaceFor(stage); place >= 0) MoveGuide(place);
    if (stage >= 2) Show("StarterPawns", false);
    if (stage >= 4) Show("GuideChest", false);
    if (stage >= 10 && s.GetInt("Zone") != 1) Show("Guide", false);
    if (stage == 8) BrokenBridge(true);
    if (stage >= 9) BrokenBridge(false);
    // The return to town waits for the end of the course, which keeps the hero in the town.
    if (stage <= 9)
        for (Widget* b : Btns) ui::Show(b, false);
    // A map opened in the middle of getting ready points at the hero's buttons at once.
    ui::Show(OpenPlayerInfo, stage == 4);
    ui::Show(OpenPlayerInfoBtn, stage == 4);
}

void Training::BrokenBridge(bool orcs) {
    Show("OrcTrigger", false);
    Show("BridgeObj", false);
    Show("BridgeObjCloser", true);
    Show("OrcPawn", orcs);
}

// ---------------------------------------------------------------- every frame: hints and the bridge's fall

void Training::Update() {
    UpdateHints();
    if (bridgeFall <= 0) return;
    const float before = bridgeFall;
    bridgeFall = std::max(0.f, bridgeFall - platform::Engine::Get().time.deltaTime);
    // The view shakes as the planks give way.
    if (before > kBridgeSink && bridgeFall <= kBridgeSink) CallIfOffered(scene(), "CameraController.doShake");
    platform::Object* bridge = scene().Find("BridgeObj");
    if (bridge && bridgeFall < kBridgeSink) {
        // The planks sink (the world's y points up) and fade into the river, leaving the broken bridge.
        const float k = bridgeFall / kBridgeSink;
        FadeSprites(*bridge, k);
        bridge->SetPosition(bridge->position() - platform::Vec2{0, 40.f * platform::Engine::Get().time.deltaTime});
    }
    if (bridgeFall <= 0) {
        BrokenBridge(true);
        CallIfOffered(scene(), "OnMapManager.cameraOnHero");
        if (DialogsManager* d = Dialogs()) d->StartDialog(12);
    }
}

// ---------------------------------------------------------------- the hints of stage 4

int Training::ArmyPawns() {
    const auto& s = Store();
    int n = 0;
    for (int slot = 1; slot <= 3; ++slot)
        n += std::max(0, s.GetInt(core::StoreKeys::SlotQuant(core::StoreKeys::Army::Player, slot)));
    return n;
}

int Training::OpenTab() const {
    for (size_t t = 0; t < charWindow.size(); ++t)
        if (charWindow[t] && charWindow[t]->VisibleInTree()) return static_cast<int>(t);
    return 2;
}

void Training::UpdateHints() {
    const int stage = Store().GetInt("Training");
    const int lit = FlashingButton(stage, ArmyPawns(), OpenTab());
    for (size_t b = 0; b < animButtons.size(); ++b) {
        Widget* w = animButtons[b];
        if (!w) continue;
        if (static_cast<int>(b) == lit) {
            // One flash after another for as long as the button is the one to press.
            if (!w->animPlaying) {
                w->Play("Flash_image");
                w->animDuration = kFlashTime;
            }
        } else if (w->animState == "Flash_image") {
            // Back to its own look, resting; another effect of the button is left to run.
            w->Play("");
            w->animState = "Flash_image_idle";
        }
    }
    // Getting ready begins with the guide's chest, which no dialog follows: the pointer at the
    // hero's buttons comes up with it. Once the army and the sword are ready it has done its work.
    if (stage != 4 || hintStage_ != 4) {
        ui::Show(OpenPlayerInfo, stage == 4);
        ui::Show(OpenPlayerInfoBtn, stage == 4);
    }
    hintStage_ = stage;
}

void Training::OpenHint() {
    CallIfOffered(scene(), ArmyPawns() >= 3 ? "OnMapManager.ShowInventoryWindow" : "OnMapManager.ShowBarracksWindow");
}

// ---------------------------------------------------------------- the bridge's fall

void Training::BridgeDestroy() {
    auto& s = Store();
    // The bridge only falls for the course's last lesson: a player who wanders east earlier
    // (or who skipped the course) crosses it whole and is not pushed to the orc fight.
    if (s.GetInt("Training") != 7) {
        CallIfOffered(scene(), "PlayerControllerMap.Unstoped");
        return;
    }
    s.SetInt("Training", 8);
    LogEvent("training_8");
    s.Save();
    Show("OrcTrigger", false);
    Show("BridgeObjCloser", true);
    Show("OrcPawn", true);
    // The camera goes over towards the bridge first, so that the player sees it break: halfway
    // from the hero, where the fog has cleared around him.
    if (platform::Object* view = scene().Find("BridgeView"))
        if (platform::Object* hero = scene().Find("Hero"))
            if (platform::Object* bridge = scene().Find("BridgeObj"))
                view->SetPosition((hero->position() + bridge->position()) * 0.5f);
    CallIfOffered(scene(), "OnMapManager.cameraOnBridge");
    bridgeFall = kBridgeFallTime;
}

// ---------------------------------------------------------------- talks

void Training::GuideSpeak() {
    const int d = GuideDialogFor(Store().GetInt("Training"));
    if (d >= 0)
        if (DialogsManager* dm = Dialogs()) dm->StartDialog(d);
}

void Training::TrainerSpeak() {
    auto& s = Store();
    s.SetInt("AttackedEnemyLvl", 1);
    for (int slot = 1; slot <= 3; ++slot) {
        s.SetInt(core::StoreKeys::SlotId(core::StoreKeys::Army::Enemy, slot), kTrainerClass);
        s.SetInt(core::StoreKeys::SlotQuant(core::StoreKeys::Army::Enemy, slot), 1);
    }
    const int d = TrainerDialogFor(s.GetInt("Training"));
    if (d >= 0)
        if (DialogsManager* dm = Dialogs()) dm->StartDialog(d);
}

void Training::BeginnersSpeak() {
    Store().SetInt("Training", 1);
    if (DialogsManager* dm = Dialogs()) dm->StartDialog(2);
    LogEvent("training_1");
}

void Training::TrainerFight() {
    if (DialogsManager* dm = Dialogs()) dm->closeDialog();
    CallIfOffered(scene(), "OnMapManager.LoadMatchScene");
}

// ---------------------------------------------------------------- leaving the course

void Training::BackToTown(bool toTownDot) {
    platform::Scene& sc = scene();
    auto& s = Store();
    if (toTownDot)
        if (platform::Object* dot = sc.Find("TownDot"))
            if (platform::Object* hero = sc.Find("Hero")) PutAt(*hero, dot->position());
    if (toTownDot) s.SetInt("Zone", 1);
    CallIfOffered(sc, "OnMapManager.SaveAll");
    s.SetInt("GlobalTime", Now());
    s.Save();
    core::GlobalMethods::scene = "Map";
    if (platform::Engine::Exists()) platform::Engine::Get().LoadScene("LoadScene");
}

void Training::SkipTraining() {
    auto& s = Store();
    s.SetInt("Training", 10);
    s.SetInt("NextReturnTimeSaved", Now() + FullCoolDownReturn);
    s.SetInt("LogFullReturns", s.GetInt("LogFullReturns") + 1);
    BackToTown(true);
}

void Training::TempArenaWin() {
    auto& s = Store();
    s.SetInt("Training", 6);
    LogEvent("training_6");
    s.Save();
    BackToTown(false);
}

void Training::GetPawnsOnLoseTreaning() {
    auto& s = Store();
    using core::StoreKeys::Army;
    int count = 0;
    for (int slot = 1; slot <= 3; ++slot) count += std::max(0, s.GetInt(core::StoreKeys::SlotQuant(Army::Player, slot)));
    for (const auto& e : core::ListCodec::ReadEntries(s.GetString(core::StoreKeys::kReserveId),
                                                      s.GetString(core::StoreKeys::kReserveValue)))
        if (e.count > 0) count += e.count;
    if (count > 2) return;
    // The few pawns left go back to the barracks with the army, and the beginners join afresh.
    for (int slot = 1; slot <= 3; ++slot) {
        s.SetInt(core::StoreKeys::SlotId(Army::Player, slot), 0);
        s.SetInt(core::StoreKeys::SlotQuant(Army::Player, slot), 0);
    }
    std::vector<core::ListCodec::Entry> starters{{2, 1}, {3, 1}, {4, 1}};
    auto texts = core::ListCodec::WriteEntries(starters);
    s.SetString(core::StoreKeys::kReserveId, texts.ids);
    s.SetString(core::StoreKeys::kReserveValue, texts.counts);
    s.Save();
    CallIfOffered(scene(), "TownArmy.LoadReserve");
    ui::Show(NewPawns, true);
}

}  // namespace dialogs

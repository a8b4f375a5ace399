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
}

void Training::Start() { PlaceObjects(); }

DialogsManager* Training::Dialogs() const { return scene().FindComponent<DialogsManager>(); }

void Training::Show(const char* name, bool on) {
    if (platform::Object* o = scene().Find(name)) o->SetActive(on);
}

void Training::MoveGuide(int place) {
    platform::Object* guide = scene().Find("Guide");
    platform::Object* spot = scene().Find("GuidePlace" + std::to_string(place));
    if (!guide || !spot) return;
    if (auto* body = guide->GetComponent<platform::Body>())
        body->Teleport(spot->position());
    else
        guide->SetPosition(spot->position());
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
}

void Training::BrokenBridge(bool orcs) {
    Show("OrcTrigger", false);
    Show("BridgeObj", false);
    Show("BridgeObjCloser", true);
    Show("OrcPawn", orcs);
}

// ---------------------------------------------------------------- the bridge's fall

void Training::Update() {
    if (bridgeFall <= 0) return;
    bridgeFall = std::max(0.f, bridgeFall - platform::Engine::Get().time.deltaTime);
    platform::Object* bridge = scene().Find("BridgeObj");
    if (bridge) {
        // The planks sink and fade into the river before the broken bridge is left.
        const float k = bridgeFall / kBridgeFallTime;
        FadeSprites(*bridge, k);
        bridge->SetPosition(bridge->position() + platform::Vec2{0, 40.f * platform::Engine::Get().time.deltaTime});
    }
    if (bridgeFall <= 0) {
        BrokenBridge(true);
        if (DialogsManager* d = Dialogs()) d->StartDialog(12);
    }
}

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
    bridgeFall = kBridgeFallTime;
}

// ---------------------------------------------------------------- talks

void Training::GuideSpeak() {
    CallIfOffered(scene(), "PlayerControllerMap.HideGuidePrompt");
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
            if (platform::Object* hero = sc.Find("Hero")) {
                if (auto* body = hero->GetComponent<platform::Body>())
                    body->Teleport(dot->position());
                else
                    hero->SetPosition(dot->position());
            }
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

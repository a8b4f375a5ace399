#include "battle/PawnStats.h"

#include <charconv>
#include <stdexcept>

#include "battle/Match.h"
#include "battle/UiManager.h"
#include "core/SaveStore.h"
#include "core/Settings.h"
#include "platform/Config.h"
#include "platform/Audio.h"
#include "platform/Body.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"

namespace battle {

RPG_REGISTER_COMPONENT(PawnStats)

void PawnStats::ReadConfig(const platform::Config& entry) {
    entry.Read("isMyPawn", isMyPawn);
    entry.Read("Slot", Slot);
    entry.Read("GlobalSlot", GlobalSlot);
    entry.ReadTemplate("DeathEffect", DeathEffect);
    entry.Read("EmptyIcon", EmptyIcon);
    entry.Read("IconRender", iconRenderName_);
    // The per-pawn widget arrays are indexed by these numbers: a wrong one is a scene fault.
    if (Slot < 1 || Slot > 3) throw std::runtime_error("PawnStats: Slot must be 1..3");
    if (GlobalSlot != Slot + (isMyPawn ? 3 : 0))
        throw std::runtime_error("PawnStats: GlobalSlot must be the slot (enemy) or the slot + 3 (player)");
}

void PawnStats::Awake() {
    RegisterOperation("loadStats", [this] { loadStats(); });
    RegisterOperation("getStartHp", [this] { getStartHp(); });
    RegisterOperation("GetRD", [this] { GetRD(); });
    RegisterOperation("PawnDie", [this] { PawnDie(); });
    match = scene().FindComponent<Match>();
    ui = scene().FindComponent<UiManager>();
    platform::Object* holder = iconRenderName_.empty() ? &object() : object().Find(iconRenderName_);
    if (holder) IconRender = holder->GetComponent<platform::Sprite>();
    loadStats();
}

void PawnStats::Start() { Invoke("getStartHp", 0.7f); }

std::string PawnStats::IdKey() const {
    return (isMyPawn ? "Slot_" : "Enemy_Slot_") + std::to_string(Slot) + (isMyPawn ? "_Id" : "_id");
}

std::string PawnStats::QuantKey() const {
    return (isMyPawn ? "Slot_" : "Enemy_Slot_") + std::to_string(Slot) + "_quant";
}

void PawnStats::loadStats() {
    if (!match || match->classData.empty()) return;
    auto& store = core::SaveStore::Instance();
    int c = store.GetInt(IdKey());
    // The army writers store catalogue ids only; a stray id from a damaged save reads as the
    // catalogue's "none" entry instead of reading past the end.
    if (c < 0 || c >= static_cast<int>(match->classData.size())) {
        platform::Log::Write("Unknown pawn class " + std::to_string(c) + " in " + IdKey() + ", read as none");
        c = 0;
    }
    const core::ClassData& d = match->classData[static_cast<size_t>(c)];
    id = d.Id;
    icon = d.icon;
    FrontIcon = d.Front;
    if (IconRender) IconRender->picture = icon;
    Quant = store.GetInt(QuantKey());
    PawnName = d.PawnName;
    Mass = d.Mass;
    Weight = d.Weight;
    Speed = d.Speed;
    PullSpeed = d.PullSpeed;
    Hp = d.Hp;
    Damage = d.Damage;
    Counter = d.Counter;
    Vampirism = d.Vampirism;
    Defense = d.Defense;
    Healing = d.Healing;
    DoubleDamage = d.DoubleDamage;
    MagicField = d.MagicField;
    ToxicGas = d.ToxicGas;
    PhysicalDamager = d.PhysicalNormalDamage;
}

void PawnStats::getStartHp() {
    const std::array<int, 5> noBonus{};
    const auto& stat = match ? match->Stat : noBonus;
    const float unitHp = isMyPawn ? Hp + static_cast<float>(stat[4]) : Hp;
    // A stack of no hit points (the catalogue's "none" entry, which a stray id also reads as)
    // could never be struck down: it is an empty slot, whatever count the store gives it.
    if (Quant > 0 && unitHp <= 0) {
        platform::Log::Write("A stack of no hit points in " + IdKey() + ", read as an empty slot");
        Quant = 0;
    }
    if (Quant <= 0) {
        isDead = true;
        if (ui) {
            Show(ui->BarObj[static_cast<size_t>(GlobalSlot)], false);
            Show(ui->GlobalSizeOnCard[static_cast<size_t>(GlobalSlot)], false);
            // The card of an empty slot reads as empty, and a tap on it opens no statistics
            // of a stack that is not there.
            ShowEmptySlot(
                isMyPawn ? ui->PlayersIcon[static_cast<size_t>(Slot)] : ui->EnemysIcon[static_cast<size_t>(Slot)],
                true);
            if (Widget* card = ui->GlobalCards[static_cast<size_t>(GlobalSlot)]) card->interactable = false;
        }
        object().SetActive(false);
        return;
    }
    if (auto* body = object().GetComponent<platform::Body>()) {
        body->SetMass(Mass);
        body->SetDrag(Speed);
    }
    CurHp = unitHp * static_cast<float>(Quant);
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, CurHp);
    platform::Log::Debug(object().name() + ".curHp = " + std::string(number, written.ptr));
    FullHp = CurHp;
    FullQuant = Quant;
    Invoke("GetRD", 0.5f);
}

float PawnStats::RealDamage() const {
    const std::array<int, 5> noBonus{};
    const auto& stat = match ? match->Stat : noBonus;
    const float q = static_cast<float>(Quant);
    if (isMyPawn) return (Damage + static_cast<float>(PhysicalDamager ? stat[0] : stat[2])) * q;
    return (Damage - static_cast<float>(PhysicalDamager ? stat[1] : stat[3])) * q;
}

void PawnStats::GetRD() {
    // The pawn controller owns the damage figure (it also feeds the aim preview); without one
    // the record still gets its figure so the cards and the statistics window are right.
    platform::Component* controller = object().GetComponent(isMyPawn ? "Player" : "Enemy");
    if (controller && controller->Call("GetRealDamage")) return;
    FullDamage = RealDamage();
}

void PawnStats::PawnDie() {
    core::Vibr::Vibrate_200();
    platform::PlaySound("stack_destroyed");
    isDead = true;
    if (!DeathEffect.empty() && scene().HasTemplate(DeathEffect)) {
        platform::Object& fx = scene().Instantiate(DeathEffect);
        fx.SetPosition(object().position());
        fx.local().rotation = 0;
    }
    object().SetActive(false);
    if (IconRender) IconRender->picture = EmptyIcon;
    if (ui) {
        Show(ui->BarObj[static_cast<size_t>(GlobalSlot)], false);
        Show(ui->GlobalSizeOnCard[static_cast<size_t>(GlobalSlot)], false);
        SetPicture(isMyPawn ? ui->PlayersIcon[static_cast<size_t>(Slot)] : ui->EnemysIcon[static_cast<size_t>(Slot)],
                   EmptyIcon);
    }
}

}  // namespace battle

#include "battle/Laser.h"

#include <algorithm>
#include <cmath>

#include "battle/Enemy.h"
#include "battle/Match.h"
#include "battle/PawnStats.h"
#include "battle/Player.h"
#include "battle/Pull.h"
#include "battle/TempStats.h"
#include "battle/UiManager.h"
#include "core/GlobalMethods.h"
#include "platform/Scene.h"

namespace battle {

RPG_REGISTER_COMPONENT(Laser)

namespace {

constexpr float kDegPerRad = 57.29578f;
/// The cast has no real limit: the walls stop it long before this.
constexpr float kCastReach = 10000.f;

/// A number as the bars' texts show it: up to the next whole number, then the short format.
std::string Number(float v) { return core::GlobalMethods::GetSuffixValue(std::ceil(v)); }
/// The same, or "0" once nothing is left.
std::string NumberOrZero(float v) { return v > 0 ? Number(v) : "0"; }

bool ValidSlot(int slot) { return slot >= 1 && slot <= 3; }

}  // namespace

void Laser::Awake() {
    RegisterOperation("ReturnSliders", [this] { ReturnSliders(); });
    radiusCorrection = static_cast<float>(scene().Value("radiusCorrection", radiusCorrection));
}

void Laser::FindParts() {
    match = scene().FindComponent<Match>();
    ui = scene().FindComponent<UiManager>();
}

void Laser::OnEnable() {
    FindParts();
    TargetGlobalNumberPawn = 0;
    SelfGlobalNumberPawn = 0;
}

void Laser::OnDisable() {
    // Nothing is previewed any more: every bar goes back, the last target included.
    TargetGlobalNumberPawn = 0;
    SelfGlobalNumberPawn = 0;
    ReturnSliders();
    ps = nullptr;
    ts = nullptr;
    hitIt.reset();
}

void Laser::LateUpdate() { Preview(); }

void Laser::Restore(int g) {
    if (!match || !ui || g < 1 || g > 6) return;
    const auto i = static_cast<size_t>(g);
    const PawnStats* p = match->AllPawnStats[i];
    const TempStats* t = match->tempStats[i];
    // An empty slot, or a stack whose companion has not filled its prediction yet.
    if (!p || !t || p->FullHp <= 0) return;
    const float pred = t->PredFullHp;
    // As the companion draws it: a net heal this turn shows as the heal layer above the bar.
    SetBarValue(ui->ColorSlider[i], std::min(pred, p->CurHp));
    SetBarValue(ui->HealingSlider[i], pred);
    SetText(ui->HealthText[i], Number(pred));
}

void Laser::RestoreAll() {
    for (int g = 1; g <= 6; ++g) Restore(g);
}

void Laser::ReturnSliders() {
    if (!match || !ui) FindParts();
    for (int g = 1; g <= 6; ++g)
        if (g != TargetGlobalNumberPawn && g != SelfGlobalNumberPawn) Restore(g);
}

void Laser::Preview() {
    if (!match || !ui) FindParts();
    if (!match || !ui) return;

    // The aim as the launch control holds it (written by the player's drag or the sweep).
    platform::ObjectId aimed = 0;
    if (Pull* pull = match->pull) {
        angleHit = pull->angleHit;
        radiusCollider = pull->radiusCollider;
        aimed = pull->aimedObject;
    }
    const float rad = angleHit / kDegPerRad;
    const platform::Vec2 dir{std::cos(rad), std::sin(rad)};
    hitIt = scene().physics().CircleCast(object().position(), radiusCollider + radiusCorrection, dir, kCastReach,
                                         aimed);

    // The acting stack's damage figure, fresh from its controller.
    PawnController* controller = nullptr;
    if (match->whoseTurn == 0 && ValidSlot(match->CurPlayersPawn))
        controller = match->playerPawn[static_cast<size_t>(match->CurPlayersPawn)];
    if (match->whoseTurn == 1 && ValidSlot(match->CurEnemysPawn))
        controller = match->enemyPawn[static_cast<size_t>(match->CurEnemysPawn)];
    const int a = match->PawnGlobalNumber;
    PawnStats* actor = a >= 1 && a <= 6 ? match->AllPawnStats[static_cast<size_t>(a)] : nullptr;
    TempStats* actorHealth = a >= 1 && a <= 6 ? match->tempStats[static_cast<size_t>(a)] : nullptr;
    if (controller) {
        controller->GetRealDamage();
        curDamage = controller->RealDamage;
    } else if (actor) {
        curDamage = actor->RealDamage();
    }

    ps = nullptr;
    ts = nullptr;
    if (hitIt)
        if (platform::Object* hit = scene().FindById(hitIt->object)) {
            // An id names one object for the scene's life, and no pawn gains components later.
            if (hitIt->object != lookedUp_) {
                lookedUp_ = hitIt->object;
                lookedUpStats_ = hit->GetComponent<PawnStats>();
                lookedUpHealth_ = hit->GetComponent<TempStats>();
            }
            ps = lookedUpStats_;
            ts = lookedUpHealth_;
        }

    // A wall, nothing, or no turn to preview: every bar shows its prediction.
    if (!ps || !ts || !actor || !actorHealth || (match->whoseTurn != 0 && match->whoseTurn != 1)) {
        TargetGlobalNumberPawn = 0;
        SelfGlobalNumberPawn = 0;
        RestoreAll();
        ReturnSliders();
        return;
    }

    const int t = ps->GlobalSlot;
    // Recomputed from scratch: the two pawns this frame previews start from their prediction.
    Restore(t);
    Restore(a);
    TargetGlobalNumberPawn = t;
    SelfGlobalNumberPawn = 0;

    const auto ti = static_cast<size_t>(t), ai = static_cast<size_t>(a);
    const bool opposing = match->whoseTurn == 0 ? !ps->isMyPawn : ps->isMyPawn;
    const bool allied = !opposing;
    const float cd = curDamage;
    const float pT = ts->PredFullHp;
    const float pA = actorHealth->PredFullHp;
    const float fdT = ps->FullDamage;

    if (opposing && actor->DoubleDamage == 0.f) {
        // The hit.
        SetBarValue(ui->HealingSlider[ti], pT - cd);
        SetBarValue(ui->ColorSlider[ti], pT - cd);
        SetBarValue(ui->WhiteSlider2[ti], pT - cd);
        SetText(ui->HealthText[ti], NumberOrZero(pT - cd));
    }
    if (opposing && actor->DoubleDamage != 0.f) {
        // A double hit may come: the bar shows it, the second white layer the single hit.
        const float single = pT - cd, twice = pT - 2 * cd;
        SetBarValue(ui->HealingSlider[ti], twice);
        SetBarValue(ui->ColorSlider[ti], twice);
        SetBarValue(ui->WhiteSlider2[ti], single);
        std::string text = "0";
        if (single > 0 && twice > 0)
            text = Number(twice) + "/" + Number(single);
        else if (single > 0)
            text = "0/" + Number(single);
        SetText(ui->HealthText[ti], text);
    }
    if (allied && actor->Healing != 0.f) {
        // The actor heals the ally it touches by twice its damage figure.
        const float healed = pT + 2 * cd;
        SetBarValue(ui->HealingSlider[ti], healed);
        SetText(ui->HealthText[ti], healed < ps->FullHp ? Number(pT) + "/" + Number(healed) : Number(ps->FullHp));
    }
    if (allied && ps->Healing != 0.f) {
        // An allied healer heals the actor touching it by twice its own damage figure. The heal
        // layer rises from the actor's prediction, as the text does: starting it from the hit
        // points of the last count would show a spell's damage of this turn as healed already.
        const float healed = pA + 2 * fdT;
        SetBarValue(ui->HealingSlider[ai], healed);
        SetText(ui->HealthText[ai],
                healed < actor->FullHp ? Number(pA) + "/" + Number(healed) : Number(actor->FullHp));
        SelfGlobalNumberPawn = a;
    }
    if (opposing && ps->Counter != 0.f && actor->Vampirism == 0.f) {
        // The target may strike back: after the counterattack, then now.
        const float after = pA - fdT;
        SetBarValue(ui->HealingSlider[ai], after);
        SetBarValue(ui->ColorSlider[ai], after);
        SetText(ui->HealthText[ai], NumberOrZero(after) + "/" + Number(pA));
        SelfGlobalNumberPawn = a;
    }
    if (opposing && ps->Counter != 0.f && actor->Vampirism != 0.f) {
        // Struck back, or healed by the bite: after the counterattack, now, after the bite.
        SetBarValue(ui->ColorSlider[ti], pT - cd);
        SetBarValue(ui->WhiteSlider2[ti], pT - cd);
        SetText(ui->HealthText[ti], NumberOrZero(pT - cd));
        const float after = pA - fdT;
        SetBarValue(ui->ColorSlider[ai], after);
        SetText(ui->HealthText[ai], NumberOrZero(after) + "/" + Number(pA) + "/" + Number(pA + cd));
        SelfGlobalNumberPawn = a;
    }
    if (opposing && ps->Counter == 0.f && actor->Vampirism != 0.f) {
        // The bite heals the actor by its damage figure, from its prediction as above.
        const float healed = pA + actor->FullDamage;
        SetBarValue(ui->HealingSlider[ai], healed);
        SetText(ui->HealthText[ai],
                healed < actor->FullHp ? Number(pA) + "/" + Number(healed) : Number(actor->FullHp));
        SelfGlobalNumberPawn = a;
    }
    if (allied && ps->Healing == 0.f && actor->Healing == 0.f) {
        // A plain ally: nothing to preview.
        SelfGlobalNumberPawn = 0;
        RestoreAll();
    }
    ReturnSliders();
}

}  // namespace battle

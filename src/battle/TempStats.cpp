/*
 * Keeps a prediction of a pawn's hit points and units during a turn and writes it to PawnStats
 * when the turn is counted. FirstFill seeds the prediction; TempHp then changes it, moves the
 * bars, and passes the change of units to TempQuant. TakeDamage copies the prediction into
 * PawnStats and, when no units are left, schedules animDie. PawnStats therefore holds the old
 * values until TakeDamage, and TempHp relies on that to draw a loss or a gain against them.
 */
#include "battle/TempStats.h"

#include <cmath>
#include <stdexcept>

#include "battle/Match.h"
#include "battle/PawnStats.h"
#include "battle/UiManager.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Config.h"
#include "platform/Scene.h"

namespace battle {

RPG_REGISTER_COMPONENT(TempStats)

namespace {

using core::GlobalMethods;

void SetBar(Widget* w, float v) { SetBarValue(w, v); }

/// Raises a record key to `amount` when the amount beats it.
void Record(const char* key, float amount) {
    // Stored records are whole numbers: a hit of 12.7 beats a record of 12 and is stored as 12
    // again.
    auto& store = core::SaveStore::Instance();
    if (amount > static_cast<float>(store.GetInt(key))) store.SetInt(key, static_cast<int>(amount));
}

/// The quest kind that counts lost units of a pawn class, or 0.
int LostUnitsQuest(int classId) {
    switch (classId) {
        case 5: return 9;
        case 7: return 11;
        case 10: return 12;
        case 11: return 13;
        case 12: return 14;
        default: return 0;
    }
}

}  // namespace

void TempStats::ReadConfig(const platform::Config& entry) {
    entry.Read("isEnemy", isEnemy);
    entry.Read("NumberPawns", NumberPawns);
    entry.Read("GlobalNumberPawns", GlobalNumberPawns);
    entry.Read("AnimDamageTxt", anchorName_);
    entry.Read("yOffset", yOffset);
    // Both numbers index the interface and match arrays without further tests, so a wrong scene
    // entry has to stop here. Slot 2 must have global number 2 for an enemy and 5 for a player
    // pawn.
    if (NumberPawns < 1 || NumberPawns > 3) throw std::runtime_error("TempStats: NumberPawns must be 1..3");
    if (GlobalNumberPawns != NumberPawns + (isEnemy ? 0 : 3))
        throw std::runtime_error("TempStats: GlobalNumberPawns must be the slot (enemy) or the slot + 3 (player)");
}

void TempStats::Awake() {
    RegisterOperation("TakeDamage", [this] { TakeDamage(); });
    RegisterOperation("DamagePawnAnim", [this] { DamagePawnAnim(); });
    RegisterOperation("DamageAnimBar", [this] { DamageAnimBar(); });
    RegisterOperation("animDie", [this] { animDie(); });
    RegisterOperation("TakeDamageTxtHide", [this] { TakeDamageTxtHide(); });
    RegisterOperation("enemyUpd", [this] { enemyUpd(); });
    RegisterOperation("playerUpd", [this] { playerUpd(); });
    RegisterOperation("TempHp", [this](float hp) { TempHp(hp); });
    RegisterOperation("TempQuant", [this](float q) { TempQuant(q); });
    if (!anchorName_.empty()) AnimDamageTxt = scene().Widget(anchorName_);
}

void TempStats::Start() {
    ps = object().GetComponent<PawnStats>();
    ui = scene().FindComponent<UiManager>();
    match = scene().FindComponent<Match>();
    // The first fill is called by the name registered in Awake. PawnStats must have its FullHp and
    // Quant by then, since the prediction is copied from them once.
    Invoke(isEnemy ? "enemyUpd" : "playerUpd", 1.f);
}

void TempStats::enemyUpd() { FirstFill(); }
void TempStats::playerUpd() { FirstFill(); }

void TempStats::FirstFill() {
    if (!ps) return;
    RefreshCard();
    PredFullHp = ps->FullHp;
    PredQuant = static_cast<float>(ps->Quant);
    // An empty slot has no units to divide by; its bar is hidden and never changes.
    OnePawnHp = ps->Quant > 0 ? ps->FullHp / static_cast<float>(ps->Quant) : 0.f;
    // One flag serves the whole interface, and the first pawn to fill its card raises it.
    if (ui) ui->StatsLoaded = true;
}

void TempStats::RefreshCard() {
    if (!ui || !ps) return;
    const float q = static_cast<float>(ps->Quant);
    if (isEnemy)
        ui->EnemyUiUpdate(NumberPawns, GlobalNumberPawns, ps->CurHp, q, ps->FrontIcon, ps->FullDamage);
    else
        ui->PlayerUiUpdate(NumberPawns, GlobalNumberPawns, ps->CurHp, q, ps->FrontIcon, ps->FullDamage);
}

void TempStats::TempHp(float hp) {
    if (!ps) return;
    const float pred = PredFullHp;
    const float b = pred + hp;
    const float curHp = ps->CurHp;
    const float fullHp = ps->FullHp;
    // Healing is capped at full: with 90 predicted of 100, a change of +30 counts, shows and
    // applies as 10.
    if (b > 0 && b >= fullHp) {
        if (hp > 0 && !isEnemy) GlobalMethods::GetProgressInQuest(2, static_cast<int>(fullHp - pred));
        TakeHp = fullHp - pred;
        PredFullHp = fullHp;
        DamageAnimBar();
    } else if (b > 0) {
        if (hp > 0 && !isEnemy) GlobalMethods::GetProgressInQuest(2, static_cast<int>(hp));
        if (hp < 0) {
            if (isEnemy) {
                GlobalMethods::GetProgressInQuest(3, static_cast<int>(-hp));
                Record("LogMaxGivedDamage", -hp);
            } else {
                Record("LogMaxGettedDamage", -hp);
            }
        }
        TakeHp = hp;
        PredFullHp += hp;
        DamageAnimBar();
    } else if (pred > 0 && b < curHp) {
        // The stack falls this turn: only the points it had left count as dealt.
        if (hp < 0) {
            if (isEnemy) {
                GlobalMethods::GetProgressInQuest(3, static_cast<int>(pred));
                Record("LogMaxGivedDamage", pred);
            } else {
                Record("LogMaxGettedDamage", pred);
            }
        }
        TakeHp = -pred;
        PredFullHp = 0;
        DamageAnimBar();
    }

    if (ui) {
        const auto g = static_cast<size_t>(GlobalNumberPawns);
        // WhiteSlider is left out on purpose of this step's logic: it keeps the old value until
        // TakeDamage, so the loss stays visible. For a gain, HealingSlider alone moves ahead to
        // the prediction.
        if (PredFullHp <= curHp) {
            SetBar(ui->ColorSlider[g], PredFullHp);
            SetBar(ui->HealingSlider[g], PredFullHp);
            SetBar(ui->WhiteSlider2[g], PredFullHp);
        } else {
            SetBar(ui->ColorSlider[g], curHp);
            SetBar(ui->WhiteSlider2[g], curHp);
            SetBar(ui->HealingSlider[g], PredFullHp);
        }
        SetText(ui->HealthText[g], GlobalMethods::GetSuffixValue(std::ceil(PredFullHp)));
    }

    // Stops before the division for an empty slot, and also before FirstFill has set the size of
    // one unit.
    if (OnePawnHp <= 0) return;
    // A partly hurt unit still counts as alive. Ten units of 20 points hit for 50 keep 150, which
    // is 7.5 units, rounded up to 8, so 2 are lost. Healing 30 then gives 180, or 9 units: lost is
    // -1 and one unit returns.
    const int lost = static_cast<int>(PredQuant) - static_cast<int>(std::ceil(PredFullHp / OnePawnHp));
    TempQuant(static_cast<float>(-lost));
    if (lost >= 1)
        if (int quest = LostUnitsQuest(ps->id)) GlobalMethods::GetProgressInQuest(quest, lost);
}

void TempStats::TempQuant(float quant) {
    const int n = static_cast<int>(quant);
    // The three sums come before the null checks, so the prediction stays right without an
    // interface. Quant picks the card animation, and QuantFullDamage feeds the badge in
    // DamagePawnAnim.
    PredQuant += static_cast<float>(n);
    Quant += n;
    QuantFullDamage += n;
    if (!ps || !ui) return;
    if (PredFullHp > 0 && PredFullHp < ps->FullHp) {
        Widget* card = ui->GlobalCards[static_cast<size_t>(GlobalNumberPawns)];
        if (Quant >= 1)
            Play(card, "QuantHealTake");
        else if (Quant < 0)
            Play(card, "QuantDamageTake");
    }
}

void TempStats::DamageAnimBar() {
    if (TakeHp == 0) return;
    const float amount = TakeHp;
    // The change is consumed before anything can return, so a later call by name cannot show the
    // same number twice.
    TakeHp = 0;
    if (!ui) return;
    Widget* health = ui->HealthText[static_cast<size_t>(GlobalNumberPawns)];
    if (!health) return;
    Widget* text = ui->SpawnFloating(ui->DamageTetxtBar, *health);
    if (!text) return;
    if (amount > 0)
        SetTextColor(text, "+" + GlobalMethods::GetSuffixValue(std::ceil(amount)), ColorAt(ui->damageOrHealColor, 1));
    else
        SetTextColor(text, GlobalMethods::GetSuffixValue(std::ceil(amount)), ColorAt(ui->damageOrHealColor, 0));
}

void TempStats::TakeDamage() {
    if (!ps) return;
    if (AnimDamageTxt && ui) {
        platform::Vec2 p;
        if (ui->WorldToScreen(object().position() + platform::Vec2{0, yOffset}, p)) AnimDamageTxt->offset = p;
    }
    // From here the prediction and PawnStats agree, and the bars below, WhiteSlider included, come
    // together at the same value.
    ps->CurHp = PredFullHp;
    ps->Quant = static_cast<int>(PredQuant);
    if (ui) {
        const auto g = static_cast<size_t>(GlobalNumberPawns);
        for (Widget* bar : {ui->ColorSlider[g], ui->WhiteSlider[g], ui->WhiteSlider2[g], ui->HealingSlider[g]})
            SetBar(bar, PredFullHp);
    }
    if (ps->Quant <= 0) {
        // The match learns of the death at once, while the pawn itself stays for two more seconds.
        if (match) match->haveDeads = true;
        Invoke("animDie", 2.f);
    }
    if (!ps->isDead) RefreshCard();
}

void TempStats::DamagePawnAnim() {
    // A turn that loses three units and wins three back nets zero and shows no badge.
    if (QuantFullDamage == 0 || !ui) return;
    const auto g = static_cast<size_t>(GlobalNumberPawns);
    const std::string count = PredQuant > 0 ? GlobalMethods::GetSuffixValue(PredQuant) : "0";
    SetText(ui->GlobalSizeOnCard[g], count);
    SetText(ui->GlobalSizeOnCardCircle[g], count);
    Widget* card = ui->GlobalCards[g];
    if (!card) return;
    Widget* badge = ui->SpawnFloating(isEnemy ? ui->PawnDmgEnemy : ui->PawnDmgPlayer, *card);
    if (!badge) return;
    const bool gained = QuantFullDamage > 0;
    const Color c = ColorAt(ui->damageOrHealColor, gained ? 1 : 0);
    const std::string value = (gained ? "+" : "") + GlobalMethods::GetSuffixValue(static_cast<float>(QuantFullDamage));
    // The template is a text, or a panel holding a text "Value" and an image "Image".
    Widget* text = badge->Find("Value");
    SetTextColor(text ? text : badge, value, c);
    if (Widget* image = badge->Find("Image")) image->color = c;
}

void TempStats::animDie() {
    // TakeDamage may schedule this more than once for the same stack; the isDead test lets just
    // the first call through.
    if (!ps || ps->isDead) return;
    if (match) match->Deads[static_cast<size_t>(GlobalNumberPawns)] = true;
    ps->PawnDie();
}

void TempStats::TakeDamageTxtHide() { Quant = 0; }

}  // namespace battle

// The battle controller's mana and spells: paying mana, the spell button and its states, and
// the five spells of the spell books. Spells act on the whole board without aiming; their
// hit-point changes go into the stacks' turn accumulators like any contact's.
#include <algorithm>
#include <cmath>

#include "core/Catalogues.h"
#include "battle/Enemy.h"
#include "battle/Match.h"
#include "battle/PawnStats.h"
#include "battle/Player.h"
#include "battle/Pull.h"
#include "battle/TempStats.h"
#include "battle/UiManager.h"
#include "core/ItemIds.h"
#include "core/SaveStore.h"
#include "platform/Body.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"

namespace battle {

using platform::Random;
using platform::Vec2;

namespace {

using core::ItemIds::kSpellCinders;
using core::ItemIds::kSpellDoom;
using core::ItemIds::kSpellRenewal;
using core::ItemIds::kSpellReturn;
using core::ItemIds::kSpellTeleport;
/// With ring 119 a cast is free when a draw of 0..99 falls below this.
constexpr int kFreeCastChance = 30;
/// After a spell that destroys or brings back a stack: the acting stack's turn ends this long
/// after it was destroyed, otherwise pulling and the button come back after the other delay.
constexpr float kActingDestroyedTurnEnd = 3.f;
constexpr float kSkillBack = 3.5f;
/// Real seconds between two pulses of the ready spell button.
constexpr float kReadyPulsePeriod = 1.2f;

/// The spell button usable, or greyed out under its dark cover.
void SpellButtonUsable(const Match& m, bool usable) {
    if (!m.ui) return;
    Show(m.ui->BlackSkill, !usable);
    if (m.ui->skillBtn) m.ui->skillBtn->interactable = usable;
}

/// A stack on the board: its body is shown.
bool OnBoard(const PawnStats* ps) { return ps && ps->object().activeInHierarchy(); }

/// Creates an effect template at a board point, when the scene has that template.
void Effect(platform::Scene& s, const std::string& name, Vec2 at) {
    if (name.empty() || !s.HasTemplate(name)) return;
    platform::Object& fx = s.Instantiate(name);
    fx.SetPosition(at);
}

/// "Your Militia" / "Enemy Orc Raider", as the spell notices name a stack.
std::string StackName(const platform::Scene& s, const PawnStats& ps) {
    return s.TextValue(ps.isMyPawn ? "spellOwnStack" : "spellEnemyStack", ps.isMyPawn ? "Your" : "Enemy") + " " +
           ps.PawnName;
}

/// A place for a stack that comes back: where it fell if that is free, otherwise the nearest
/// free place on the board, so that it does not appear inside another body.
Vec2 FreePlace(platform::Scene& s, Vec2 from, float radius) {
    const float halfW = static_cast<float>(s.Value("boardHalfWidth", 46)) - radius;
    const float halfH = static_cast<float>(s.Value("boardHalfHeight", 66)) - radius;
    auto free = [&](Vec2 p) {
        if (std::fabs(p.x) > halfW || std::fabs(p.y) > halfH) return false;
        return s.physics().OverlapCircle(p, radius + 0.5f).empty();
    };
    if (free(from)) return from;
    for (int ring = 1; ring <= 16; ++ring) {
        const float d = static_cast<float>(ring) * radius * 0.75f;
        const int steps = 8 * ring;
        for (int k = 0; k < steps; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(steps);
            const Vec2 p = from + Vec2{std::cos(a), std::sin(a)} * d;
            if (free(p)) return p;
        }
    }
    return from;
}

void CountSpell() {
    auto& store = core::SaveStore::Instance();
    store.SetInt("LogFullMagicUse", store.GetInt("LogFullMagicUse") + 1);
}

}  // namespace

void Match::RegisterMagicOperations() {
    RegisterOperation("UseMagic", [this] { UseMagic(); });
    RegisterOperation("PlusManaVoid", [this](float gain) { PlusManaVoid(static_cast<int>(gain), static_cast<int>(gain)); });
    RegisterOperation("MinusManaVoid", [this](float value) { MinusManaVoid(static_cast<int>(value)); });
    RegisterOperation("magic130", [this] { magic130(); });
    RegisterOperation("magic131", [this] { magic131(); });
    RegisterOperation("magic132", [this] { magic132(); });
    RegisterOperation("magic133", [this] { magic133(); });
    RegisterOperation("magic134", [this] { magic134(); });
    RegisterOperation("skillActive", [this] { skillActive(); });
    RegisterOperation("HideSpellNotice", [this] { HideSpellNotice(); });
}

// ---------------------------------------------------------------- mana

void Match::MinusManaVoid(int value) {
    Mana = std::max(Mana - value, 0);
    if (!ui) return;
    for (size_t k = 1; k < ui->ManaObj.size(); ++k)
        if (Mana < static_cast<int>(k)) Show(ui->ManaObj[k], false);
}

void Match::ManaFlag() {
    Widget* button = skillAnim;
    if (!button) return;
    const bool ready = WornSpell() != 0 && Mana >= needMana;
    if (!ready) {
        if (button->animState == "Mana") button->Play("");
        manaPulseTime = 0;
        return;
    }
    // A ready spell breathes: a short pulse now and then, in real time whatever the speed.
    manaPulseTime += platform::Engine::Get().time.unscaledDeltaTime;
    if (button->animState != "Mana" || manaPulseTime >= kReadyPulsePeriod) {
        button->Play("Mana");
        manaPulseTime = 0;
    }
}

// ---------------------------------------------------------------- the spell button

void Match::UseMagic() {
    const int spell = WornSpell();
    if (spell == 0 || MatchOver) return;
    // The button is the only way in; a call by name obeys it too.
    if (ui && ui->skillBtn && !ui->skillBtn->interactable) return;
    if (Mana < needMana) {
        if (ui && !(ui->NoMana && ui->NoMana->shown)) {
            ui->HideAllMessage();
            Show(ui->NoMana, true);
        }
        return;
    }
    const bool free = IsWorn(core::ItemIds::kRingThrift) && Random::Range(0, 100) < kFreeCastChance;
    if (!free) MinusManaVoid(needMana);
    switch (spell) {
        case kSpellTeleport: magic130(); break;
        case kSpellCinders: magic131(); break;
        case kSpellRenewal: magic132(); break;
        case kSpellDoom: magic133(); break;
        case kSpellReturn: magic134(); break;
        default: break;
    }
}

void Match::HideSpellNotice() {
    if (Widget* notice = scene().Widget("SpellNotice")) Show(notice, false);
}

namespace {

/// Names the effect of a cast in the spell notice for a while.
void SpellNotice(Match& m, const std::string& text) {
    platform::Scene& s = m.scene();
    Widget* notice = s.Widget("SpellNotice");
    if (!notice) return;
    if (m.ui) m.ui->HideAllMessage();
    Widget* words = notice->Find("Text");
    SetText(words ? words : notice, text);
    Show(notice, true);
    Play(notice, "SpellFlash");
    m.CancelInvoke("HideSpellNotice");
    m.Invoke("HideSpellNotice", static_cast<float>(s.Value("spellNoticeTime", 2.5)));
}

/// A notice text of the scene with "{0}" standing for a stack's name.
std::string NoticeText(const platform::Scene& s, const std::string& key, const std::string& fallback,
                       const std::string& name = "") {
    std::string text = s.TextValue(key, fallback);
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, name);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- the five spells

void Match::magic130() {
    CountSpell();
    platform::PlaySound("spell_teleport");
    std::vector<PawnStats*> stacks;
    vv.clear();
    for (size_t g = 1; g <= 6; ++g) {
        if (!OnBoard(AllPawnStats[g])) continue;
        stacks.push_back(AllPawnStats[g]);
        vv.push_back(AllPawnStats[g]->object().position());
    }
    VMix(vv);
    platform::Scene& s = scene();
    for (size_t k = 0; k < stacks.size(); ++k) {
        platform::Object& body = stacks[k]->object();
        const Vec2 to = vv[k];
        const Vec2 from = body.position();
        if (std::fabs(to.x - from.x) > 1e-4f || std::fabs(to.y - from.y) > 1e-4f) Effect(s, teleport, to);
        if (auto* b = body.GetComponent<platform::Body>())
            b->Teleport(to);
        else
            body.SetPosition(to);
        body.local().z = 0;
    }
    SpellNotice(*this, NoticeText(s, "magic130Notice", "The pawns trade places"));
}

void Match::magic131() {
    CountSpell();
    platform::PlaySound("spell_cinders");
    platform::Scene& s = scene();
    const std::string fx = s.TextValue("spellHitEffect", "spellHit");
    for (size_t g = 1; g <= 6; ++g) {
        PawnStats* ps = AllPawnStats[g];
        if (!OnBoard(ps) || !tempStats[g]) continue;
        // Towards zero: a stack of 10 loses 2, one of 3 loses nothing.
        const float change = std::ceil(ps->FullHp * -0.25f);
        tempStats[g]->TempHp(change);
        Effect(s, fx, ps->object().position());
    }
    SpellNotice(*this, NoticeText(s, "magic131Notice", "Cinders burn every pawn"));
}

void Match::magic132() {
    CountSpell();
    platform::PlaySound("spell_renewal");
    platform::Scene& s = scene();
    std::vector<size_t> wounded;
    for (size_t g = 1; g <= 6; ++g)
        if (OnBoard(AllPawnStats[g]) && tempStats[g] && AllPawnStats[g]->FullHp > tempStats[g]->PredFullHp)
            wounded.push_back(g);
    if (wounded.empty()) {
        // The mana is spent all the same.
        SpellNotice(*this, NoticeText(s, "magic132None", "Nobody is wounded"));
        return;
    }
    const size_t g = wounded[static_cast<size_t>(Random::Range(0, static_cast<int>(wounded.size())))];
    PawnStats& ps = *AllPawnStats[g];
    tempStats[g]->TempHp(std::ceil(ps.FullHp));
    Effect(s, s.TextValue("spellHealEffect", "spellHeal"), ps.object().position());
    SpellNotice(*this, NoticeText(s, "magic132Notice", "{0} is healed", StackName(s, ps)));
}

void Match::magic133() {
    CountSpell();
    platform::PlaySound("spell_doom");
    platform::Scene& s = scene();
    std::vector<size_t> stacks;
    for (size_t g = 1; g <= 6; ++g)
        if (OnBoard(AllPawnStats[g]) && tempStats[g]) stacks.push_back(g);
    if (stacks.empty()) return;
    if (pull) {
        pull->CanPull = false;
        Show(pull->CancelUi, false);
    }
    SpellButtonUsable(*this, false);

    const size_t g = stacks[static_cast<size_t>(Random::Range(0, static_cast<int>(stacks.size())))];
    PawnStats& ps = *AllPawnStats[g];
    TempStats& ts = *tempStats[g];
    // The whole stack, fractions of a hit point included, so that nothing of it stays.
    ts.TempHp(-ps.FullHp);
    ts.TakeDamage();
    ts.DamagePawnAnim();
    Effect(s, s.TextValue("spellHitEffect", "spellHit"), ps.object().position());
    SpellNotice(*this, NoticeText(s, "magic133Notice", "{0} is destroyed", StackName(s, ps)));

    if (static_cast<int>(g) == PawnGlobalNumber) {
        // The acting stack is gone: its turn is over.
        if (pull) {
            if (pull->particleCurPlayer) pull->particleCurPlayer->SetActive(false);
            if (pull->particleCurEnemy) pull->particleCurEnemy->SetActive(false);
        }
        Invoke("nextTurn", kActingDestroyedTurnEnd);
    } else {
        Invoke("skillActive", kSkillBack);
    }
}

void Match::magic134() {
    CountSpell();
    platform::PlaySound("spell_return");
    platform::Scene& s = scene();
    std::vector<size_t> fallen;
    for (size_t g = 1; g <= 6; ++g)
        if (Deads[g] && AllPawnStats[g] && tempStats[g]) fallen.push_back(g);
    if (fallen.empty()) {
        SpellNotice(*this, NoticeText(s, "magic134None", "Nobody has fallen"));
        return;
    }
    if (pull) {
        pull->CanPull = false;
        Show(pull->CancelUi, false);
    }
    SpellButtonUsable(*this, false);

    const size_t g = fallen[static_cast<size_t>(Random::Range(0, static_cast<int>(fallen.size())))];
    PawnStats& ps = *AllPawnStats[g];
    TempStats& ts = *tempStats[g];
    platform::Object& body = ps.object();
    // Back where it fell, unless another body stands there now: appearing inside it would
    // push both apart and count as a contact.
    auto* b = body.GetComponent<platform::Body>();
    const Vec2 place = FreePlace(s, body.position(), b ? b->radius() : 6.5f);
    if (b)
        b->Teleport(place);
    else
        body.SetPosition(place);
    body.SetActive(true);
    if (b) b->SetVelocity({});

    Deads[g] = false;
    ps.isDead = false;
    ts.TempHp(std::ceil(ps.FullHp));
    ts.TakeDamage();
    ts.DamagePawnAnim();
    ts.TakeDamageTxtHide();
    ts.QuantFullDamage = 0;
    // Its damage figure counts its units again (the preview and the cards read it).
    RefreshDamage(ps);

    if (ps.IconRender) ps.IconRender->picture = ps.icon;
    if (ui) {
        SetPicture(ui->GlobalIcon[g], ps.FrontIcon);
        Show(ui->GlobalSizeOnCard[g], true);
        Show(ui->BarObj[g], true);
    }
    Effect(s, s.TextValue("spellHealEffect", "spellHeal"), place);
    SpellNotice(*this, NoticeText(s, "magic134Notice", "{0} comes back", StackName(s, ps)));
    Invoke("skillActive", kSkillBack);
}

void Match::skillActive() {
    if (pull) pull->CanPull = true;
    // The button only comes back on the player's own turn played by hand: a turn that passed
    // meanwhile (ring 128's countdown) must not leave a spell castable on the enemy's turn.
    if (WornSpell() != 0 && whoseTurn == 0 && !AutoThisTurn && !MatchOver) SpellButtonUsable(*this, true);

    bool enemyOnBoard = false, playerOnBoard = false;
    for (size_t n = 1; n <= 3; ++n) {
        enemyOnBoard = enemyOnBoard || OnBoard(EnemyStats[n]);
        playerOnBoard = playerOnBoard || OnBoard(PlayerStats[n]);
    }
    if (!enemyOnBoard || !playerOnBoard) nextTurn();
}

}  // namespace battle

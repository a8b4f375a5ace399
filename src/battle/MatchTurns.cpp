// The battle controller's turn cycle: rest detection, settling a turn, the turn change, the
// acting stack of each side, the first turn, the end-of-battle check and the auto-battle switch.
#include <algorithm>
#include <cmath>

#include "core/GameSpeed.h"
#include "core/Catalogues.h"
#include "battle/Enemy.h"
#include "battle/Match.h"
#include "battle/PawnStats.h"
#include "battle/Player.h"
#include "battle/Pull.h"
#include "battle/TempStats.h"
#include "battle/UiManager.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Body.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace battle {

namespace {

constexpr float kPawnRadius = 6.5f;
/// A turn change is refused this long after a turn started.
constexpr float kBannerTime = 2.f;
/// Every body must have rested longer than this before a turn may change.
constexpr float kRestBeforeChange = 1.f;
/// The specials cooldown shared by all six bodies.
constexpr float kSpecialCooldown = 1.f;
/// Ring 128: the player's banner goes after 0.8 s, the countdown shows after 1 s and the turn
/// passes at 4 s (real seconds).
constexpr float kSwitchBannerOff = 0.8f, kSwitchCountdownShown = 1.f, kSwitchTime = 4.f;
constexpr int kMaxMana = 5;


void Marker(platform::Object* marker, bool shown) {
    if (marker && marker->activeSelf() != shown) marker->SetActive(shown);
}

bool ValidSlot(int slot) { return slot >= 1 && slot <= 3; }

Player* ActingPlayer(const Match& m) {
    return ValidSlot(m.CurPlayersPawn) ? m.playerPawn[static_cast<size_t>(m.CurPlayersPawn)] : nullptr;
}

Enemy* ActingEnemy(const Match& m) {
    return ValidSlot(m.CurEnemysPawn) ? m.enemyPawn[static_cast<size_t>(m.CurEnemysPawn)] : nullptr;
}

/// The spell button usable (true) or greyed out under its dark cover.
void SpellButton(const Match& m, bool usable) {
    if (!m.ui) return;
    Show(m.ui->BlackSkill, !usable);
    if (m.ui->skillBtn) m.ui->skillBtn->interactable = usable;
}

/// A side's stack that can act: it exists, has not died, is on the board and has hit points.
bool Living(const PawnStats* ps) {
    return ps && !ps->isDead && ps->object().activeInHierarchy() && ps->CurHp > 0;
}

void ShowSwitchButtons(Match& m, bool shown) {
    for (size_t n = 1; n <= 3; ++n) {
        // Only a living stack can be handed the turn.
        const bool alive = std::find(m.playerAlive.begin(), m.playerAlive.end(), static_cast<int>(n)) != m.playerAlive.end();
        Show(m.ChangeBers[n], shown && alive);
    }
}

void StartSwitchCountdown(Match& m) {
    if (!m.IsWorn(core::ItemIds::kRingSwitch) || m.AutoThisTurn) return;
    ShowSwitchButtons(m, true);
    m.TurnTime = 0;
    m.PlayerCanGo = true;
}

/// The acting player stack takes its turn: marked, carded, given its launch speed, and either
/// handed to the computer or to the player's slingshot.
void ActivatePlayer(Match& m) {
    Player* p = ActingPlayer(m);
    if (!p) return;
    p->activated = true;
    p->playerStart = true;
    if (m.pull) {
        if (m.pull->particleCurPlayer) m.pull->particleCurPlayer->SetPosition(p->object().position());
        if (PawnStats* ps = m.PlayerStats[static_cast<size_t>(m.CurPlayersPawn)]) m.pull->speed = ps->PullSpeed;
    }
    if (m.ui) m.ui->playerTurnForCards(m.CurPlayersPawn);
}

void HandOverPlayerTurn(Match& m) {
    Player* p = ActingPlayer(m);
    if (!p) return;
    if (m.AutoThisTurn) {
        if (m.WornSpell() != 0) SpellButton(m, false);
        p->StartPlayer();
        return;
    }
    if (m.pull) {
        m.pull->PullRb = p->rb;
        m.pull->CanPull = true;
        Marker(m.pull->particleCurPlayer, true);
    }
}

void ActivateEnemy(Match& m) {
    Enemy* e = ActingEnemy(m);
    if (!e) return;
    e->activated = true;
    e->enemyStart = true;
    if (m.pull) {
        if (m.pull->particleCurEnemy) m.pull->particleCurEnemy->SetPosition(e->object().position());
        if (PawnStats* ps = m.EnemyStats[static_cast<size_t>(m.CurEnemysPawn)]) m.pull->speed = ps->PullSpeed;
    }
    if (m.ui) m.ui->enemyTurnForCards(m.CurEnemysPawn);
    e->StartEnemy();
}

/// The start slot of a side's first turn: drawn from its first living slot up to (excluding)
/// the number of its living stacks, or that first slot when the range is empty.
int DrawStartSlot(const std::vector<int>& alive) {
    if (alive.empty()) return -1;
    const int first = alive.front();
    const int count = static_cast<int>(alive.size());
    return first < count ? platform::Random::Range(first, count) : first;
}

void ShowAutoSwitch(Match& m) {
    Show(m.AutoBattleBtn[0], m.AutoBattleInGameBool);
    Show(m.AutoBattleBtn[1], !m.AutoBattleInGameBool);
    Show(m.AutoGlow, m.AutoBattleInGameBool);
}

}  // namespace

void Match::RegisterTurnOperations() {
    RegisterOperation("FirstTurn", [this] { FirstTurn(); });
    RegisterOperation("nextTurn", [this] { nextTurn(); });
    RegisterOperation("CountDamage", [this] { CountDamage(); });
    RegisterOperation("whoAlive", [this] { whoAlive(); });
    RegisterOperation("WhoWin", [this] { WhoWin(); });
    RegisterOperation("playerNext", [this] { playerNext(); });
    RegisterOperation("enemyNext", [this] { enemyNext(); });
    RegisterOperation("WhoCanBeHealed", [this] { WhoCanBeHealed(); });
    RegisterOperation("hideWhoseSteps", [this] { hideWhoseSteps(); });
    RegisterOperation("autoBattle", [this] { autoBattle(); });
    RegisterOperation("AutoOn", [this] { AutoOn(); });
    RegisterOperation("AutoOff", [this] { AutoOff(); });
    RegisterOperation("Autoplay", [this] { Autoplay(); });
    RegisterOperation("ChangePlayerPawnBers", [this](float pawn) { ChangePlayerPawnBers(static_cast<int>(pawn)); });
}

int Match::NextSlot(int current, const std::vector<int>& alive) {
    if (alive.empty()) return current;
    if (alive.size() == 1) return alive.front();
    for (int slot : alive)
        if (slot > current) return slot;
    return alive.front();
}

// ---------------------------------------------------------------- every frame

void Match::Update() {
    const platform::Time& t = platform::Engine::Get().time;

    if (!CanSpecial) {
        TimeToSpecial += t.deltaTime;
        if (TimeToSpecial >= kSpecialCooldown) CanSpecial = true;
    }

    const bool turnStarted = whoseTurn != -1;
    if (MatchStarted() && !MatchOver && turnStarted) {
        if (pull) {
            if (Player* p = ActingPlayer(*this); p && pull->particleCurPlayer)
                pull->particleCurPlayer->SetPosition(p->object().position());
            if (Enemy* e = ActingEnemy(*this); e && pull->particleCurEnemy)
                pull->particleCurEnemy->SetPosition(e->object().position());
        }
        ManaFlag();
        // Ring 128 counts real seconds; a paused game (time scale 0) does not lose the turn.
        if (IsWorn(core::ItemIds::kRingSwitch) && whoseTurn == 0 && !AutoThisTurn) {
            if (PlayerCanGo && t.timeScale > 0) {
                TurnTime += t.unscaledDeltaTime;
                if (TurnTime > kSwitchBannerOff && ui) Show(ui->WhoseStep[0], false);
                if (TurnTime > kSwitchCountdownShown && ui) {
                    const long left = std::lround(kSwitchTime - TurnTime);
                    SetText(ui->BersText, left == 0 ? "" : std::to_string(left));
                    Show(ui->BersText, true);
                }
                if (TurnTime >= kSwitchTime) {
                    PlayerCanGo = false;
                    TurnTime = 0;
                    if (ui) {
                        SetText(ui->BersText, "");
                        Show(ui->BersText, false);
                    }
                    nextTurn();
                }
            } else if (!PlayerCanGo) {
                ShowSwitchButtons(*this, false);
            }
        }
    }

    if (turnStarted) PawnGlobalNumber = whoseTurn == 1 ? CurEnemysPawn : CurPlayersPawn + 3;

    if (enemysStoped && playersStoped)
        timeByStop += t.deltaTime;
    else
        timeByStop = 0;
    enemysStoped = EnemyStoped[1] && EnemyStoped[2] && EnemyStoped[3];
    playersStoped = PlayerStoped[1] && PlayerStoped[2] && PlayerStoped[3];
    if (!enemysStoped || !playersStoped) canDmg = true;

    // The acting pawn settles its own turn; should it have left the board meanwhile, the turn
    // is settled here so that the battle goes on.
    if (canDmg && !MatchOver && turnStarted && enemysStoped && playersStoped && timeByStop > kRestBeforeChange) {
        platform::Component* acting = nullptr;
        if (whoseTurn == 0) acting = ActingPlayer(*this);
        if (whoseTurn == 1) acting = ActingEnemy(*this);
        if (!acting || !acting->ActiveAndEnabled()) CountDamage();
    }

    AnimateWinExperience();
}

// ---------------------------------------------------------------- settling a turn

void Match::CountDamage() {
    for (size_t g = 1; g <= 6; ++g) {
        TempStats* ts = tempStats[g];
        PawnStats* ps = AllPawnStats[g];
        if (!ts || !ps || !ps->object().activeInHierarchy()) continue;
        ts->TakeDamage();
        ts->DamagePawnAnim();
        RefreshDamage(*ps);
    }
    canDmg = false;
    int change = 0;
    for (size_t g = 1; g <= 6; ++g)
        if (tempStats[g]) change += tempStats[g]->Quant;
    Invoke("nextTurn", change == 0 ? 1.f : (haveDeads ? 5.f : 2.f));
}

// ---------------------------------------------------------------- the turn change

void Match::nextTurn() {
    if (pull) {
        pull->mousePressed = false;
        pull->direction = {};
        pull->angle = 0;
        pull->ReturnSliders();
        if (platform::Body* body = pull->ActingBody()) {
            body->SetColliderEnabled(true);
            body->SetRadius(kPawnRadius);
        }
        Marker(pull->particleCurPlayer, false);
        Marker(pull->particleCurEnemy, false);
        Show(pull->CancelUi, false);
        pull->HideAim();
    }
    if (ui) {
        SetText(ui->BersText, "");
        Show(ui->BersText, false);
    }
    ShowSwitchButtons(*this, false);

    whoAlive();
    if (ui) ui->HideAllMessage();
    if (MatchOver) return;
    haveDeads = false;
    GameStep += 1;
    if (canChangeStep || timeByStop <= kRestBeforeChange) return;

    // The switch takes effect when the turn really changes, never in the middle of a turn.
    AutoThisTurn = AutoBattleInGameBool;
    for (size_t g = 1; g <= 6; ++g) {
        if (!tempStats[g]) continue;
        tempStats[g]->TakeDamageTxtHide();
        tempStats[g]->QuantFullDamage = 0;
    }

    const int moved = whoseTurn;
    if (moved == 1) {
        if (ui) {
            Show(ui->WhoseStep[0], false);
            Show(ui->WhoseStep[1], false);
        }
        StartSwitchCountdown(*this);
        playerNext();
        whoseTurn = 0;
        if (ui) Show(ui->WhoseStep[0], true);
        canChangeStep = true;
        ActivatePlayer(*this);
        HandOverPlayerTurn(*this);
    } else if (moved == 0) {
        if (ui) {
            Show(ui->WhoseStep[0], false);
            Show(ui->WhoseStep[1], false);
            // The skip belongs to the player's own turn; the next one offers it again.
            Show(ui->skipBtn, false);
        }
        enemyNext();
        whoseTurn = 1;
        if (ui) Show(ui->WhoseStep[1], true);
        canChangeStep = true;
        ActivateEnemy(*this);
    }
    Invoke("hideWhoseSteps", kBannerTime);
}

void Match::playerNext() {
    if (!IsWorn(core::ItemIds::kRingNoMana)) PlusManaVoid(0, 2);
    if (IsWorn(core::ItemIds::kRingSkip) && !AutoThisTurn && ui) Show(ui->skipBtn, true);
    if (WornSpell() != 0) SpellButton(*this, true);
    CurPlayersPawn = NextSlot(CurPlayersPawn, playerAlive);
    WhoCanBeHealed();
    if (pull) Marker(pull->particleCurPlayer, true);
}

void Match::enemyNext() {
    if (WornSpell() != 0) SpellButton(*this, false);
    CurEnemysPawn = NextSlot(CurEnemysPawn, enemyAlive);
    WhoCanBeHealed();
    if (pull) Marker(pull->particleCurEnemy, true);
}

void Match::WhoCanBeHealed() {
    canHealPlayerNum.clear();
    canHealEnemyNum.clear();
    for (int n = 1; n <= 3; ++n) {
        const auto i = static_cast<size_t>(n);
        if (const PawnStats* p = PlayerStats[i]; p && n != CurPlayersPawn && !p->isDead && p->FullHp > p->CurHp)
            canHealPlayerNum.push_back(n);
        if (const PawnStats* e = EnemyStats[i]; e && n != CurEnemysPawn && !e->isDead && e->FullHp > e->CurHp)
            canHealEnemyNum.push_back(n);
    }
}

void Match::whoAlive() {
    playerAlive.clear();
    enemyAlive.clear();
    for (int n = 1; n <= 3; ++n) {
        const auto i = static_cast<size_t>(n);
        if (Living(PlayerStats[i])) playerAlive.push_back(n);
        if (Living(EnemyStats[i])) enemyAlive.push_back(n);
    }
    WhoWin();
}

void Match::WhoWin() {
    // A battle ends once: a late turn change must not pay the victory twice.
    if (MatchOver) return;
    if (enemyAlive.empty() && !playerAlive.empty())
        WinMatch();
    else if (playerAlive.empty() && !enemyAlive.empty())
        LoseMatch();
    else if (playerAlive.empty() && enemyAlive.empty())
        DrawMatch();
}

void Match::hideWhoseSteps() {
    if (ui) {
        Show(ui->WhoseStep[0], false);
        Show(ui->WhoseStep[1], false);
    }
    canChangeStep = false;
}

// ---------------------------------------------------------------- the first turn

void Match::FirstTurn() {
    whoAlive();
    if (ui) ui->HideAllMessage();
    if (IsWorn(core::ItemIds::kRingFullMana)) PlusManaVoid(kMaxMana, kMaxMana);
    if (whoseTurn != -1) return;

    auto& store = core::SaveStore::Instance();
    if (playerAlive.empty()) {
        // Nobody to fight with: back to the map as if the battle never happened.
        store.SetInt("CombatType", 0);
        store.Save();
        core::GameSpeed::Set(1);
        core::GlobalMethods::scene = "Map";
        platform::Engine::Get().LoadScene("LoadScene");
        return;
    }
    // An enemy already beaten: the victory stands and no turn starts.
    if (MatchOver) return;

    EnemyLvl = store.GetInt("AttackedEnemyLvl");
    const int starter = IsWorn(core::ItemIds::kRingPlayerStarts) ? 0 : platform::Random::Range(0, 2);
    CurPlayersPawn = DrawStartSlot(playerAlive);
    CurEnemysPawn = DrawStartSlot(enemyAlive);
    if (ui) Show(ui->WhoseStep[starter == 0 ? 0 : 1], true);
    Invoke("hideWhoseSteps", kBannerTime);

    if (starter == 0) {
        playerNext();
        if (!IsWorn(core::ItemIds::kRingFullMana) && !IsWorn(core::ItemIds::kRingNoMana)) PlusManaVoid(0, 2);
        whoseTurn = 0;
        canChangeStep = true;
        ActivatePlayer(*this);
        StartSwitchCountdown(*this);
        HandOverPlayerTurn(*this);
    } else {
        enemyNext();
        whoseTurn = 1;
        if (ui) Show(ui->WhoseStep[1], true);
        canChangeStep = true;
        ActivateEnemy(*this);
    }
    if (AutoThisTurn && WornSpell() != 0) SpellButton(*this, false);
}

// ---------------------------------------------------------------- auto-battle and switching

void Match::autoBattle() {
    AutoBattleInGameBool = !AutoBattleInGameBool;
    ShowAutoSwitch(*this);
    core::SaveStore::Instance().Save();
    if (!ui) return;
    ui->HideAllMessage();
    if (whoseTurn == 0) Show(AutoBattleInGameBool ? ui->AutoBattleOn : ui->AutoBattleOff, true);
    if (whoseTurn == 1) Show(AutoBattleInGameBool ? ui->JustAutoBattleOn : ui->JustAutoBattleOff, true);
}

void Match::AutoOn() {
    AutoBattleInGameBool = true;
    ShowAutoSwitch(*this);
}

void Match::AutoOff() {
    AutoBattleInGameBool = false;
    ShowAutoSwitch(*this);
}

void Match::Autoplay() {
    AutoOn();
    // The stacks fill their statistics during the scene's first second; start after that.
    if (ui && !ui->StatsLoaded) {
        Invoke("Autoplay", 0.25f);
        return;
    }
    StartMatch();
    if (whoseTurn == -1) AutoThisTurn = true;
}

void Match::ChangePlayerPawnBers(int pawn) {
    // Only while ring 128's choice is open, and only to a stack that is still fighting.
    if (!PlayerCanGo || whoseTurn != 0 || AutoThisTurn || MatchOver) return;
    if (std::find(playerAlive.begin(), playerAlive.end(), pawn) == playerAlive.end()) return;
    Player* next = playerPawn[static_cast<size_t>(pawn)];
    if (!next) return;
    PlayerCanGo = false;
    if (ui) {
        SetText(ui->BersText, "");
        Show(ui->BersText, false);
    }
    if (pull) pull->CanPull = false;
    if (Player* before = ActingPlayer(*this)) {
        before->activated = false;
        before->playerStart = false;
    }
    CurPlayersPawn = pawn;
    if (pull) {
        pull->PullRb = next->rb;
        Show(pull->CancelUi, false);
        pull->HideAim();
        pull->angle = 0;
        pull->mousePressed = false;
        pull->ReturnSliders();
    }
    if (next->CircleCol) {
        next->CircleCol->SetColliderEnabled(true);
        next->CircleCol->SetRadius(kPawnRadius);
    }
    ActivatePlayer(*this);
    WhoCanBeHealed();
    // The switch is this turn's one choice: the buttons go and the chosen stack may be launched.
    ShowSwitchButtons(*this, false);
    if (pull) {
        pull->CanPull = true;
        Marker(pull->particleCurPlayer, true);
    }
}

// ---------------------------------------------------------------- mana

void Match::PlusManaVoid(int min, int max) {
    if (WornSpell() == 0) return;
    const int gain = platform::Random::RangeInclusive(min, max);
    Mana = std::min(Mana + gain, kMaxMana);
    if (!ui) return;
    for (size_t k = 1; k < ui->ManaObj.size(); ++k) Show(ui->ManaObj[k], Mana >= static_cast<int>(k));
}

void Match::RefreshDamage(PawnStats& ps) {
    const size_t slot = static_cast<size_t>(ps.Slot);
    PawnController* controller = ps.isMyPawn ? static_cast<PawnController*>(playerPawn[slot])
                                             : static_cast<PawnController*>(enemyPawn[slot]);
    if (controller)
        controller->GetRealDamage();
    else
        ps.FullDamage = ps.RealDamage();
}

}  // namespace battle

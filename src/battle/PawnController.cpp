/*
 * Runs one pawn through a turn, from the computer's choice of target to the contacts that deal
 * damage. BeginComputerTurn fixes an aim point, a delayed RotateToFirst starts the sweep, and
 * Update turns the line, counts down and calls Launch. Contacts then pass signed hit point changes
 * to the TempStats of the body last touched, and once all bodies rest the acting pawn has the
 * match count them. The shared Match holds the turn, the rest flags and the CanSpecial gate, so
 * the order of checks matters throughout.
 */
#include "core/Catalogues.h"
#include "battle/PawnController.h"

#include <algorithm>
#include <cmath>

#include "battle/Enemy.h"
#include "battle/Match.h"
#include "battle/Player.h"
#include "battle/PawnStats.h"
#include "battle/Pull.h"
#include "battle/TempStats.h"
#include "battle/UiManager.h"
#include "core/GlobalMethods.h"
#include "core/Settings.h"
#include "platform/Config.h"
#include "platform/Body.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace battle {

using platform::Random;
using platform::Vec2;

RPG_REGISTER_COMPONENT(TimedLife)

namespace {

constexpr float kDegPerRad = 57.29578f;
/// Below this speed (board units/s) a body is stopped dead and counts as at rest.
constexpr float kRestSpeed = 1.f;
/// How long every body must have rested before the acting pawn settles the turn.
constexpr float kSettleAfter = 1.f;
/// The computer's aim: the thinking pause, how far off the line starts, how fast it turns,
/// when it counts as on target, and the countdown to the launch.
constexpr float kThinkMin = 0.5f, kThinkMax = 2.f;
constexpr float kSweepStart = 40.f;
// The widest start, 40 degrees off, needs about 0.8 s to come within kOnTarget (35 degrees at 45
// per second); the launch countdown starts only after that.
constexpr float kSweepSpeed = 45.f;
constexpr float kOnTarget = 5.f;
constexpr float kLaunchCountdown = 3.f;
/// A healer heals instead of attacking on a draw of 1..100 at most this.
constexpr int kHealChoice = 39;

}  // namespace

// The test for 0 is needed because a draw can itself be 0, which would satisfy roll <= 0. A chance
// of 25 fires on 0..25, that is 26 of the 101 draws.
bool ChanceFires(float chance, int roll) { return chance != 0.f && static_cast<float>(roll) <= chance; }

void PawnController::ReadConfig(const platform::Config& entry) {
    entry.Read("Number", Number);
    // Number directly indexes the match's per-slot arrays, and GlobalNumber adds 3 to it for the
    // player's side, so a value outside 1..3 would reach another pawn's entry or leave the array.
    if (Number < 1 || Number > 3) entry.Fail("Number", "must be 1..3");
}

// The names are used elsewhere as strings: Invoke starts RotateToFirst after the thinking pause,
// and PawnStats::GetRD calls GetRealDamage. Renaming one here breaks those calls without a compile
// error. Float arguments lose their fraction, so 1.9 becomes a factor of 1.
void PawnController::Awake() {
    RegisterOperation("GetRealDamage", [this] { GetRealDamage(); });
    RegisterOperation("ResetAll", [this] { ResetAll(); });
    RegisterOperation("RotateToFirst", [this] { RotateToFirst(); });
    RegisterOperation("StatsWindowOpen", [this] { StatsWindowOpen(); });
    RegisterOperation("TakeDamage", [this](float f) { TakeDamage(static_cast<int>(f)); });
    RegisterOperation("TakeHealingSelf", [this](float f) { TakeHealingSelf(static_cast<int>(f)); });
    RegisterOperation("TakeHealingTarget", [this](float f) { TakeHealingTarget(static_cast<int>(f)); });
    rb = object().GetComponent<platform::Body>();
    // One Body serves both roles: rb is used for velocity, CircleCol for the radius and for
    // switching the collider.
    CircleCol = rb;
    stats = object().GetComponent<PawnStats>();
    tempStats = object().GetComponent<TempStats>();
    match = scene().FindComponent<Match>();
    Ui = scene().FindComponent<UiManager>();
    pull = scene().FindComponent<Pull>();
}

bool PawnController::ComputerPlays() const {
    if (!match) return false;
    return PlayerSide() ? match->AutoThisTurn : true;
}

void PawnController::Update() {
    // Motion is judged before the sweep, so a launch made in this frame is first seen by the
    // motion check of the next one.
    SuperviseMotion();
    SweepAndCountdown();
}

void PawnController::SuperviseMotion() {
    if (!rb || !match) return;
    const Vec2 v = rb->velocity();
    const float speedNow = v.Length();
    // A MaxSpeed of 0 or less turns the cap off. Only the length changes, the heading stays.
    if (pull && pull->MaxSpeed > 0 && speedNow > pull->MaxSpeed) rb->SetVelocity(v.Normalized() * pull->MaxSpeed);
    // A reference, so the writes below land in the match's own flags for this side.
    auto& stopped = PlayerSide() ? match->PlayerStoped : match->EnemyStoped;
    const auto slot = static_cast<size_t>(Number);
    if (speedNow >= kRestSpeed) {
        Stoped = false;
        stopped[slot] = false;
        return;
    }
    pulled = false;
    // Drops the last slow drift: a body at 0.6 is set to exactly zero, while one already at zero
    // is left untouched.
    if (v.x != 0 || v.y != 0) rb->SetVelocity({});
    Stoped = true;
    stopped[slot] = true;
    const int acting = PlayerSide() ? match->CurPlayersPawn : match->CurEnemysPawn;
    // Only the acting pawn of the side on turn passes this test, so the other bodies, which run
    // the same code, do not count the damage too. Both sides must be at rest, since a body still
    // rolling could make another contact.
    if (match->canDmg && acting == Number && match->whoseTurn == OwnTurn() && match->playersStoped &&
        match->enemysStoped && match->timeByStop > kSettleAfter) {
        match->CountDamage();
        StartFlag() = false;
    }
}

void PawnController::SweepAndCountdown() {
    if (!ComputerPlays() || !match || match->MatchOver) return;
    const float dt = platform::Engine::Get().time.deltaTime;
    if (aiming_ && !canPull) {
        // No wrap at 180 degrees is needed: RotateToFirst derives angle from angleFinal, so they
        // differ by at most 40. An aim of 170 with a start of 200 gives -30 and turns straight
        // back.
        const float left = angleFinal - angle;
        if (std::fabs(left) > kOnTarget) {
            // Never past the aim: a long frame must not swing the line to the other side.
            const float step = std::min(kSweepSpeed * dt, std::fabs(left));
            angle += left > 0 ? step : -step;
        } else {
            // The last 5 degrees are snapped, so the drawn line ends exactly on the launch
            // direction. The countdown starts in this same frame.
            angle = angleFinal;
            canPull = true;
        }
        if (pull) pull->SetAimAngle(angle);
        if (!canPull) return;
    }
    if (!canPull) return;
    timeToPull += dt;
    if (timeToPull >= kLaunchCountdown) {
        Launch();
        // DoLaunch clears aiming_ through ResetAll but leaves canPull and timeToPull alone. Left
        // set, they would launch the body again on the next frame.
        canPull = false;
        timeToPull = 0;
    }
}

// ---------------------------------------------------------------- computer turn

void PawnController::BeginComputerTurn() {
    if (!match || !stats) return;
    match->WhoCanBeHealed();
    const auto& wounded = PlayerSide() ? match->canHealPlayerNum : match->canHealEnemyNum;
    bool heal = false;
    // Healing is considered only with a healing chance of its own and a wounded ally. The ring
    // matters because ContactRules skips healing while it is worn, so flying at an ally would be a
    // wasted turn.
    if (stats->Healing != 0.f && !wounded.empty())
        heal = Random::RangeInclusive(1, 100) <= kHealChoice && !match->IsWorn(core::ItemIds::kRingNoSpecials);
    if (heal)
        AimAtAlly();
    else
        AimAtOpponent();
    // The aim point is already fixed here, before the pause; RotateToFirst checks again that the
    // pawn is still active and the match still running.
    Invoke("RotateToFirst", Random::Range(kThinkMin, kThinkMax));
}

void PawnController::AimAtOpponent() {
    if (!match) return;
    const auto& alive = PlayerSide() ? match->enemyAlive : match->playerAlive;
    if (alive.empty()) {
        AimAtBody(0, nullptr);
        return;
    }
    // Every live opponent can be chosen, the last listed one included.
    const int slot = alive[static_cast<size_t>(Random::Range(0, static_cast<int>(alive.size())))];
    platform::Object* body = nullptr;
    if (PlayerSide()) {
        // A listed slot without a pawn leaves body null, and AimAtBody then falls back to a
        // straight flight.
        if (auto* e = match->enemyPawn[static_cast<size_t>(slot)]) body = &e->object();
    } else if (auto* p = match->playerPawn[static_cast<size_t>(slot)]) {
        body = &p->object();
    }
    platform::Log::Debug(object().name() + " aims at " + (body ? body->name() : std::string("nothing")));
    AimAtBody(slot, body);
}

void PawnController::AimAtAlly() {
    if (!match) return;
    const auto& wounded = PlayerSide() ? match->canHealPlayerNum : match->canHealEnemyNum;
    if (wounded.empty()) {
        AimAtOpponent();
        return;
    }
    const int slot = wounded[static_cast<size_t>(Random::Range(0, static_cast<int>(wounded.size())))];
    platform::Object* body = nullptr;
    if (PlayerSide()) {
        if (auto* p = match->playerPawn[static_cast<size_t>(slot)]) body = &p->object();
    } else if (auto* e = match->enemyPawn[static_cast<size_t>(slot)]) {
        body = &e->object();
    }
    platform::Log::Debug(object().name() + " heals " + (body ? body->name() : std::string("nobody")));
    AimAtBody(slot, body);
}

void PawnController::AimAtBody(int slot, platform::Object* body) {
    NumberTarget = slot;
    const Vec2 here = object().position();
    if (!body) {
        // Nothing to aim at (the battle is ending): fly towards the other side of the board.
        accuracy = 0;
        erRate = {};
        target = here + Vec2{0, PlayerSide() ? 10.f : -10.f};
        return;
    }
    auto* targetBody = body->GetComponent<platform::Body>();
    const float r = targetBody ? targetBody->radius() : 0.f;
    accuracy = r;
    // Each axis gets its own error, so the aim point lies in a square around the target, not a
    // circle. With a radius of 6 it can be about 8.5 from the centre, at a corner. A target
    // without a Body gets no error.
    erRate.x = Random::Range(-r, r);
    erRate.y = Random::Range(-r, r);
    erRate.z = 0;
    target = body->position() + Vec2{erRate.x, erRate.y};
}

void PawnController::RotateToFirst() {
    if (!match || match->MatchOver || !activated) return;
    const Vec2 here = object().position();
    direction = target - here;
    // A target on the pawn's own position has no direction to normalize, so the pawn flies
    // straight at the opposing side: up for the player, down for the enemy.
    if (direction.Length() < 1e-4f) direction = {0, PlayerSide() ? 1.f : -1.f};
    if (pull) {
        pull->BeginAim(here, CircleCol ? CircleCol->radius() : 6.5f, object().id());
        pull->SetAimAngle(angle);
        platform::Object* marker = PlayerSide() ? pull->particleCurPlayer : pull->particleCurEnemy;
        if (marker) marker->SetActive(false);
    }
    // Stays off until DoLaunch switches it back on; a path that drops the aim without launching
    // would leave the body without a collider.
    if (CircleCol) CircleCol->SetColliderEnabled(false);
    // A direction of (0, 10) gives 90 degrees, and the sweep then starts somewhere between 50 and
    // 130.
    angleFinal = std::atan2(direction.y, direction.x) * kDegPerRad;
    angle = angleFinal + Random::Range(-kSweepStart, kSweepStart);
    canPull = false;
    timeToPull = 0;
    aiming_ = true;
}

// The flight follows direction, not angle, which only drives the drawn line. Without a Pull the
// speed is 0 and the body stays where it is.
void PawnController::DoLaunch() {
    pulled = true;
    Vec2 d = direction.Normalized();
    if (d.Length() == 0.f) d = {0, PlayerSide() ? 1.f : -1.f};
    if (rb) rb->SetVelocity(d * (pull ? pull->speed : 0.f));
    platform::PlaySound("launch");
    if (CircleCol) CircleCol->SetColliderEnabled(true);
    if (pull) pull->HideAim();
    activated = false;
    // ResetAll leaves direction, canPull and timeToPull as they are; the countdown fields are
    // cleared by SweepAndCountdown.
    ResetAll();
}

void PawnController::ResetAll() {
    erRate = {};
    target = {};
    angleFinal = 0;
    angle = 0;
    aiming_ = false;
}

// ---------------------------------------------------------------- amounts

float PawnController::HitAmount() const {
    // Hits are negative and heals positive, because both go through TempHp as a signed change.
    // With Damage 10, a stat of 3 and 5 units, a player's stack gives -65 and an enemy's -35:
    // equipment adds to the player's damage and is subtracted from the enemy's.
    if (!stats || !match) return 0;
    const auto& s = match->Stat;
    const float q = static_cast<float>(stats->Quant);
    if (PlayerSide()) return -(stats->Damage + static_cast<float>(stats->PhysicalDamager ? s[0] : s[2])) * q;
    return -(stats->Damage - static_cast<float>(stats->PhysicalDamager ? s[1] : s[3])) * q;
}

// Healing is sized by the unit's Damage, not by its Healing value, which serves only as the chance
// to heal.
float PawnController::SelfHealAmount() const {
    if (!stats || !match) return 0;
    const float q = static_cast<float>(stats->Quant);
    if (PlayerSide()) return (stats->Damage + static_cast<float>(match->Stat[2])) * q;
    return (stats->Damage - static_cast<float>(match->Stat[1])) * q;
}

float PawnController::TargetHealAmount() const {
    if (!stats || !match) return 0;
    const float q = static_cast<float>(stats->Quant);
    if (PlayerSide()) return (stats->Damage + static_cast<float>(match->Stat[2])) * q;
    return (stats->Damage - static_cast<float>(match->Stat[3])) * q;
}

void PawnController::TakeDamage(int DmgFactor) {
    // Without a touched stack, as after a wall contact, the call does nothing.
    if (TargetTempStats) TargetTempStats->TempHp(HitAmount() * static_cast<float>(DmgFactor));
}

void PawnController::TakeHealingSelf(int DmgFactor) {
    if (tempStats) tempStats->TempHp(SelfHealAmount() * static_cast<float>(DmgFactor));
}

void PawnController::TakeHealingTarget(int DmgFactor) {
    if (TargetTempStats) TargetTempStats->TempHp(TargetHealAmount() * static_cast<float>(DmgFactor));
}

void PawnController::GetRealDamage() {
    if (!stats) return;
    // PawnStats::RealDamage repeats the formula of HitAmount with the opposite sign. Change both
    // together, or the statistics window will show another figure than the hits deal.
    RealDamage = stats->RealDamage();
    stats->FullDamage = RealDamage;
}

// ---------------------------------------------------------------- contacts

void PawnController::OnCollisionEnter(const platform::Collision& c) {
    if (!match || !c.other) return;
    // One draw serves the whole contact, the arcane step included, so the chances are not
    // independent: a draw of 10 satisfies every special with a chance of at least 10.
    const int roll = Random::RangeInclusive(0, 100);
    platform::Object& other = *c.other;
    // Replaced on every contact, before any early return, so a later TakeDamage or
    // TakeHealingTarget call by name acts on the newest body.
    TargetPawnStats = other.GetComponent<PawnStats>();
    TargetTempStats = other.GetComponent<TempStats>();
    if (!match->bam.empty() && scene().HasTemplate(match->bam)) {
        platform::Object& fx = scene().Instantiate(match->bam);
        fx.SetPosition(c.point);
        fx.local().z = 1;
    }
    if (other.tag() == "Wall") core::Vibr::Vibrate_20();
    if (other.tag() == "Wall") platform::PlaySound("wall_bounce");
    // Bodies still rolling behind the result window deal nothing.
    if (match->MatchOver) return;
    ContactRules(other, roll);
}

void PawnController::UseSpecial() {
    // Closes the gate at once, so later rules of the same contact that test CanSpecial fail.
    // Callers have already checked match.
    match->CanSpecial = false;
    match->TimeToSpecial = 0;
}

void PawnController::ShowSpecial(const std::string& name, int globalNumber) {
    if (Ui) Ui->specialOnUi(name, globalNumber);
}

void PawnController::DoubleDamage() {
    TakeDamage(2);
    core::Vibr::Vibrate_70();
    platform::PlaySound("critical");
    ShowSpecial("D.DAMAGE", GlobalNumber());
    UseSpecial();
    if (PlayerSide()) core::GlobalMethods::GetProgressInQuest(5, 1);
}

// The rules run in a fixed order: hit or block, counter, arcane, healing, vampirism, mana. An
// earlier special shuts out the later ones by clearing CanSpecial.
void PawnController::ContactRules(platform::Object& other, int roll) {
    if (!stats) return;
    const std::string& tag = other.tag();
    const bool ownTurn = match->whoseTurn == OwnTurn();
    // Compared with the other side's number rather than negated, so a whoseTurn that is neither 0
    // nor 1 makes both flags false.
    const bool otherTurn = match->whoseTurn == 1 - OwnTurn();
    const bool opponent = tag == OtherTag();

    // The test ignores sides, so wearing this ring also takes specials away from the enemy. The
    // early return skips the mana ring's bonus too.
    if (match->IsWorn(core::ItemIds::kRingNoSpecials)) {
        // Plain steel: every touch of an opponent on the own turn is an ordinary hit.
        if (opponent && ownTurn) {
            core::Vibr::Vibrate_30();
            platform::PlaySound("hit");
            TakeDamage(1);
        }
        return;
    }

    if (opponent && ownTurn) {
        const float defense = TargetPawnStats ? TargetPawnStats->Defense : 0.f;
        if (defense == 0.f) {
            if (ChanceFires(stats->DoubleDamage, roll) && match->CanSpecial)
                DoubleDamage();
            else
                Strike();
        } else if (static_cast<float>(roll) <= defense && match->CanSpecial) {
            TakeDamage(0);
            core::Vibr::Vibrate_70();
            platform::PlaySound("block");
            // TargetPawnStats cannot be empty here, since a nonzero defense was read from it.
            ShowSpecial("BLOCK", TargetPawnStats->GlobalSlot);
            UseSpecial();
            // The attacker is an enemy, so the block belongs to the player's pawn and counts for
            // the quest.
            if (!PlayerSide()) {
                platform::Log::Debug("block");
                core::GlobalMethods::GetProgressInQuest(4, 1);
            }
        } else if (stats->DoubleDamage != 0.f) {
            // The block used the first draw; double damage gets one of its own.
            const int second = Random::RangeInclusive(0, 100);
            if (match->CanSpecial && static_cast<float>(second) <= stats->DoubleDamage)
                DoubleDamage();
            else
                Strike();
        } else {
            Strike();
        }
    }

    // Runs on the body whose side is not on turn, so the hit goes back to the attacker.
    if (opponent && otherTurn && match->CanSpecial && ChanceFires(stats->Counter, roll)) {
        TakeDamage(1);
        core::Vibr::Vibrate_70();
        platform::PlaySound("special");
        ShowSpecial("C.ATTACK", GlobalNumber());
        UseSpecial();
        if (PlayerSide()) {
            platform::Log::Debug("CA");
            core::GlobalMethods::GetProgressInQuest(6, 1);
        }
    }

    if (opponent && ownTurn) TryArcane(roll);

    // The hit point test keeps a stack that is already full from using up the special.
    if (tag == OwnTag() && ownTurn && match->CanSpecial && ChanceFires(stats->Healing, roll) && TargetTempStats &&
        TargetPawnStats && TargetTempStats->PredFullHp < TargetPawnStats->FullHp) {
        TakeHealingTarget(2);
        core::Vibr::Vibrate_70();
        platform::PlaySound("heal");
        ShowSpecial("HEALING", GlobalNumber());
        UseSpecial();
    }

    if (opponent && ownTurn && match->CanSpecial && ChanceFires(stats->Vampirism, roll)) {
        // This hit comes on top of the Strike above, which leaves CanSpecial set. A stack with a
        // hit of 65 therefore deals 130 and heals itself once; after a block or double damage this
        // rule cannot fire.
        TakeDamage(1);
        TakeHealingSelf(1);
        core::Vibr::Vibrate_70();
        platform::PlaySound("special");
        ShowSpecial("VAMPIRISM", GlobalNumber());
        UseSpecial();
    }

    if (PlayerSide() && opponent && ownTurn && match->IsWorn(core::ItemIds::kRingMana) && !match->IsWorn(core::ItemIds::kRingNoMana)) {
        // A separate draw, one chance in a hundred per contact, that neither needs nor uses up
        // CanSpecial.
        if (Random::RangeInclusive(1, 100) == 1) match->PlusManaVoid(1, 1);
    }
}

void PawnController::Strike() {
    core::Vibr::Vibrate_30();
    platform::PlaySound("hit");
    TakeDamage(1);
}

// ---------------------------------------------------------------- statistics window

void PawnController::StatsWindowOpen() {
    if (!stats || !Ui) return;
    int special = 0;
    float chance = 0;
    // The window has room for one special, so the first nonzero entry wins. A stack with
    // DoubleDamage 20 and Counter 15 shows number 5 with 20; one with none shows 0 and 0.
    const std::pair<float, int> order[] = {{stats->MagicField, 6}, {stats->DoubleDamage, 5}, {stats->Healing, 4},
                                           {stats->Defense, 3},    {stats->Vampirism, 2},    {stats->Counter, 1}};
    for (const auto& [value, number] : order) {
        if (value != 0.f) {
            special = number;
            chance = value;
            break;
        }
    }
    // Refreshed first, so the window shows damage for the present unit count.
    GetRealDamage();
    Ui->StatsWindowOpen(PlayerSide(), stats->FrontIcon, stats->PawnName, stats->PhysicalDamager, RealDamage,
                        stats->CurHp, stats->FullHp, static_cast<float>(stats->Quant),
                        static_cast<float>(stats->FullQuant), static_cast<float>(stats->Weight), special, chance);
}

// ---------------------------------------------------------------- TimedLife

void TimedLife::ReadConfig(const platform::Config& entry) {
    entry.Read("seconds", seconds);
    entry.Read("destroy", destroy);
}

void TimedLife::Update() {
    age += platform::Engine::Get().time.deltaTime;
    // Time is checked once a frame, so the end comes on the first frame at or past the limit: 0.5
    // s with frames of 0.2 s ends at 0.6.
    if (age < seconds) return;
    age = 0;
    if (destroy)
        object().Destroy();
    else
        object().SetActive(false);
}

}  // namespace battle

// The map's side of a battle: the bands' stored lists, the battle preview and its grade, the
// way into the battle, what the map does with a battle's outcome when it opens again, the
// level-up and the record screen.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Catalogues.h"
#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/Inventory.h"
#include "core/ItemIds.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "map/PlayerControllerMap.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"
#include "platform/ui/WindowHeights.h"

namespace map {

using platform::ui::Widget;

namespace {

core::SaveStore& Store() { return core::SaveStore::Instance(); }
const core::Catalogues& Cat() { return core::Catalogues::Get(); }

void Show(Widget* w, bool on) {
    if (w) w->shown = on;
}

constexpr int kRingSlot = 5;
constexpr int kWeaponSlot = 4;

/// The pieces of a band list, one per band, into `out` (its strings are reused: the lists are
/// read again on every start of the map and after every battle).
void Split(const std::string& text, std::vector<std::string>& out) {
    const auto pieces = core::ListCodec::Pieces(text);
    out.resize(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) out[i].assign(pieces[i]);
}


int Whole(const std::vector<std::string>& pieces, size_t i, int fallback) {
    if (i >= pieces.size()) return fallback;
    auto v = core::ListCodec::ParseWhole(pieces[i]);
    return v ? *v : fallback;
}

int ArmyCount() {
    int n = 0;
    for (const auto& slot : core::ReadArmy(Store(), core::StoreKeys::Army::Player)) n += slot.count;
    return n;
}

void ClearArmy() { core::WriteArmy(Store(), core::StoreKeys::Army::Player, core::ArmySlots{}); }

}  // namespace

// ---------------------------------------------------------------- the bands' lists

const std::vector<int>& OnMapManager::EnemyClassPool() const {
    if (!AvailableEnemyClasses.empty()) return AvailableEnemyClasses;
    if (allClasses_.size() != Cat().classData.size()) {
        allClasses_.clear();
        for (size_t k = 0; k < Cat().classData.size(); ++k) allClasses_.push_back(static_cast<int>(k));
    }
    return allClasses_;
}

void OnMapManager::RollEnemys() {
    for (auto* e : Enemys) e->GetStatsToEnemy();
}

void OnMapManager::SaveEnemys() {
    std::string spawn, dead, lvls, maxIndex, pawns;
    for (std::string* list : {&spawn, &dead, &lvls, &maxIndex, &pawns}) list->reserve(Enemys.size() * 12);
    for (const EnemyOnMap* e : Enemys) {
        core::ListCodec::Append(spawn, e->NextSpwnTime);
        dead += e->IsDead ? "t;" : "f;";
        core::ListCodec::Append(lvls, e->Lvl);
        core::ListCodec::Append(maxIndex, e->indexMax);
        core::ListCodec::Append(pawns, e->CaseNum[1], '-');
        core::ListCodec::Append(pawns, e->CaseNum[2], '-');
        core::ListCodec::Append(pawns, e->CaseNum[3]);
    }
    auto& s = Store();
    s.SetString("EnemySpawnTime", spawn);
    s.SetString("EnemyIsDead", dead);
    s.SetString("EnemyLvls", lvls);
    s.SetString("MaxEnemyIndex", maxIndex);
    s.SetString("EnemyPawns", pawns);
    s.Save();
}

void OnMapManager::LoadEnemys() {
    platform::Log::Debug("LoadEnemys");
    auto& s = Store();
    Split(s.GetString("EnemySpawnTime"), NextSpawnTime);
    Split(s.GetString("EnemyIsDead"), EnemyIsDead);
    Split(s.GetString("EnemyLvls"), EnemyLvls);
    Split(s.GetString("MaxEnemyIndex"), MaxEnemyIndex);
    Split(s.GetString("EnemyPawns"), EnemyPawns);
    const size_t bands = Enemys.size();
    for (auto* list : {&NextSpawnTime, &EnemyIsDead, &EnemyLvls, &MaxEnemyIndex, &EnemyPawns}) list->resize(bands + 1);
    for (size_t i = 0; i < bands; ++i) {
        EnemyOnMap& e = *Enemys[i];
        // The course's orcs keep the army the scene gives them: the stored level would put a
        // pawn into each of their empty slots, of no class, which no battle could beat.
        if (e.traningOrc) continue;
        // A band the stored lists do not reach yet (the world gained bands since the save) is
        // rolled as on a first start, instead of reading empty pieces as a dead level-0 band.
        if (EnemyLvls[i].empty() || EnemyPawns[i].empty()) {
            e.GetStatsToEnemy();
            continue;
        }
        e.IsDead = EnemyIsDead[i] == "t";
        e.NextSpwnTime = Whole(NextSpawnTime, i, 0);
        e.indexMax = std::clamp(Whole(MaxEnemyIndex, i, 1), 1, 3);
        // A level below 1 (a damaged save) is rolled again, like one that does not read: a band
        // of no pawns, or of fewer than none, cannot be fought.
        const int level = Whole(EnemyLvls, i, 0);
        if (level >= 1) {
            e.Lvl = level;
            for (int k = 1; k <= 3; ++k) e.QuantityInCase[k] = level;
        } else {
            const bool dead = e.IsDead;
            e.GetStatsToEnemy();
            e.IsDead = dead;
        }
        e.GetEnemyPawns(EnemyPawns[i]);
    }
    enemysLoaded = true;
}

// ---------------------------------------------------------------- the battle preview

void OnMapManager::getPlayerPawns() {
    const core::ArmySlots army = core::ReadArmy(Store(), core::StoreKeys::Army::Player);
    for (size_t k = 1; k <= 3; ++k) {
        PlayerPawn[k] = army[k].id;
        PlayerPawnQuantity[k] = army[k].count;
    }
    platform::Log::Debug("getPlayerPawns");
}

int OnMapManager::GradeOf(float pre, int previous) {
    // Both armies empty: 0 / 0 tells nothing, the label keeps what it said.
    if (std::isnan(pre)) return previous;
    if (pre <= 0.3078f) return 0;
    if (pre <= 0.5131f) return 1;
    if (pre < 0.9236f) return 2;
    if (pre <= 1.0747f) return 3;
    return 4;  // also a player with no pawn at all against a band (an infinite ratio)
}

const char* OnMapManager::GradeText(int grade) {
    static const char* const kTexts[] = {"Very easy", "Easy", "Normal", "Hard", "Deadly"};
    return kTexts[std::clamp(grade, 0, 4)];
}

void OnMapManager::WriteEnemyWindow(const int (&EnemyPawnVoid)[4], const int (&EnemyPawnQuantityVoid)[4]) {
    Show(W("StrongEnemy"), false);
    getPlayerPawns();
    Show(W("GoBattle"), PlayerPawnQuantity[1] > 0 || PlayerPawnQuantity[2] > 0 || PlayerPawnQuantity[3] > 0);
    const std::vector<int> worn = core::ReadEquipment(Store());
    const core::StatTotals stat = core::EquipmentTotals(worn, Cat());
    const int level = pc ? pc->lvl : 1;
    const auto& statsColor = Cat().itemsList.statsColor;
    for (int k = 1; k <= 3; ++k) {
        EnemyPawn[k] = EnemyPawnVoid[k];
        EnemyPawnQuantity[k] = EnemyPawnQuantityVoid[k];
        const std::string n = std::to_string(k);
        const core::ClassData& mine = Cat().Class(PlayerPawn[k]);
        const core::ClassData& theirs = Cat().Class(EnemyPawn[k]);
        if (Widget* t = W("PlayerPawnQuantityTxt" + n)) {
            t->text = core::GlobalMethods::GetSuffixValue(static_cast<float>(PlayerPawnQuantity[k]));
            const size_t c = PlayerPawnQuantity[k] < level ? 0 : 2;
            if (c < statsColor.size()) t->color = statsColor[c];
            t->shown = PlayerPawnQuantity[k] > 0;
        }
        if (Widget* t = W("EnemyPawnQuantityTxt" + n)) {
            t->text = core::GlobalMethods::GetSuffixValue(static_cast<float>(EnemyPawnQuantity[k]));
            t->shown = EnemyPawnQuantity[k] > 0;
        }
        if (Widget* img = W("PlayerPawnImage" + n)) {
            img->picture = mine.Front.empty() ? "pawn_" + std::to_string(PlayerPawn[k]) : mine.Front;
            img->shown = PlayerPawnQuantity[k] > 0;
        }
        if (Widget* img = W("EnemyPawnImage" + n)) {
            img->picture = theirs.Front.empty() ? "pawn_" + std::to_string(EnemyPawn[k]) : theirs.Front;
            img->shown = EnemyPawnQuantity[k] > 0;
        }
        // The battle takes the player's defence off the enemy's hits, so the preview does too:
        // more armour makes a band look weaker, never stronger.
        const float myDamage = mine.Damage + static_cast<float>(stat[mine.PhysicalNormalDamage ? core::kStatPDmg : core::kStatMDmg]);
        PlayerPower[k] = (mine.Hp + static_cast<float>(stat[core::kStatHp]) + myDamage * 5) *
                         static_cast<float>(std::max(0, PlayerPawnQuantity[k]));
        const float defence = static_cast<float>(stat[theirs.PhysicalNormalDamage ? core::kStatPDef : core::kStatMDef]);
        const float theirDamage = std::max(0.f, theirs.Damage - defence);
        EnemyPower[k] = (theirs.Hp + theirDamage * 5) * static_cast<float>(std::max(0, EnemyPawnQuantity[k]));
    }
    PlayerFactor = PlayerPower[1] + PlayerPower[2] + PlayerPower[3];
    EnemyFactor = EnemyPower[1] + EnemyPower[2] + EnemyPower[3];
    if (PlayerFactor > 0)
        PreDiffictity = EnemyFactor / PlayerFactor;
    else
        PreDiffictity = EnemyFactor > 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    Diffictity = GradeOf(PreDiffictity, Diffictity);
    if (Widget* t = W("DiffictityTxt")) {
        t->text = GradeText(Diffictity);
        if (static_cast<size_t>(Diffictity) < color.size()) t->color = color[static_cast<size_t>(Diffictity)];
    }
}

void OnMapManager::RefreshEnemyWindow() {
    if (TargetEnemyNum < 0 || TargetEnemyNum >= static_cast<int>(Enemys.size())) return;
    const EnemyOnMap& e = *Enemys[static_cast<size_t>(TargetEnemyNum)];
    WriteEnemyWindow(e.CaseNum, e.QuantityInCase);
}

// ---------------------------------------------------------------- to battle

void OnMapManager::LoadMatchScene() {
    Widget* warning = W("StrongEnemy");
    // A much stronger band asks once more before the fight (a player with no army has no
    // fight button at all).
    if (PreDiffictity > 1.2f && warning && !warning->shown) {
        if (pc) pc->ForgetEnemyContact();
        Show(W("EnemyMessageAnim"), false);
        warning->shown = true;
        return;
    }
    Show(warning, false);
    for (const auto& place : MapPlaces()) Show(W(place.prompt), false);
    if (pc) pc->FullStop();
    auto& s = Store();
    s.SetInt("CombatType", 0);
    // The training course fights its own band at level 1 and records none.
    int level = 1, id = -1;
    if (TargetEnemyNum >= 0 && TargetEnemyNum < static_cast<int>(Enemys.size()) && s.GetInt("Training") >= 10) {
        id = TargetEnemyNum;
        level = Enemys[static_cast<size_t>(id)]->Lvl;
    }
    s.SetInt("AttackedEnemyId", id);
    s.SetInt("AttackedEnemyLvl", level);
    s.Save();
    SaveAll();
    core::GlobalMethods::scene = "matchScene";
    platform::Engine::Get().LoadScene("LoadScene");
}

// ---------------------------------------------------------------- back from battle

bool OnMapManager::RingOn(int id) { return core::WornIn(core::ReadEquipment(Store()), kRingSlot) == id; }

void OnMapManager::GetCombatStat() {
    auto& s = Store();
    if (s.GetBool("LvlUpBool")) LvlUp();
    const int outcome = s.GetInt("CombatType");
    switch (outcome) {
        case 1: BattleWasClose(); break;
        case 2: BattleWin(); break;
        case 3: BattleLose(); break;
        case 4: BattleSurrender(); break;
        default: break;
    }
    if (ArmyCount() <= 2 && s.GetInt("Training") > 9 && !getPawns) Invoke("GetPawnsToThree", 1.f);
    const int training = s.GetInt("Training");
    if (training > 1 && training <= 8) {
        if (training == 5) s.SetInt("Training", 4);
        if (auto* course = scene().FindOperation("GetPawnsOnLoseTreaning")) scene().Schedule(*course, "GetPawnsOnLoseTreaning", 0.5f);
    }
    bool townShown = false;
    if (s.GetBool("EscapeToTown")) {
        MoveToTownDot();
        s.SetBool("EscapeToTown", false);
        ShowZone(1);
        townShown = true;
    }
    if (RingOn(core::ItemIds::kRingHomeward) && outcome != 0 && s.GetInt("Training") > 9) {
        s.SetInt("Zone", 1);
        s.SetString("playerPosStrFirstLoc", EncodePosition(TownDot));
        s.SetInt("LogFullReturns", s.GetInt("LogFullReturns") + 1);
        MoveToTownDot();
        ShowZone(1);
    } else if (!townShown) {
        ShowZone(s.GetInt("Zone"));
    }
    s.SetBool("MatchRestarted", false);
    s.SetInt("CombatType", 0);
    s.Save();
    // The barracks and the hero panel read their copies now, after the outcome: a later save
    // (before the next battle, on pause or quit) then writes the army and the items as they are.
    ReloadTownCopies();
}

void OnMapManager::ReloadTownCopies() {
    Step("TownArmy.LoadReserve");
    Step("InventoryManager.LoadInventory");
}

void OnMapManager::BattleWasClose() {
    auto& s = Store();
    s.SetInt("LogMatches", s.GetInt("LogMatches") + 1);
    s.SetInt("LogLoses", s.GetInt("LogLoses") + 1);
    ClearArmy();
    s.Save();
    platform::Log::Debug("You quit the battle, so you lose!");
}

void OnMapManager::BattleWin() {
    auto& s = Store();
    s.SetInt("LogMatches", s.GetInt("LogMatches") + 1);
    s.SetInt("LogWins", s.GetInt("LogWins") + 1);
    if (s.GetInt("Training") == 8) {
        s.SetInt("Training", 9);
        platform::Engine::Get().analytics.LogEvent("training_9");
    } else if (s.GetInt("Training") == 5) {
        s.SetInt("Training", 6);
    }
    const int ingr = s.GetInt("RewardIngrId"), ingrValue = s.GetInt("RewardIngrValue");
    const int cryst = s.GetInt("RewardICrystId"), crystValue = s.GetInt("RewardICrystValue");
    if (ingr > 0 && ingrValue > 0) core::TakeItemIntoStore(s, Cat(), ingr, ingrValue);
    if (cryst > 0 && crystValue > 0) core::TakeItemIntoStore(s, Cat(), cryst, crystValue);
    platform::Log::Debug("CrystId " + std::to_string(cryst) + "; CrystValue " + std::to_string(crystValue));
    const int band = s.GetInt("AttackedEnemyId");
    if (!RingOn(core::ItemIds::kRingSparing) && band >= 0 && band < static_cast<int>(Enemys.size()))
        Enemys[static_cast<size_t>(band)]->EnemyDie(EnemysSpawnTime + static_cast<int>(std::trunc(CurTime())));
    SaveEnemys();
}

void OnMapManager::BattleLose() {
    auto& s = Store();
    s.SetInt("LogMatches", s.GetInt("LogMatches") + 1);
    s.SetInt("LogLoses", s.GetInt("LogLoses") + 1);
    if (!RingOn(core::ItemIds::kRingMercy)) ClearArmy();
    s.Save();
}

void OnMapManager::BattleSurrender() {
    auto& s = Store();
    s.SetInt("LogMatches", s.GetInt("LogMatches") + 1);
    s.SetInt("LogLoses", s.GetInt("LogLoses") + 1);
    ClearArmy();
    s.Save();
    platform::Log::Debug("You surrendered in battle!");
}

void OnMapManager::GetPawnsToThree() {
    platform::Log::Debug("GetPawnsToThree");
    auto& s = Store();
    // Keep index 0 where it is and shuffle the rest.
    std::vector<int> roll = PawnsIdOnSale;
    for (size_t i = roll.size(); i > 2; --i) {
        const size_t j = 1 + static_cast<size_t>(platform::Random::Range(0, static_cast<int>(i - 1)));
        std::swap(roll[i - 1], roll[j]);
    }
    int n = ArmyCount();
    for (const auto& e : core::ListCodec::ReadEntries(s.GetString(core::StoreKeys::kReserveId),
                                                      s.GetString(core::StoreKeys::kReserveValue)))
        n += e.count;
    int price = Cat().Class(1).price;
    for (size_t k = 1; k < roll.size(); ++k) price = std::max(price, Cat().Class(roll[k]).price);
    if (n <= 2 && s.GetInt("Coins") < price * (3 - n) && roll.size() >= 4) {
        // What is left of the army goes with the old reserve; six fresh pawns wait in the reserve.
        ClearArmy();
        std::vector<core::ListCodec::Entry> fresh;
        for (size_t k = 1; k <= 3; ++k) fresh.push_back({roll[k], 2});
        const auto texts = core::ListCodec::WriteEntries(fresh);
        s.SetString(core::StoreKeys::kReserveId, texts.ids);
        s.SetString(core::StoreKeys::kReserveValue, texts.counts);
        s.Save();
        Step("TownArmy.LoadReserve");
        ShowNewPawns();
    }
    getPawns = true;
}

void OnMapManager::ShowNewPawns() {
    // One note at a time: over the level-up window it would cover the rewards, so it waits.
    const Widget* lvlUp = W("LvlUpWindow");
    newPawnsWaiting_ = lvlUp && lvlUp->shown;
    Show(W("NewPawns"), !newPawnsWaiting_);
}

void OnMapManager::GetRarItem(int itemRarity) {
    std::vector<int> ids;
    for (const auto& item : Cat().itemsList.item)
        if (item.Id > 0 && item.rarity == itemRarity && (item.Type == 3 || item.Type == 4)) ids.push_back(item.Id);
    if (ids.empty()) return;
    const int id = ids[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(ids.size())))];
    core::TakeItemIntoStore(Store(), Cat(), id, 1);
    platform::Log::Debug("GetRarItem " + std::to_string(id));
    Step("InventoryManager.LoadInventory");
}

// ---------------------------------------------------------------- experience

void OnMapManager::LvlUp() {
    auto& s = Store();
    if (pc) pc->CountLevel();
    const int lvl = pc ? pc->lvl : core::GlobalMethods::LevelOfExperience(s.GetInt("Experience"), 10);
    if (lvl == 2) {
        // The training weapon goes back to the guide, twenty weapon recipes a copy.
        core::Inventory inv;
        inv.Read(s, Cat());
        bool taken = false;
        if (core::WornIn(inv.PlayersSlotId, kWeaponSlot) == core::ItemIds::kTrainingWeapon) {
            taken = true;
            inv.PlayersSlotId[kWeaponSlot] = 0;
            inv.Add(core::ItemIds::kFirstIngredient, 20, Cat());
        }
        const int at = inv.Find(core::ItemIds::kTrainingWeapon);
        if (at >= 0) {
            inv.InventoryID[static_cast<size_t>(at)] = 0;
            inv.InventoryValue[static_cast<size_t>(at)] = 0;
            taken = true;
            inv.Add(core::ItemIds::kFirstIngredient, 20, Cat());
        }
        inv.WriteTo(s, s.GetString(core::StoreKeys::kEquipedValue).empty() ? "0" : s.GetString(core::StoreKeys::kEquipedValue));
        s.Save();
        Step("InventoryManager.LoadInventory");
        // The note about the sword only when there was a sword to take.
        Show(W("MasterBlade"), taken);
    }
    s.SetBool("LvlUpBool", false);
    // The window makes room for the sword note only when the note shows.
    const Widget* note = W("MasterBlade");
    platform::ui::FitWindowHeight(W("LvlUpWindow"), LvlUpHeight, note && note->shown ? 1 : 0);
    Show(W("LvlUpWindow"), true);
    if (Widget* t = W("CurLvl")) t->text = std::to_string(lvl);
    const int gold = 2 * core::GlobalMethods::RewardGold(lvl);
    core::GlobalMethods::GetGold(gold);
    core::GlobalMethods::GetCrystals(3);
    if (Widget* t = W("GoldRewardText")) t->text = core::GlobalMethods::GetSuffixValue(static_cast<float>(gold));
    if (Widget* t = W("GemRewardText")) t->text = core::GlobalMethods::GetSuffixValue(3);
    if (lvl >= 2 && lvl <= 10) platform::Engine::Get().analytics.LogEvent("lvl_up_" + std::to_string(lvl));
    s.Save();
}

const std::vector<const char*>& OnMapManager::PlayerLogKeys() {
    static const std::vector<const char*> kKeys = {
        "LogMatches",       "LogWins",           "LogLoses",          "LogKillPawns",     "LogLosePawns",
        "LogGetFullGold",   "LogLoseFullGold",   "LogGetFullCryst",   "LogLoseFullCryst", "LogBytFullChests",
        "LogOpenFullChests", "LogMaxGivedDamage", "LogMaxGettedDamage", "LogFullMagicUse", "LogQuestsComplete",
        "LogFullReturns",   "LogFullCreatedItems"};
    return kKeys;
}

void OnMapManager::PlayerLogCalculate() {
    const auto& keys = PlayerLogKeys();
    for (size_t k = 0; k < keys.size(); ++k)
        if (Widget* t = W("PlayerLog" + std::to_string(k)))
            t->text = core::GlobalMethods::GetSuffixValue(static_cast<float>(Store().GetInt(keys[k])));
}

}  // namespace map

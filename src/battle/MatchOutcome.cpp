// The end of a battle: what the player wins or loses, the result windows, the experience bar,
// the keys the map reads when it opens next, and the paid restart and the surrender.
#include <algorithm>
#include <string>

#include "battle/Match.h"
#include "battle/PawnStats.h"
#include "battle/Pull.h"
#include "battle/UiManager.h"
#include "core/Catalogues.h"
#include "core/GameSpeed.h"
#include "core/GlobalMethods.h"
#include "core/ItemIds.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"
#include "platform/Engine.h"
#include "platform/Random.h"

namespace battle {

using core::GlobalMethods;
using platform::Random;

namespace {

/// Ring 129 pays only for battles longer than this many turn steps, this much per enemy unit.
constexpr int kLongHaulSteps = 20;
constexpr int kLongHaulCoinsPerUnit = 5;
/// The forge's ingredients, the item ids a victory's ingredient reward is drawn from.
using core::ItemIds::kFirstIngredient;
using core::ItemIds::kLastIngredient;
/// The victory window shows the experience bar this long after the battle ends.
constexpr float kDelayedWin = 1.5f;
constexpr const char* kNoLosses = "No losses";

/// The player's army slot keys.
const char* IdKey(int n) { return core::StoreKeys::SlotId(core::StoreKeys::Army::Player, n); }
const char* QuantKey(int n) { return core::StoreKeys::SlotQuant(core::StoreKeys::Army::Player, n); }

std::string Format(int value) { return GlobalMethods::GetSuffixValue(static_cast<float>(value)); }

/// The keys written by every ending: the switch and speed for the next battle, the battle time.
void WriteEndKeys(const Match& m) {
    auto& store = core::SaveStore::Instance();
    store.SetBool("LastAutoBattle", m.AutoBattleInGameBool);
    store.SetInt("LastTimeScale", m.TimeScaleIntInGame);
    store.SetInt("FullMatchTime", static_cast<int>(m.GlobalMatchTime));
}

/// Normal speed, the battle interface away and the result window up.
void CloseBattle(Match& m, Widget* window) {
    // Normal speed again; the game clock counts real seconds at it.
    core::GameSpeed::Set(1);
    if (m.ui) Show(m.ui->gameUi, false);
    Show(window, true);
    m.MatchOver = true;
}

/// A slot's portrait and losses in a result window: "No losses", or the negative change.
/// Adds the units lost to `LogLosePawns`.
void ShowLosses(const PawnStats* ps, Widget* icon, Widget* value) {
    if (!ps || ps->FullQuant < 1) {
        SetPicture(icon, ps ? ps->EmptyIcon : std::string());
        ShowEmptySlot(icon, true);
        Show(value, false);
        return;
    }
    SetPicture(icon, ps->FrontIcon);
    ShowEmptySlot(icon, false);
    Show(value, true);
    if (ps->Quant == ps->FullQuant) {
        SetText(value, kNoLosses);
        if (value) {
            value->offset.x = 0;
            for (auto& child : value->children) child->shown = false;
        }
        return;
    }
    SetText(value, Format(ps->Quant - ps->FullQuant));
    auto& store = core::SaveStore::Instance();
    store.SetInt("LogLosePawns", store.GetInt("LogLosePawns") + ps->FullQuant - ps->Quant);
}

}  // namespace

void Match::RegisterOutcomeOperations() {
    RegisterOperation("WinMatch", [this] { WinMatch(); });
    RegisterOperation("LoseMatch", [this] { LoseMatch(); });
    RegisterOperation("DrawMatch", [this] { DrawMatch(); });
    RegisterOperation("DelayedWin", [this] { DelayedWin(); });
    RegisterOperation("restartMatch", [this] { restartMatch(); });
    RegisterOperation("surrenderMatch", [this] { surrenderMatch(); });
}

// ---------------------------------------------------------------- victory

void Match::WinMatch() {
    if (MatchOver) return;
    auto& store = core::SaveStore::Instance();
    if (pull) {
        Show(pull->CancelUi, false);
        pull->HideAim();
    }
    WriteEndKeys(*this);
    const auto next = static_cast<size_t>(lvl + 1);
    if (lvl != Maxlvl && next < innerExp.size() && store.GetInt("Experience") + PlusExp >= innerExp[next])
        store.SetBool("LvlUpBool", true);
    CloseBattle(*this, ui ? ui->WindowWon : nullptr);
    platform::PlaySound("victory");
    Invoke("DelayedWin", kDelayedWin);

    const bool tutorialDone = store.GetInt("Training") > 9;
    if (tutorialDone) {
        if (IsWorn(core::ItemIds::kRingPlenty)) {
            PlusGold = 2 * GlobalMethods::RewardGold(EnemyLvl);
            // Only the four forge ingredients: item 5 is the training sword, a weapon that does
            // not stack, so a "reward" of a dozen of them would be one sword with a count.
            IngrType = Random::RangeInclusive(kFirstIngredient, kLastIngredient);
            const int least = EnemyLvl == 1 ? 2 : EnemyLvl;
            IngrValue = Random::RangeInclusive(least, 4 * EnemyLvl);
            CrystRarity = GlobalMethods::RarityRoll(EnemyLvl);
            CrystValue = 2;
        } else {
            PlusGold = GlobalMethods::RewardGold(EnemyLvl);
            if (IsWorn(core::ItemIds::kRingLongHaul) && GameStep > kLongHaulSteps) {
                int units = 0;
                for (size_t n = 1; n <= 3; ++n)
                    if (EnemyStats[n] && EnemyStats[n]->FullQuant >= 1) units += EnemyStats[n]->FullQuant;
                PlusGold += kLongHaulCoinsPerUnit * units;
            }
            IngrType = Random::RangeInclusive(kFirstIngredient, kLastIngredient);
            IngrValue = EnemyLvl == 1 ? Random::RangeInclusive(1, 2) : Random::RangeInclusive(EnemyLvl / 2, 2 * EnemyLvl);
            CrystRarity = IsWorn(core::ItemIds::kRingProspector) ? GlobalMethods::RarityRoll_121Ring(EnemyLvl)
                                                  : GlobalMethods::RarityRoll(EnemyLvl);
            CrystValue = 1;
        }
        SetText(Values[0], Format(PlusExp));
        SetText(Values[1], Format(PlusGold));
        SetText(Values[2], Format(IngrValue));
        SetText(Values[3], Format(CrystValue));
        const auto& items = core::Catalogues::Get();
        SetPicture(ImagesLoot[0], items.Item(IngrType).icon);
        SetPicture(ImagesLoot[1], items.Item(CrystRarity + 10).icon);
        store.SetInt("Experience", store.GetInt("Experience") + PlusExp);
        GlobalMethods::GetGold(PlusGold);
        store.SetInt("RewardIngrId", IngrType);
        store.SetInt("RewardIngrValue", IngrValue);
        store.SetInt("RewardICrystId", CrystRarity + 10);
        store.SetInt("RewardICrystValue", CrystValue);
    } else {
        // A training battle teaches; it pays experience only.
        store.SetInt("Experience", store.GetInt("Experience") + PlusExp);
        SetText(Values[0], Format(PlusExp));
        for (size_t k = 1; k <= 3; ++k)
            if (Values[k]) Show(Values[k]->parent ? Values[k]->parent : Values[k], false);
    }

    if (tutorialDone && IsWorn(core::ItemIds::kRingMercy)) {
        // Mercy: half of every slot's losses come back (rounded up), a destroyed stack included.
        // A stack that kept a single unit gets its half back too: leaving it at 1 would make
        // keeping one survivor worse than losing the whole stack.
        for (int n = 1; n <= 3; ++n) {
            PawnStats* ps = PlayerStats[static_cast<size_t>(n)];
            if (!ps) continue;
            if (ps->Quant >= 1) {
                ps->Quant = ps->FullQuant - (ps->FullQuant - ps->Quant) / 2;
                store.SetInt(QuantKey(n), ps->Quant);
            } else if (ps->FullQuant >= 1) {
                ps->Quant = ps->FullQuant - ps->FullQuant / 2;
                store.SetInt(QuantKey(n), ps->Quant);
            }
        }
        for (size_t n = 1; n <= 3; ++n) ShowLosses(PlayerStats[n], IcoPawn[n], PawnValue[n]);
    } else {
        for (size_t n = 1; n <= 3; ++n) ShowLosses(PlayerStats[n], IcoPawn[n], PawnValue[n]);
        for (int n = 1; n <= 3; ++n) {
            const PawnStats* ps = PlayerStats[static_cast<size_t>(n)];
            const int left = ps ? ps->Quant : 0;
            if (left < 1) {
                store.SetInt(IdKey(n), 0);
                store.SetInt(QuantKey(n), 0);
            } else {
                store.SetInt(QuantKey(n), left);
            }
        }
    }
    store.SetInt("LogKillPawns", store.GetInt("LogKillPawns") + 3 * EnemyLvl);
    store.SetInt("CombatType", 2);
    store.Save();
}

void Match::DelayedWin() { playerWon = true; }

void Match::AnimateWinExperience() {
    if (!playerWon) return;
    if (curExp < static_cast<float>(InnerWinExp)) {
        // One step a frame, faster at higher levels; never a standstill.
        curExp += static_cast<float>(std::max(lvl, 1)) * 0.2f;
        CountLevel();
    }
    if (curExp >= static_cast<float>(InnerWinExp) && OnMapBtn && !OnMapBtn->shown) Show(OnMapBtn, true);
}

// ---------------------------------------------------------------- defeat and draw

void Match::LoseMatch() {
    if (MatchOver) return;
    auto& store = core::SaveStore::Instance();
    WriteEndKeys(*this);
    CloseBattle(*this, ui ? ui->WindowLose : nullptr);
    platform::PlaySound("defeat");
    enemyWon = true;
    const bool mercy = IsWorn(core::ItemIds::kRingMercy);
    for (int n = 1; n <= 3; ++n) {
        const auto i = static_cast<size_t>(n);
        if (const PawnStats* e = EnemyStats[i])
            store.SetInt("LogKillPawns", store.GetInt("LogKillPawns") + e->FullQuant - e->Quant);
        PawnStats* ps = PlayerStats[i];
        if (!ps || ps->FullQuant <= 0) {
            SetPicture(IcoPawnLose[i], ps ? ps->EmptyIcon : std::string());
            ShowEmptySlot(IcoPawnLose[i], true);
            Show(PawnValueLose[i], false);
            continue;
        }
        SetPicture(IcoPawnLose[i], ps->FrontIcon);
        ShowEmptySlot(IcoPawnLose[i], false);
        Show(PawnValueLose[i], true);
        if (mercy) {
            if (ps->FullQuant >= 2) {
                ps->Quant = ps->FullQuant / 2;
                SetText(PawnValueLose[i], "-" + Format(ps->FullQuant - ps->Quant));
                store.SetInt("LogLosePawns", store.GetInt("LogLosePawns") + ps->FullQuant - ps->Quant);
            } else {
                ps->Quant = 1;
                SetText(PawnValueLose[i], kNoLosses);
            }
        } else {
            SetText(PawnValueLose[i], Format(-ps->FullQuant));
            store.SetInt("LogLosePawns", store.GetInt("LogLosePawns") + ps->FullQuant);
        }
    }
    for (int n = 1; n <= 3; ++n) {
        const PawnStats* ps = PlayerStats[static_cast<size_t>(n)];
        store.SetInt(QuantKey(n), mercy && ps ? ps->Quant : 0);
    }
    store.SetInt("CombatType", 3);
    store.Save();
}

void Match::DrawMatch() {
    if (MatchOver) return;
    CoinsToRestart = 0;
    WriteEndKeys(*this);
    CloseBattle(*this, ui ? ui->WindowDraw : nullptr);
    drawMatch = true;
    // The restart after a draw is free, whatever the coins.
    for (Widget* w : CoinsToSurrenerTxt) SetTextColor(w, "free", restartTextColor_);
}

// ---------------------------------------------------------------- restart and surrender

void Match::restartMatch() {
    auto& store = core::SaveStore::Instance();
    if (store.GetInt("Coins") < CoinsToRestart) return;
    if (!IsWorn(core::ItemIds::kRingMercy)) {
        for (int n = 1; n <= 3; ++n) {
            const PawnStats* ps = PlayerStats[static_cast<size_t>(n)];
            store.SetInt(QuantKey(n), ps ? ps->FullQuant : 0);
        }
    }
    store.SetBool("LastAutoBattle", AutoBattleInGameBool);
    store.SetInt("LastTimeScale", TimeScaleIntInGame);
    store.SetBool("MatchRestarted", true);
    GlobalMethods::LoseGold(CoinsToRestart);
    store.Save();
    core::GameSpeed::Set(1);
    platform::Engine::Get().LoadScene("matchScene");
}

bool Match::CanSurrender() const {
    return started_ && !MatchOver && core::SaveStore::Instance().GetInt("CombatType") == 1;
}

void Match::surrenderMatch() {
    if (!CanSurrender()) return;
    auto& store = core::SaveStore::Instance();
    store.SetBool("LastAutoBattle", AutoBattleInGameBool);
    store.SetInt("LastTimeScale", TimeScaleIntInGame);
    store.SetInt("CombatType", 4);
    store.Save();
    LoadMap();
}

}  // namespace battle

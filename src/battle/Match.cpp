#include "battle/Match.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "battle/PawnStats.h"
#include "battle/TempStats.h"
#include "battle/UiManager.h"
#include "core/GameSpeed.h"
#include "core/GameTimer.h"
#include "core/GlobalMethods.h"
#include "core/Inventory.h"
#include "core/ItemIds.h"
#include "core/SaveStore.h"
#include "core/Settings.h"
#include "core/StoreKeys.h"
#include "platform/Body.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace battle {

RPG_REGISTER_COMPONENT(Match)

using core::GlobalMethods;
using nlohmann::json;

namespace {

/// Where each slot's pawn may be placed when the battle starts: x ranges per slot, y ranges per
/// side (whole numbers, the upper ends excluded). The board's walls enclose all of them.
struct Range {
    int min, max;
};
constexpr std::array<Range, 4> kSlotX{{{0, 0}, {-37, -26}, {-6, 5}, {25, 36}}};
constexpr Range kEnemyY{31, 56};
constexpr Range kPlayerY{-56, -31};

}  // namespace

// ---------------------------------------------------------------- set-up

void Match::ReadConfig(const platform::Config& entry) {
    entry.Read("Maxlvl", Maxlvl);
    entry.Read("expToLevel", expToLevel);
    entry.Read("innerExp", innerExp);
    entry.ReadTemplate("bam", bam);
    entry.ReadTemplate("teleport", teleport);
    // The catalogue is read here, before any pawn wakes, so every pawn finds it loaded.
    const auto& cat = core::Catalogues::IsLoaded() ? core::Catalogues::Get()
                                                   : core::Catalogues::Load(platform::Engine::Get().dataDir);
    classData = cat.classData;
}

const platform::ui::WidgetTable* Match::widgetTable() const {
    using platform::ui::kOptional;
    static const auto table = platform::ui::WidgetTable::Of<Match>({
        {"CoinsToSurrenerTxt", &Match::CoinsToSurrenerTxt},
        {"expSlider", &Match::expSlider},
        {"lvlText", &Match::lvlText},
        {"lvlTextAnim", &Match::lvlTextAnim, kOptional},  // the level text when left out
        {"expText", &Match::expText},
        {"Values", &Match::Values},
        {"ImagesLoot", &Match::ImagesLoot},
        {"IcoPawn", &Match::IcoPawn},
        {"PawnValue", &Match::PawnValue},
        {"OnMapBtn", &Match::OnMapBtn},
        {"IcoPawnLose", &Match::IcoPawnLose},
        {"PawnValueLose", &Match::PawnValueLose},
        {"skillAnim", &Match::skillAnim},
        {"ChangeBers", &Match::ChangeBers},
        {"AutoBattleBtn", &Match::AutoBattleBtn},
        {"AutoGlow", &Match::AutoGlow},
    });
    return &table;
}

void Match::Awake() {
    RegisterOperation("Load", [this] { Load(); });
    RegisterOperation("CountLevel", [this] { CountLevel(); });
    RegisterOperation("StartMatch", [this] { StartMatch(); });
    RegisterOperation("TempSave", [this] { TempSave(); });
    RegisterOperation("LoadMap", [this] { LoadMap(); });
    RegisterOperation("OnApplicationQuit", [this] { OnApplicationQuit(); });
    RegisterTurnOperations();
    RegisterOutcomeOperations();
    RegisterMagicOperations();
    FillExperienceTables();
    FindParts();
}

void Match::FindParts() {
    const auto& s = scene();
    ui = s.FindComponent<UiManager>();
    gameTimer = s.FindComponent<core::GameTimer>();
    for (PawnStats* ps : s.FindComponents<PawnStats>()) {
        const auto slot = static_cast<size_t>(ps->Slot);
        (ps->isMyPawn ? PlayerStats : EnemyStats)[slot] = ps;
        AllPawnStats[static_cast<size_t>(ps->GlobalSlot)] = ps;
    }
    for (TempStats* ts : s.FindComponents<TempStats>()) tempStats[static_cast<size_t>(ts->GlobalNumberPawns)] = ts;

    if (!lvlTextAnim) lvlTextAnim = lvlText;
    for (Widget* w : CoinsToSurrenerTxt)
        if (w) restartTextColor_ = w->color;
}

void Match::Start() {
    platform::PlayMusic("music_battle");
    auto& store = core::SaveStore::Instance();
    // 1-3. The armies, the battle time and the equipment; the level display from nothing yet.
    Load();
    CountLevel();
    PlayersSlotId.resize(core::kEquipmentSlots, 0);

    // 4-5. The player's army on the pre-battle screen, each count against the level cap.
    lvl = PreLvl = LevelOf(store.GetInt("Experience"));
    if (ui) {
        for (size_t n = 1; n <= 3; ++n) {
            const auto& cls = ClassOf(Slot[n]);
            SetPicture(ui->MyArmyImage[n], cls.Front);
            ShowEmptySlot(ui->MyArmyImage[n], Quant[n] <= 0);
            Widget* text = ui->MyArmyText[n];
            if (Quant[n] <= 0) {
                Show(text, false);
                continue;
            }
            Show(text, true);
            const Color c = ColorAt(ui->damageOrHealColor, Quant[n] < lvl ? 2 : 1);
            SetTextColor(text,
                         GlobalMethods::GetSuffixValue(static_cast<float>(Quant[n])) + " / " +
                             GlobalMethods::GetSuffixValue(static_cast<float>(lvl)),
                         c);
        }
    }
    ShowPreBattle();

    // 6. The auto-battle switch and the speed as the last battle left them.
    AutoBattleInGameBool = store.GetBool("LastAutoBattle");
    Show(AutoBattleBtn[0], AutoBattleInGameBool);
    Show(AutoBattleBtn[1], !AutoBattleInGameBool);
    if (ui && ui->TimeScaleSlider) {
        Show(ui->TimeScaleSlider, true);
        ui->TimeScaleSlider->value = static_cast<float>(store.GetInt("LastTimeScale"));
        ui->TimeScaleSlider->value =
            std::clamp(ui->TimeScaleSlider->value, ui->TimeScaleSlider->minValue, ui->TimeScaleSlider->maxValue);
        ui->SLiderTimeScaleChange();
    }
}

const core::ClassData& Match::ClassOf(int classId) const {
    static const core::ClassData none{};
    if (classId >= 0 && classId < static_cast<int>(classData.size())) return classData[static_cast<size_t>(classId)];
    return classData.empty() ? none : classData.front();
}

void Match::Load() {
    auto& store = core::SaveStore::Instance();
    GlobalMatchTime = static_cast<float>(store.GetInt("FullMatchTime"));
    const core::ArmySlots army = core::ReadArmy(store, core::StoreKeys::Army::Player);
    for (size_t n = 1; n <= 3; ++n) {
        Slot[n] = army[n].id;
        Quant[n] = army[n].count;
    }
    for (size_t g = 1; g <= 6; ++g)
        if (AllPawnStats[g]) AllPawnStats[g]->loadStats();

    // The worn items and their totals, read as the town's inventory reads them.
    const auto& items = core::Catalogues::Get();
    PlayersSlotId = core::ReadEquipment(store);
    Stat = core::EquipmentTotals(PlayersSlotId, items);

    if (ui) {
        if (const int spellId = WornSpell(); spellId != core::ItemIds::kNone) {
            const core::ItemData& spell = items.Item(spellId);
            SetText(ui->SkillName, spell.itemName);
            SetPicture(ui->MagicIcon, spell.icon);
            Show(ui->MagicIcon, true);
        } else {
            Show(ui->ManaOfSkillContainer, false);
        }
    }
    LoadedAll = true;
}

void Match::ShowPreBattle() {
    if (!ui) return;
    const core::ArmySlots enemy = core::ReadArmy(core::SaveStore::Instance(), core::StoreKeys::Army::Enemy);
    for (size_t i = 1; i <= 3; ++i) {
        const int count = enemy[i].count;
        const auto& cls = ClassOf(enemy[i].id);
        SetPicture(ui->EnemyArmyImage[i], cls.Front);
        ShowEmptySlot(ui->EnemyArmyImage[i], count <= 0);
        Show(ui->EnemyArmyText[i], count > 0);
        SetText(ui->EnemyArmyText[i], GlobalMethods::GetSuffixValue(static_cast<float>(count)));
    }
    SetText(ui->HeroLevelText, "Hero level " + std::to_string(lvl));
    // What a victory brings and what a restart costs, as the battle will count them.
    CountRewards();
    SetText(ui->WinExpText, "+" + GlobalMethods::GetSuffixValue(static_cast<float>(PlusExp)) + " exp");
    SetText(ui->RestartPriceText,
            CoinsToRestart > 0 ? GlobalMethods::GetSuffixValue(static_cast<float>(CoinsToRestart)) + " coins" : "free");
}

// ---------------------------------------------------------------- experience

void Match::FillExperienceTables() {
    const size_t n = static_cast<size_t>(std::max(0, Maxlvl) + 1);
    expToLevel.resize(n, 0);
    innerExp.resize(n, 0);
    if (Maxlvl < 2) return;
    expToLevel[2] = 100;
    innerExp[2] = 100;
    for (size_t k = 3; k < n; ++k) {
        expToLevel[k] = static_cast<int>(static_cast<float>(expToLevel[k - 1]) * 1.6f);
        innerExp[k] = innerExp[k - 1] + expToLevel[k];
    }
}

int Match::LevelOf(int experience) const {
    if (Maxlvl < 1 || innerExp.size() < 2) return 1;
    if (experience >= innerExp[static_cast<size_t>(Maxlvl)]) return Maxlvl;
    for (int L = 0; L < Maxlvl; ++L)
        if (experience < innerExp[static_cast<size_t>(L + 1)]) return L;
    return Maxlvl;
}

void Match::CountLevel() {
    if (Maxlvl < 1 || innerExp.size() < 2) return;
    const int e = static_cast<int>(curExp);
    const auto top = static_cast<size_t>(Maxlvl);
    int found = 0;
    for (int i = 1; i <= Maxlvl; ++i) {
        if (static_cast<size_t>(i + 1) < innerExp.size() && e < innerExp[static_cast<size_t>(i + 1)]) {
            found = i;
            break;
        }
        if (e >= innerExp[top]) break;
    }
    if (found > 0) {
        const auto next = static_cast<size_t>(found + 1);
        lvl = found;
        VisibleExp = e - innerExp[static_cast<size_t>(found)];
        SetBarRange(expSlider, static_cast<float>(expToLevel[next]), static_cast<float>(VisibleExp));
        SetText(expText, "exp: " + GlobalMethods::GetSuffixValue2(static_cast<float>(VisibleExp)) + " / " +
                             GlobalMethods::GetSuffixValue2(static_cast<float>(expToLevel[next])));
        SetText(lvlText, "Lvl: " + std::to_string(lvl));
        if (PreLvl < lvl) Play(lvlTextAnim, "LvlTextAnim");
        PreLvl = lvl;
        return;
    }
    if (lvl == Maxlvl - 1) Play(lvlTextAnim, "LvlTextAnim");
    lvl = Maxlvl;
    SetText(lvlText, "Lvl: " + std::to_string(Maxlvl) + " (MAX)");
    VisibleExp = expToLevel[top];
    SetBarRange(expSlider, static_cast<float>(expToLevel[top]), static_cast<float>(VisibleExp));
    SetText(expText, "exp: MAX");
    // Experience never passes the top of the table.
    curExp = static_cast<float>(innerExp.back());
    core::SaveStore::Instance().SetInt("Experience", innerExp.back());
    PreLvl = Maxlvl;
}

void Match::CountRewards() {
    auto& store = core::SaveStore::Instance();
    EnemyLvl = store.GetInt("AttackedEnemyLvl");
    const bool tutorialDone = store.GetInt("Training") > 9;
    PlusExp = tutorialDone ? 15 * EnemyLvl : 3;
    CoinsToRestart = tutorialDone ? 100 * EnemyLvl : 0;
    const int room = (innerExp.empty() ? 0 : innerExp.back()) - store.GetInt("Experience");
    // Experience already past the top (an old or merged save) earns nothing, and loses nothing.
    PlusExp = std::max(0, std::min(PlusExp, room));
}

void Match::ShowRestartPrice() {
    auto& store = core::SaveStore::Instance();
    if (store.GetInt("Training") <= 9) {
        for (Widget* w : CoinsToSurrenerTxt)
            if (w) Show(w->parent ? w->parent : w, false);
        return;
    }
    const int coins = store.GetInt("Coins");
    const std::string text = GlobalMethods::GetSuffixValue(static_cast<float>(coins)) + " / " +
                             GlobalMethods::GetSuffixValue(static_cast<float>(CoinsToRestart));
    const Color warning = ui ? ColorAt(ui->damageOrHealColor, 2) : Color{};
    for (Widget* w : CoinsToSurrenerTxt) SetTextColor(w, text, coins < CoinsToRestart ? warning : restartTextColor_);
}

// ---------------------------------------------------------------- the start

void Match::StartMatch() {
    // A second press (or the tutorial's timer after a press) must not move the pawns again.
    if (started_) return;
    started_ = true;
    auto& store = core::SaveStore::Instance();
    if (ui) {
        Show(ui->BeforeMatch, false);
        Show(ui->gameUi, true);
    }

    // Every pawn at a whole-number place of its slot's range, at the depth of enemy slot 1.
    const float depth = EnemyStats[1] ? EnemyStats[1]->object().local().z : 0.f;
    auto place = [&](PawnStats* ps, Range yr) {
        if (!ps) return;
        const auto& xr = kSlotX[static_cast<size_t>(ps->Slot)];
        const int x = platform::Random::Range(xr.min, xr.max);
        const int y = platform::Random::Range(yr.min, yr.max);
        const platform::Vec2 p{static_cast<float>(x), static_cast<float>(y)};
        if (auto* body = ps->object().GetComponent<platform::Body>())
            body->Teleport(p);
        else
            ps->object().SetPosition(p);
        ps->object().local().z = depth;
    };
    for (size_t n = 1; n <= 3; ++n) place(EnemyStats[n], kEnemyY);
    for (size_t n = 1; n <= 3; ++n) place(PlayerStats[n], kPlayerY);

    needMana = core::ItemIds::SpellCost(WornSpell());
    if (ui) {
        if (needMana > 0) SetText(ui->ManaOfSkill, std::to_string(needMana));
        if (IsWorn(core::ItemIds::kRingNoMana)) Show(ui->ManaContainer, false);
        for (Widget* w : ui->AutoAndTimeBtns) Show(w, true);
    }
    Invoke("FirstTurn", 0.7f);

    CountRewards();
    curExp = static_cast<float>(store.GetInt("Experience"));
    ShowRestartPrice();

    Show(AutoGlow, AutoBattleInGameBool);
    AutoThisTurn = AutoBattleInGameBool;
    Show(AutoBattleBtn[0], AutoBattleInGameBool);
    Show(AutoBattleBtn[1], !AutoBattleInGameBool);
    if (ui) ui->StartSliders();

    core::GameSpeed::Set(static_cast<float>(TimeScaleIntInGame));
    // The bar fills to the experience the victory leaves. Experience past the top is lowered to
    // it just below, so the bar's goal starts from there too: a goal above the top could never
    // be reached, and the victory window would never offer the way back to the map.
    InnerWinExp = std::min(store.GetInt("Experience"), innerExp.empty() ? 0 : innerExp.back()) + PlusExp;
    CountLevel();
    // A battle is under way: should the app die now, the map counts it as lost.
    store.SetInt("CombatType", 1);
    store.Save();
}

bool Match::IsWorn(int itemId) const { return core::IsWorn(PlayersSlotId, itemId); }

int Match::WornSpell() const { return core::WornIn(PlayersSlotId, core::kMagic); }

// ---------------------------------------------------------------- clock, saving, leaving

void Match::FixedUpdate() {
    // Real seconds: the steps come as many times faster as the game runs. The speed in force is
    // the engine's, which differs from the chosen battle speed on the pre-battle screen.
    const float speed = platform::Engine::Get().time.timeScale;
    if (speed > 0) GlobalMatchTime += platform::Time::kFixedDeltaTime / speed;
}

void Match::SetClockPaused(bool paused) {
    if (gameTimer) gameTimer->Paused = paused;
}

void Match::WriteTimes() {
    auto& store = core::SaveStore::Instance();
    store.SetInt("FullMatchTime", static_cast<int>(GlobalMatchTime));
    if (gameTimer) gameTimer->WriteBack();
}

void Match::TempSave() {
    auto& store = core::SaveStore::Instance();
    core::ArmySlots army{};
    for (size_t n = 1; n <= 3; ++n) army[n] = {Slot[n], Quant[n]};
    core::WriteArmy(store, core::StoreKeys::Army::Player, army);
    store.Save();
}

void Match::LoadMap() {
    auto& store = core::SaveStore::Instance();
    if (gameTimer) gameTimer->WriteBack();
    core::GameSpeed::Set(1);
    store.Save();
    GlobalMethods::scene = "Map";
    platform::Engine::Get().LoadScene("LoadScene");
}

void Match::OnApplicationQuit() {
    WriteTimes();
    core::SaveStore::Instance().Save();
}

void Match::OnApplicationPause(bool paused) {
    if (!paused || !LoadedAll) return;
    WriteTimes();
    core::SaveStore::Instance().Save();
    core::SaveStore::Instance().WaitForWrites();  // on disk before the app sleeps
    if (ui) ui->PauseOn();
}

std::vector<platform::Vec2>& Match::VMix(std::vector<platform::Vec2>& points) {
    const int n = static_cast<int>(points.size());
    for (int k = 0; k < n; ++k) {
        const int j = platform::Random::Range(k, n);
        std::swap(points[static_cast<size_t>(k)], points[static_cast<size_t>(j)]);
    }
    return points;
}

}  // namespace battle

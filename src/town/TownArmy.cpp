/*
 * Runs the player's army on the map: buying pawns, keeping them in the reserve and placing them in
 * the three army slots. The reserve is a pair of parallel lists, ids and counts, and the slots are
 * a second pair; an edit changes them in memory, then saves and loads them back, which also
 * rebuilds the reserve cards. Saving has to come before loading, because a load overwrites both
 * pairs from the store. After a load the reserve ends in a free place with id 0, so loops over it
 * stop one short of the end. The cards only pass their id or slot number to the scene's TownArmy.
 */
#include "town/TownArmy.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/Inventory.h"
#include "core/ListCodec.h"
#include "core/SaveStore.h"
#include "core/StoreKeys.h"
#include "platform/Audio.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "town/InventoryManager.h"
#include "town/TraderSc.h"
#include "platform/ui/WindowHeights.h"

namespace town {

RPG_REGISTER_COMPONENT(TownArmy)
RPG_REGISTER_COMPONENT(PawnOnSaleSc)
RPG_REGISTER_COMPONENT(ReservePawn)
RPG_REGISTER_COMPONENT(ArmySlotSc)

using core::GlobalMethods;
namespace ui = platform::ui;

namespace {

const core::Catalogues& Cat() { return core::Catalogues::Get(); }

std::string Short(float v) { return GlobalMethods::GetSuffixValue(v); }

/// A class value as a plain decimal number: "12", "12.5", "-3.25".
std::string Plain(float v) {
    // to_chars writes the shortest text that reads back as the same float and adds no terminating
    // zero, so the string is built from the pointer range.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

/// The room left under the cap; never negative.
int Room(int cap, int count) { return std::max(0, cap - count); }

}  // namespace

// ---------------------------------------------------------------- set-up

void TownArmy::ReadConfig(const platform::Config& c) {
    c.Read("PawnsIdOnSale", PawnsIdOnSale);
    DamageTypeColor = ui::ReadColors(c, "DamageTypeColor");
    c.Read("ToMyArmy", ToMyArmy);
    c.Read("Maxlvl", Maxlvl);
    c.Read("SaleCard", SaleCard);
    c.Read("ReserveCard", ReserveCard);
    c.Read("SlotCard", SlotCard);
    StatsHeight = ui::ReadWindowHeights(c, "StatsHeight", {"look", "use", "buy"});
}

const ui::WidgetTable* TownArmy::widgetTable() const {
    using T = TownArmy;
    // Static, because the caller gets a pointer to the table and it has to outlive the call.
    static const auto table = ui::WidgetTable::Of<T>({
        {"SaleList", &T::SaleList},
        {"ReserveList", &T::ReserveList},
        {"ReserveUp", &T::ReserveUp, ui::kOptional},
        {"ReserveEmpty", &T::ReserveEmpty, ui::kOptional},
        {"ArmySlots", &T::ArmySlots},
        {"ChosenPawn", &T::ChosenPawn},
        {"ChoosePrompt", &T::ChoosePrompt},
        {"BoughtComment", &T::BoughtComment, ui::kOptional},
        {"StatsWindow", &T::StatsWindow},
        {"StatsPicture", &T::StatsPicture},
        {"StatsName", &T::StatsName},
        {"PhysDamageText", &T::PhysDamageText},
        {"MagicDamageText", &T::MagicDamageText},
        {"HealthText", &T::HealthText},
        {"WeightText", &T::WeightText},
        {"SkillText", &T::SkillText},
        {"CountInput", &T::CountInput},
        {"CountSlider", &T::CountSlider},
        {"CountText", &T::CountText},
        {"PriceText", &T::PriceText},
        {"BuyButton", &T::BuyButton},
        {"UsePawnButton", &T::UsePawnButton},
    });
    return &table;
}

void TownArmy::Awake() {
    RegisterOperation("SaveReserve", [this] { SaveReserve(); });
    RegisterOperation("LoadReserve", [this] { LoadReserve(); });
    RegisterOperation("EmptyReserve", [this] { EmptyReserve(); });
    RegisterOperation("ClickBuyPawns", [this] { ClickBuyPawns(); });
    RegisterOperation("ClickUsePawns", [this] { ClickUsePawns(); });
    RegisterOperation("CanselUsePawns", [this] { CanselUsePawns(); });
    RegisterOperation("FullArmy", [this] { FullArmy(); });
    RegisterOperation("CloseStatsWindow", [this] { CloseStatsWindow(); });
    RegisterOperation("ZeroPawns", [this] { ZeroPawns(); });
    RegisterOperation("MinusPawns", [this] { MinusPawns(); });
    RegisterOperation("PlusPawns", [this] { PlusPawns(); });
    RegisterOperation("MaxPawns", [this] { MaxPawns(); });
    RegisterOperation("valueChange", [this] { valueChange(); });
    RegisterOperation("getPlayerPawns", [this] { getPlayerPawns(); });
    RegisterOperation("countPawns", [this] { countPawns(); });
    // The three numbered taps (the slot cards pass their own number; scripts and other
    // components name the slot in the argument).
    RegisterOperation("ClickOnMyPawn", std::function<void(float)>([this](float s) { ClickOnMyPawn(static_cast<int>(s)); }));
    RegisterOperation("ClickToReserve", std::function<void(float)>([this](float s) { ClickToReserve(static_cast<int>(s)); }));
    RegisterOperation("OpenStatsWindow", std::function<void(float)>([this](float s) { OpenStatsWindow(static_cast<int>(s)); }));
}

void TownArmy::Start() {
    // The order matters here: the slot counters show the cap, so it is taken first, and the slot
    // cards must exist before LoadReserve, which fills them through getPlayerPawns.
    TakeCap();
    platform::Scene& s = scene();
    if (ArmySlots && s.HasTemplate(SlotCard))
        for (int n = 1; n <= core::StoreKeys::kArmySlots; ++n) {
            auto* card = s.Instantiate(SlotCard, &object(), ArmySlots).GetComponent<ArmySlotSc>();
            if (card) card->slot = n;
            // Indexed by slot number from 1. The entry stays null when the template has no
            // ArmySlotSc, so users of slotCards test it.
            slotCards[static_cast<size_t>(n)] = card;
        }
    LoadReserve();
    if (SaleList && s.HasTemplate(SaleCard))
        for (size_t k = 1; k < PawnsIdOnSale.size(); ++k) {
            auto* card = s.Instantiate(SaleCard, &object(), SaleList).GetComponent<PawnOnSaleSc>();
            if (!card) continue;
            // Entry 0 of PawnsIdOnSale is skipped by the loop, so the first class on sale is entry
            // 1.
            card->Id = PawnsIdOnSale[k];
            card->price = Cat().Class(card->Id).price;
            card->Show();
            saleCards.push_back(card);
        }
    ui::Show(StatsWindow, false);
    ui::Show(ChosenPawn, false);
    ui::Show(ChoosePrompt, false);
}

// Gives null without an engine, an open scene or a TownArmy in it; the cards test for that on each
// tap.
TownArmy* TownArmy::Current() {
    if (!platform::Engine::Exists()) return nullptr;
    platform::Scene* s = platform::Engine::Get().scene();
    return s ? s->FindComponent<TownArmy>() : nullptr;
}

void TownArmy::TakeCap() {
    // The cap follows from the stored experience, so it is worked out again here rather than
    // saved, and methods that depend on it call this first.
    PlayerMaxPawns = GlobalMethods::LevelOfExperience(core::SaveStore::Instance().GetInt("Experience"), Maxlvl);
}

void TownArmy::Update() {
    TakeCap();
    ui::SetText(CountText, std::to_string(count));
}

std::array<int, 5> TownArmy::EquipmentStat() const {
    // With an inventory in the scene its ready totals are used; otherwise they are added up from
    // the stored equipment, so the figures do not depend on an inventory being present.
    if (const InventoryManager* inv = InventoryManager::Current()) return inv->Stat;
    return core::EquipmentTotals(core::ReadEquipment(core::SaveStore::Instance()), Cat());
}

// ---------------------------------------------------------------- store

std::pair<std::string, std::string> TownArmy::WriteReserve(const std::vector<int>& ids, const std::vector<int>& values) {
    std::vector<core::ListCodec::Entry> kept;
    // Drops the free place and the entries emptied by ClearEntry, and ignores a tail that only one
    // list has: ids 5, 0, 8 with counts 3, 0, 2 are written as 5, 8 and 3, 2.
    for (size_t k = 0; k < ids.size() && k < values.size(); ++k)
        if (ids[k] != 0 && values[k] != 0) kept.push_back({ids[k], values[k]});
    auto texts = core::ListCodec::WriteEntries(kept);
    return {std::move(texts.ids), std::move(texts.counts)};
}

void TownArmy::ReadReserve(const std::string& idsText, const std::string& valuesText, std::vector<int>& ids,
                           std::vector<int>& values) {
    ids.clear();
    values.clear();
    for (const auto& e : core::ListCodec::ReadEntries(idsText, valuesText)) {
        // What a save leaves out (an empty class, no pawns) a load does not keep either.
        if (e.id == 0 || e.count == 0) continue;
        ids.push_back(e.id);
        values.push_back(e.count);
    }
    // Added even when nothing was read, so the lists are not empty after a load and a size of 1
    // means an empty reserve.
    ids.push_back(0);  // the free place
    values.push_back(0);
}

// Writes the army slots together with the reserve, so pawns moved between the two are stored by
// one save and are neither lost nor doubled.
void TownArmy::SaveReserve() {
    auto& store = core::SaveStore::Instance();
    core::ArmySlots army{};
    for (size_t n = 1; n <= 3; ++n) army[n] = {PlayerPawn[n], PlayerPawnQuantity[n]};
    core::WriteArmy(store, core::StoreKeys::Army::Player, army);
    const auto [ids, counts] = WriteReserve(ReserveId, ReserveValue);
    store.SetString(core::StoreKeys::kReserveId, ids);
    store.SetString(core::StoreKeys::kReserveValue, counts);
    store.Save();
}

// Replaces the slots in memory with the stored ones, so a change to them must be saved before this
// runs. A slot without a card still gets its numbers.
void TownArmy::getPlayerPawns() {
    const core::ArmySlots army = core::ReadArmy(core::SaveStore::Instance(), core::StoreKeys::Army::Player);
    const auto& items = Cat().itemsList;
    for (size_t n = 1; n <= 3; ++n) {
        PlayerPawn[n] = army[n].id;
        PlayerPawnQuantity[n] = army[n].count;
        ArmySlotSc* card = slotCards[n];
        if (!card) continue;
        const core::ClassData& cls = Cat().Class(PlayerPawn[n]);
        const bool held = PlayerPawnQuantity[n] >= 1;
        ui::SetPicture(card->SlotPicture, cls.Front);
        ui::ShowEmptySlot(card->SlotPicture, !held);
        ui::SetText(card->SlotName, held ? cls.PawnName : "");
        ui::Show(card->SlotCount, held);
        // In use mode a tap on a slot places pawns, so the button that would send them back is
        // hidden until the mode ends.
        ui::Show(card->ToReserveButton, held && !UsePawn);
        if (held) {
            // A slot at or above the cap shows its count in stat colour 2, one below it in colour
            // 0: with a cap of 20, "20 / 20" takes colour 2.
            const bool full = PlayerPawnQuantity[n] >= PlayerMaxPawns;
            ui::SetTextColor(card->SlotCount,
                             Short(static_cast<float>(PlayerPawnQuantity[n])) + " / " +
                                 Short(static_cast<float>(PlayerMaxPawns)),
                             ui::ColorAt(items.statsColor, full ? 2 : 0));
        }
    }
}

void TownArmy::LoadReserve() {
    TakeCap();
    getPlayerPawns();
    auto& store = core::SaveStore::Instance();
    ReadReserve(store.GetString(core::StoreKeys::kReserveId), store.GetString(core::StoreKeys::kReserveValue), ReserveId,
                ReserveValue);
    // The pointers are dropped along with the cards, since the objects are gone after this frame;
    // until then their widgets are hidden so that old and new cards do not show side by side.
    for (ReservePawn* card : reserveCards) card->object().Destroy();
    reserveCards.clear();
    if (ReserveList)
        for (auto& w : ReserveList->children) w->shown = false;  // going at the end of the frame
    platform::Scene& s = scene();
    if (ReserveList && s.HasTemplate(ReserveCard))
        for (size_t k = 0; k + 1 < ReserveId.size(); ++k) {
            auto* card = s.Instantiate(ReserveCard, &object(), ReserveList).GetComponent<ReservePawn>();
            if (!card) continue;
            card->Id = ReserveId[k];
            card->value = ReserveValue[k];
            card->Show();
            reserveCards.push_back(card);
        }
    ui::Show(ReserveEmpty, ReserveId.size() <= 1);
}

void TownArmy::EmptyReserve() {
    // Only the free place is left. The save writes it as an empty list and the load puts it back;
    // the army slots keep their pawns.
    ReserveId = {0};
    ReserveValue = {0};
    SaveReserve();
    LoadReserve();
}

// Adds n pawns to the entry of class c, or starts one in the free place. With ids 5, 0 and counts
// 3, 0, four more of class 5 give counts 7, 0, while two of class 8 give ids 5, 8 and counts 3, 2.
// Nothing is saved here; the caller does that.
void TownArmy::AddToReserve(int c, int n) {
    if (ReserveId.empty() || ReserveId.back() != 0) {
        // The free place was taken since the last load: make another, never overwrite.
        ReserveId.push_back(0);
        ReserveValue.push_back(0);
    }
    // The two lists are read by the same index, so they are brought to one length before either is
    // used.
    ReserveValue.resize(ReserveId.size(), 0);
    const auto it = std::find(ReserveId.begin(), ReserveId.end(), c);
    const size_t at = static_cast<size_t>(it - ReserveId.begin());
    // The last place is the free one and does not count as a match.
    if (it != ReserveId.end() && at + 1 < ReserveId.size()) {
        ReserveValue[at] += n;
        return;
    }
    ReserveId.back() = c;
    ReserveValue.back() += n;
}

// Finds the first entry of the class, or -1. Class 0 finds nothing, so cleared entries are passed
// over, and the last place is not searched.
int TownArmy::FindEntry(int c) const {
    for (size_t k = 0; k + 1 < ReserveId.size() && k < ReserveValue.size(); ++k)
        if (ReserveId[k] == c && c != 0) return static_cast<int>(k);
    return -1;
}

// The entry is zeroed and not erased, so the indexes of the others still hold while a caller works
// through the list. The next save leaves it out.
void TownArmy::ClearEntry(size_t e) {
    ReserveId[e] = 0;
    ReserveValue[e] = 0;
}

// The common end of an edit. Callers pass true when the army slots may have changed; buying
// touches the reserve alone and passes false. The reserve cards are new objects afterwards, so
// card pointers taken before the call must not be used.
void TownArmy::Changed(bool refreshEnemy) {
    SaveReserve();
    LoadReserve();
    if (refreshEnemy) RefreshEnemyWindow(scene());
}

// ---------------------------------------------------------------- statistics window

void TownArmy::getSpecialForPawn(int classId) {
    // The last non-zero special of the class is the one named.
    const core::ClassData& cls = Cat().Class(classId);
    Skill = cls.SpecialNumber();
    SkillValue = cls.SpecialValue();
}

// Fills the window for a class and sets the price and the largest count that SetCount works with.
// The quantity depends on the use: what the coins can buy, 1 for a reserve card, or the number in
// an army slot. ShowStatsFor has to follow to choose the controls and the height.
void TownArmy::StatsWindowOpen(int pawn, int quantity) {
    getSpecialForPawn(pawn);
    const core::ClassData& cls = Cat().Class(pawn);
    const auto stat = EquipmentStat();
    price = cls.price;
    ui::SetPicture(StatsPicture, cls.Front);
    ui::SetText(StatsName, cls.PawnName);
    ui::Show(PhysDamageText, cls.PhysicalNormalDamage);
    ui::Show(MagicDamageText, !cls.PhysicalNormalDamage);
    // The equipment bonus matches the kind of damage: a physical class with damage 12.5 and a
    // physical bonus of 3 shows "15.5", and a magic bonus does not change that.
    if (cls.PhysicalNormalDamage)
        ui::SetText(PhysDamageText, Plain(cls.Damage + static_cast<float>(stat[core::kStatPDmg])));
    else
        ui::SetText(MagicDamageText, Plain(cls.Damage + static_cast<float>(stat[core::kStatMDmg])));
    ui::SetText(HealthText, Plain(cls.Hp + static_cast<float>(stat[core::kStatHp])));
    static const char* const kWeights[] = {"Light", "Medium", "Heavy"};
    // A weight outside 0 to 2 gives an empty text, as it would read past the three names.
    ui::SetText(WeightText, cls.Weight >= 0 && cls.Weight <= 2 ? kWeights[cls.Weight] : "");
    maxPawnValue = quantity;
    if (CountSlider) {
        CountSlider->minValue = 0;
        CountSlider->maxValue = static_cast<float>(std::max(0, quantity));
        CountSlider->wholeNumbers = true;
    }
    const std::string v = Plain(SkillValue);
    std::string line;
    size_t colour = 0;
    switch (Skill) {
        case 0: line = "This pawn has no special", colour = 2; break;
        case 1: line = "Counterattack chance " + v + "%"; break;
        // The health named here comes from the class damage alone, without the equipment bonus, as
        // does the heal in case 4.
        case 2: line = "Vampirism " + Short(cls.Damage) + " health, chance " + v + "%"; break;
        case 3: line = "Full damage block chance " + v + "%"; break;
        case 4: line = "Heal an ally " + Short(2 * cls.Damage) + " health, chance " + v + "%", colour = 1; break;
        case 5: line = "Double damage, chance " + v + "%"; break;
        default:
            // Half of the damage with the magic bonus, rounded down: 15 and a bonus of 4 give 9.5,
            // shown as 9. Skill numbers outside 0 to 5 end up here.
            line = "With a " + v + "% chance, the arcane explosion deals " +
                   Plain(std::floor((cls.Damage + static_cast<float>(stat[core::kStatMDmg])) * 0.5f)) +
                   " damage to all enemies around";
            colour = 1;
    }
    ui::SetTextColor(SkillText, line, ui::ColorAt(DamageTypeColor, colour));
    ui::Show(StatsWindow, true);
    if (StatsWindow) StatsWindow->Play("ShowWindow");
}

void TownArmy::ShowStatsFor(StatsUse use) {
    ui::Show(CountInput, use == kStatsBuy);
    ui::Show(PriceText, use == kStatsBuy);
    ui::Show(BuyButton, use == kStatsBuy);
    ui::Show(UsePawnButton, use == kStatsUse);
    // The use is also the index of the height in StatsHeight, so the order of the configured
    // heights has to match the StatsUse values.
    ui::FitWindowHeight(StatsWindow, StatsHeight, static_cast<size_t>(use));
}

void TownArmy::CloseStatsWindow() { ui::Show(StatsWindow, false); }

void TownArmy::SetCount(int n) {
    // The buttons and the slider all set the count through here, which keeps it between 0 and
    // maxPawnValue and the slider, text and price in step. With a price of 30 and a maximum of 5,
    // asking for 7 gives 5 and a full price of 150. The inner max keeps the upper bound from
    // falling below 0, which clamp does not allow.
    count = std::clamp(n, 0, std::max(0, maxPawnValue));
    if (CountSlider) CountSlider->value = static_cast<float>(count);
    ui::SetText(CountText, std::to_string(count));
    fullPrice = price * count;
    ui::SetText(PriceText, Short(static_cast<float>(fullPrice)));
    // With too few coins for a single pawn the button stays live, to say what one costs.
    if (BuyButton) BuyButton->interactable = count > 0 || ShortOfOne();
}

// A class without a price does not count as too dear, so it neither keeps the button live nor
// brings up the message.
bool TownArmy::ShortOfOne() const { return price > 0 && core::SaveStore::Instance().GetInt("Coins") < price; }

void TownArmy::ZeroPawns() { SetCount(0); }
void TownArmy::MinusPawns() { SetCount(count < 1 ? 0 : count - 1); }
void TownArmy::PlusPawns() { SetCount(count < maxPawnValue ? count + 1 : count); }
void TownArmy::MaxPawns() { SetCount(maxPawnValue); }
// The slider's position is a float, so it is rounded to the nearest whole pawn. Without a slider
// the present count is simply applied again.
void TownArmy::valueChange() { SetCount(CountSlider ? static_cast<int>(std::lround(CountSlider->value)) : count); }

// ---------------------------------------------------------------- buying

void TownArmy::OpenSale(int classId) {
    const int each = Cat().Class(classId).price;
    const int coins = core::SaveStore::Instance().GetInt("Coins");
    // A class without a price cannot be bought; nor can anything with no coins.
    const int affordable = each > 0 && coins > 0 ? coins / each : 0;
    curId = classId;
    StatsWindowOpen(classId, affordable);
    // Has to follow StatsWindowOpen, whose price and maximum it uses. The window starts at 0, so a
    // purchase needs a count to be chosen first.
    SetCount(0);
    ShowStatsFor(kStatsBuy);
}

void TownArmy::ClickBuyPawns() {
    TakeCap();
    // Coins, cap and total are taken afresh at the press, since they may have changed while the
    // window was open.
    const int coins = core::SaveStore::Instance().GetInt("Coins");
    fullPrice = price * count;
    // The button is also live at count 0 when the coins do not cover one pawn; that press only
    // tells the price.
    if (count <= 0 && curId != 0 && ShortOfOne()) {
        ShowNotEnough(scene(), false, price);
        return;
    }
    if (count <= 0 || curId == 0 || fullPrice > coins) return;
    AddToReserve(curId, count);
    CloseStatsWindow();
    if (BoughtComment) {
        ui::SetText(BoughtComment, "+" + Short(static_cast<float>(count)) + " " + Cat().Class(curId).PawnName);
        BoughtComment->shown = true;
        BoughtComment->Play("CommentRiseHide");
    }
    platform::PlaySound("coins");
    GlobalMethods::LoseGold(fullPrice);
    const int bought = curId;
    // Rebuilds the reserve cards, so the pulse below has to come after it or it would play on
    // cards that are going away.
    Changed(false);
    // The card that took the pawns pulses.
    for (ReservePawn* card : reserveCards)
        if (card->Id == bought)
            if (Widget* w = card->object().widget()) w->Play("ConfirmPulse");
    // Back to 0, so that a second press does not buy the same number again.
    SetCount(0);
}

// ---------------------------------------------------------------- use mode

void TownArmy::OpenReserve(int classId) {
    StatsWindowOpen(classId, 1);
    // Remembered for use mode, where each tap on a slot places pawns of this class.
    ChosenIdInReserve = classId;
    ShowStatsFor(kStatsUse);
}

void TownArmy::ClickUsePawns() {
    TakeCap();
    ui::Show(ReserveList, false);
    ui::Show(ReserveUp, false);
    CloseStatsWindow();
    ui::SetPicture(ChosenPawn, Cat().Class(ChosenIdInReserve).Front);
    ui::Show(ChosenPawn, true);
    ui::Show(ChoosePrompt, true);
    // Set before Changed, because the reload decides by this flag whether the slots show their
    // buttons to the reserve.
    UsePawn = true;
    MaxPlusPawns = {};
    // Notes how many pawns each filled slot can still take: with a cap of 20 a slot of 14 gets 6.
    // Empty slots stay at 0, which does not limit them, as PlaceFromReserve fills them by the cap
    // instead.
    for (size_t s = 1; s <= 3; ++s)
        if (PlayerPawnQuantity[s] > 0) MaxPlusPawns[s] = Room(PlayerMaxPawns, PlayerPawnQuantity[s]);
    Changed(false);
    for (size_t s = 1; s <= 3; ++s)
        if (slotCards[s]) ui::Show(slotCards[s]->ToReserveButton, false);
}

void TownArmy::CanselUsePawns() {
    ui::Show(ReserveList, true);
    ui::Show(ReserveUp, true);
    ui::Show(ChosenPawn, false);
    ui::Show(ChoosePrompt, false);
    // Cleared before the reload, so that filled slots get their buttons to the reserve back.
    UsePawn = false;
    Changed(false);
}

// Moves pawns of class c from its reserve entry to slot s. An unknown class or a slot outside 1 to
// 3 changes nothing, and saving is left to the caller.
void TownArmy::PlaceFromReserve(int s, int c) {
    const int e = FindEntry(c);
    if (e < 0 || s < 1 || s > 3) return;
    const auto ei = static_cast<size_t>(e);
    const auto si = static_cast<size_t>(s);
    int& n = ReserveValue[ei];
    int& q = PlayerPawnQuantity[si];
    const int m = PlayerMaxPawns;
    if (PlayerPawn[si] == c && q > 0) {
        // Topped up by the room the slot had when use mode began, and by no more than that in
        // all the taps of one use mode together.
        const int r = MaxPlusPawns[si];
        // With 14 in the slot, a cap of 20 and 10 in the reserve, 6 move: the slot ends at 20, the
        // entry at 4 and the room at 0, so a further tap adds none.
        const int taken = std::min(n, r);
        q += taken;
        n -= taken;
        MaxPlusPawns[si] = r - taken;
    } else {
        // The pawns standing in the slot go back to the reserve before the slot is overwritten, or
        // they would be lost. The new class then fills it up to the cap: of 25 in the reserve with
        // a cap of 20, 5 stay behind.
        if (q > 0) AddToReserve(PlayerPawn[si], q);
        const int taken = std::min(n, m);
        PlayerPawn[si] = c;
        q = taken;
        n -= taken;
        // The room is set anew for the new class, so later taps in this use mode top it up by the
        // same rule.
        MaxPlusPawns[si] = Room(m, taken);
    }
    if (n <= 0) ClearEntry(ei);
}

// A tap has two meanings: in use mode it places the chosen class in the slot, otherwise it opens
// the figures of the pawns standing there.
void TownArmy::ClickOnMyPawn(int pawn) {
    if (pawn < 1 || pawn > 3) return;
    const auto s = static_cast<size_t>(pawn);
    if (UsePawn) {
        TakeCap();
        PlaceFromReserve(pawn, ChosenIdInReserve);
        Changed(true);
        if (slotCards[s])
            if (Widget* w = slotCards[s]->object().widget()) w->Play("ConfirmPulse");
        platform::PlaySound("block");
        // Use mode stays on; nothing to place is left when the chosen class ran out.
        for (size_t k = 1; k <= 3; ++k)
            if (slotCards[k]) ui::Show(slotCards[k]->ToReserveButton, false);
        return;
    }
    if (PlayerPawn[s] != 0 && PlayerPawnQuantity[s] > 0) {
        StatsWindowOpen(PlayerPawn[s], PlayerPawnQuantity[s]);
        ShowStatsFor(kStatsLook);
    }
    Changed(true);
}

void TownArmy::ClickToReserve(int pawn) {
    if (pawn < 1 || pawn > 3) return;
    const auto s = static_cast<size_t>(pawn);
    // The pawns are added to the reserve before the slot is zeroed. An empty slot adds nothing but
    // is still saved and reloaded.
    if (PlayerPawnQuantity[s] > 0 && PlayerPawn[s] != 0) AddToReserve(PlayerPawn[s], PlayerPawnQuantity[s]);
    PlayerPawn[s] = 0;
    PlayerPawnQuantity[s] = 0;
    Changed(true);
}

// Finds the reserve entry that would make the strongest slot and leaves its index in MaxPowerPawn
// and its class in ChosenIdInReserve. Without a usable entry it returns false, sets the index to
// -1 and leaves the chosen class as it was.
bool TownArmy::countPawns() {
    TakeCap();
    const auto stat = EquipmentStat();
    std::vector<size_t> best;
    long long top = 0;
    for (size_t k = 0; k + 1 < ReserveId.size() && k < ReserveValue.size(); ++k) {
        // Ids the catalogue does not know are passed over before their class is looked up.
        if (!Cat().HasClass(ReserveId[k]) || ReserveValue[k] <= 0) continue;
        const core::ClassData& cls = Cat().Class(ReserveId[k]);
        // Only as many pawns count as fit in one slot, so a huge entry of weak pawns does not win
        // by its number. The power is kept in long long because the product could outgrow an int.
        const long long a = std::min(ReserveValue[k], PlayerMaxPawns);
        const float b = static_cast<float>(cls.PhysicalNormalDamage ? stat[core::kStatPDmg] : stat[core::kStatMDmg]);
        // Health plus five times the damage, each with its equipment bonus. Health 40 and damage 6
        // with bonuses of 5 and 2 give 5 + 40 + 40 = 85 per pawn; 30 such pawns under a cap of 20
        // have a power of 1700.
        const long long each = stat[core::kStatHp] + static_cast<long long>(std::trunc(cls.Hp)) +
                               static_cast<long long>(std::trunc((cls.Damage + b) * 5));
        const long long power = a * each;
        // The first usable entry is taken whatever its power, so even a power of 0 gives a choice.
        if (best.empty() || power > top) {
            best = {k};
            top = power;
        } else if (power == top) {
            best.push_back(k);
        }
    }
    if (best.empty()) {
        MaxPowerPawn = -1;
        return false;
    }
    // Entries of equal power are drawn by lot.
    const size_t pick = best.size() == 1 ? best[0] : best[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(best.size())))];
    MaxPowerPawn = static_cast<int>(pick);
    ChosenIdInReserve = ReserveId[pick];
    return true;
}

// Sends all three slots to the reserve, then fills them in turn with the strongest entry left. The
// reload in each round lets the next choice see what remains: under a cap of 20 an entry of 50 is
// weighed as 20, then 20, then 10.
void TownArmy::FullArmy() {
    for (int s = 1; s <= 3; ++s) ClickToReserve(s);
    for (int s = 1; s <= 3; ++s) {
        // Keeps the slot buttons hidden while the rounds reload; they return with getPlayerPawns
        // once the flag is cleared.
        UsePawn = true;
        // When the reserve has run out, the remaining slots stay empty.
        if (!countPawns()) break;
        PlaceFromReserve(s, ChosenIdInReserve);
        SaveReserve();
        LoadReserve();
    }
    UsePawn = false;
    getPlayerPawns();
    // The rounds save and load without Changed, so the enemy window is refreshed here for the
    // finished army.
    RefreshEnemyWindow(scene());
    for (size_t s = 1; s <= 3; ++s)
        if (slotCards[s] && PlayerPawnQuantity[s] > 0)
            if (Widget* w = slotCards[s]->object().widget()) w->Play("ConfirmPulse");
}

void TownArmy::OpenStatsWindow(int n) {
    if (n < 1 || n > 3) return;
    const auto s = static_cast<size_t>(n);
    // Without ToMyArmy the operation only shows the slot's figures. With it, up to `count` pawns
    // of class curId move from the reserve into the slot.
    if (!ToMyArmy) {
        if (PlayerPawn[s] != 0 && PlayerPawnQuantity[s] > 0) {
            StatsWindowOpen(PlayerPawn[s], PlayerPawnQuantity[s]);
            ShowStatsFor(kStatsLook);
        }
        return;
    }
    TakeCap();
    // Pawns come from the reserve: never more than it holds of the class, nor past the cap.
    int held = 0;
    for (size_t k = 0; k + 1 < ReserveId.size(); ++k)
        if (ReserveId[k] == curId) held += std::max(0, ReserveValue[k]);
    const bool same = PlayerPawn[s] == curId && PlayerPawnQuantity[s] > 0;
    const int room = same ? Room(PlayerMaxPawns, PlayerPawnQuantity[s]) : PlayerMaxPawns;
    // The smallest of the three limits wins: 10 asked for, 8 held and room for 6 move 6.
    int k = std::min({count, held, room});
    if (k <= 0 || curId == 0) return;
    if (same) {
        PlayerPawnQuantity[s] += k;
    } else {
        // A different class in the slot returns to the reserve first, so replacing it loses no
        // pawns.
        if (PlayerPawnQuantity[s] > 0 && PlayerPawn[s] != 0) AddToReserve(PlayerPawn[s], PlayerPawnQuantity[s]);
        PlayerPawn[s] = curId;
        PlayerPawnQuantity[s] = k;
    }
    // The class may be spread over several entries, so the number is taken from one after another:
    // 6 pawns out of entries of 4 and 5 clear the first and leave 3 in the second.
    for (size_t e = 0; k > 0 && e + 1 < ReserveId.size(); ++e)
        if (ReserveId[e] == curId) {
            const int taken = std::min(k, ReserveValue[e]);
            ReserveValue[e] -= taken;
            k -= taken;
            if (ReserveValue[e] <= 0) ClearEntry(e);
        }
    Changed(true);
}

// ---------------------------------------------------------------- cards

const ui::WidgetTable* PawnOnSaleSc::widgetTable() const {
    static const auto table = ui::WidgetTable::Of<PawnOnSaleSc>({
        {"SalePicture", &PawnOnSaleSc::SalePicture},
        {"SalePrice", &PawnOnSaleSc::SalePrice},
        {"SaleName", &PawnOnSaleSc::SaleName, ui::kOptional},
    });
    return &table;
}

void PawnOnSaleSc::Awake() { RegisterOperation("openSaleWindow", [this] { openSaleWindow(); }); }

// Reads Id and price, so both must be set before the call.
void PawnOnSaleSc::Show() {
    const core::ClassData& cls = Cat().Class(Id);
    ui::SetPicture(SalePicture, cls.Front);
    ui::SetText(SalePrice, Short(static_cast<float>(price)));
    ui::SetText(SaleName, cls.PawnName);
}

void PawnOnSaleSc::openSaleWindow() {
    // The army is looked up at each tap, so the card keeps no pointer to it, and without one the
    // tap does nothing.
    if (TownArmy* army = TownArmy::Current()) army->OpenSale(Id);
}

const ui::WidgetTable* ReservePawn::widgetTable() const {
    static const auto table = ui::WidgetTable::Of<ReservePawn>({
        {"ReservePicture", &ReservePawn::ReservePicture},
        {"ReserveCount", &ReservePawn::ReserveCount},
    });
    return &table;
}

void ReservePawn::Awake() { RegisterOperation("openPawnWindow", [this] { openPawnWindow(); }); }

void ReservePawn::Show() {
    ui::SetPicture(ReservePicture, Cat().Class(Id).Front);
    // The count is hidden at 0, although LoadReserve makes no card for an empty entry.
    ui::Show(ReserveCount, value > 0);
    ui::SetText(ReserveCount, Short(static_cast<float>(value)));
}

void ReservePawn::openPawnWindow() {
    if (TownArmy* army = TownArmy::Current()) army->OpenReserve(Id);
}

const ui::WidgetTable* ArmySlotSc::widgetTable() const {
    static const auto table = ui::WidgetTable::Of<ArmySlotSc>({
        {"SlotPicture", &ArmySlotSc::SlotPicture},
        {"SlotCount", &ArmySlotSc::SlotCount},
        {"SlotName", &ArmySlotSc::SlotName, ui::kOptional},
        {"ToReserveButton", &ArmySlotSc::ToReserveButton},
    });
    return &table;
}

void ArmySlotSc::Awake() {
    RegisterOperation("Tap", [this] { Tap(); });
    RegisterOperation("ToReserve", [this] { ToReserve(); });
}

void ArmySlotSc::Tap() {
    // The slot number is given by TownArmy::Start; a number outside 1 to 3 is ignored by the
    // method called.
    if (TownArmy* army = TownArmy::Current()) army->ClickOnMyPawn(slot);
}

void ArmySlotSc::ToReserve() {
    if (TownArmy* army = TownArmy::Current()) army->ClickToReserve(slot);
}

}  // namespace town

/*
 * Sells chests for crystals, rolls their contents and plays the opening show. BuyChest takes the
 * crystals and hands the grade to the scene's ChestsReward, whose OpenChest rolls, fills the cards
 * and gives everything at once. From then on Update only drives the show: showTime_ is its clock,
 * with -1 meaning no show is running, revealed_ counts the places already handled and placeWon_
 * tells which of them hold a prize. ShowPanel must run first, because it resets the clock and the
 * count.
 */
#include "town/Chests.h"

#include <algorithm>
#include <cmath>

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/ItemIds.h"
#include "core/SaveStore.h"
#include "platform/Audio.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "town/InventoryManager.h"
#include "town/TraderSc.h"

namespace town {

RPG_REGISTER_COMPONENT(ChestsReward)
RPG_REGISTER_COMPONENT(ChestShop)

namespace ui = platform::ui;
using core::GlobalMethods;

namespace {

// Indexes into RewardPlace, RewardIcon and placeWon_. RewardAmount has just three entries, so
// kItemPlace must not be used with it.
constexpr int kCoinPlace = 0, kIngredientPlace = 1, kRunePlace = 2, kItemPlace = 3;
/// Seconds of the opening: the shake, then one place after the other.
constexpr float kLidAt = 0.45f;
constexpr float kFirstPlaceAt = 0.75f;
// With the first place at 0.75 s, the four places come up at about 0.75, 1.10, 1.45 and 1.80 s.
constexpr float kPlaceEvery = 0.35f;

const char* const kGradeNames[] = {"", "Common chest", "Uncommon chest", "Rare chest", "Epic chest", "Legendary chest"};

// A negative grade, or one past the end of the configured list, gets the general chest icon
// instead of an index out of range.
std::string PictureOf(const std::vector<std::string>& pictures, int grade) {
    return grade >= 0 && static_cast<size_t>(grade) < pictures.size() ? pictures[static_cast<size_t>(grade)] : "icon_chest";
}

// Changes the value without calling Save, so the caller decides when the store is written.
void AddToStore(const char* key, int by) {
    auto& s = core::SaveStore::Instance();
    s.SetInt(key, s.GetInt(key) + by);
}

}  // namespace

// Compared with a roll of 1..100, so the number is the percentage itself: at grade 3 a roll of 18
// still wins and 19 does not.
int ChestItemChance(int grade) {
    switch (grade) {
        case 1: return 25;
        case 2: return 20;
        case 3: return 18;
        case 4: return 15;
        case 5: return 10;
        default: return 0;
    }
}

std::vector<int> ItemsOfGrade(int grade, const core::Catalogues& cat) {
    std::vector<int> ids;
    const auto& items = cat.itemsList.item;
    // Index 0 is left out because a ChestRoll uses item 0 to say that there is no item.
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i].rarity == grade && core::IsWearableType(items[i].Type)) ids.push_back(static_cast<int>(i));
    return ids;
}

ChestRoll RollChest(int grade, const core::Catalogues& cat) {
    using platform::Random;
    ChestRoll r;
    r.grade = grade;
    // Grade 3 gives 180 to 240 coins. Grade 5 has its own range, well above the 300 to 400 the
    // formula would give.
    r.gold = grade == 5 ? Random::RangeInclusive(700, 1000) : Random::RangeInclusive(60 * grade, 80 * grade);
    r.IngrId = Random::RangeInclusive(core::ItemIds::kFirstIngredient, core::ItemIds::kLastIngredient);
    r.IngrValue = Random::RangeInclusive(2 * grade, 4 * grade);
    r.RuneId = core::ItemIds::CrystalOfGrade(grade);
    r.RuneValue = Random::RangeInclusive(1, 2);
    const std::vector<int> pool = ItemsOfGrade(grade, cat);
    // The index relies on Range leaving out its upper bound, unlike RangeInclusive. A grade
    // without wearable items makes no draw here, so the random sequence is one step shorter for
    // it.
    r.candidate = pool.empty() ? 0 : pool[static_cast<size_t>(Random::Range(0, static_cast<int>(pool.size())))];
    // Rolled even when there is no candidate, so the result always carries a chance roll.
    r.chanceRoll = Random::RangeInclusive(1, 100);
    if (r.candidate != 0 && r.chanceRoll <= ChestItemChance(grade)) r.itemId = r.candidate;
    return r;
}

// Adds up the card widths and gaps, then walks from the left edge. Three cards 100 wide with a
// spacing of 20 make 340, so the walk starts at -170, and with pivots of 0.5 the offsets are -120,
// 0 and 120. The spacing is read from the first card's parent, so the cards must share one row.
void CentreRewardCards(const std::vector<ui::Widget*>& cards) {
    if (cards.empty()) return;
    const float gap = cards.front()->parent ? cards.front()->parent->spacing : 0.f;
    float width = gap * static_cast<float>(cards.size() - 1);
    for (const ui::Widget* w : cards) width += w->size.x;
    float left = -width / 2;  // from the middle of the row
    for (ui::Widget* w : cards) {
        if (w->animPlaying) w->Play("");  // a running effect would put the old place back when it ends
        // The offsets are measured from the middle of the row, so both horizontal anchors have to
        // sit there whatever the scene file set.
        w->anchorMin.x = w->anchorMax.x = 0.5f;
        w->offset.x = left + w->pivot.x * w->size.x;
        left += w->size.x + gap;
    }
}

// ---------------------------------------------------------------- the opening window

void ChestsReward::ReadConfig(const platform::Config& c) {
    c.Read("spritesClosed", spritesClosed);
    c.Read("spritesOpened", spritesOpened);
}

const ui::WidgetTable* ChestsReward::widgetTable() const {
    using M = ChestsReward;
    static const auto table = ui::WidgetTable::Of<M>({
        {"ChestWindow", &M::ChestWindow},
        {"ChestPicture", &M::ChestPicture},
        {"ChestLid", &M::ChestLid, ui::kOptional},
        {"ChestTitle", &M::ChestTitle, ui::kOptional},
        {"ChestCloseButton", &M::ChestCloseButton, ui::kOptional},
        {"RewardPlace", &M::RewardPlace},
        {"RewardIcon", &M::RewardIcon},
        {"RewardAmount", &M::RewardAmount},
    });
    return &table;
}

void ChestsReward::Awake() {
    // Operations pass a float; the cast brings back the grade, or -1 for the guide chest.
    RegisterOperation("OpenChest", [this](float g) { OpenChest(static_cast<int>(g)); });
    RegisterOperation("CloseChest", [this] { CloseChest(); });
    RegisterOperation("SkipShow", [this] { SkipShow(); });
}

// Puts the window back to its closed state and starts the clock. The close button stays hidden
// until Reveal has gone through all four places.
void ChestsReward::ShowPanel(int grade, const char* title) {
    ui::Show(ChestWindow, true);
    if (ChestWindow) ChestWindow->Play("ShowWindow");
    ui::SetPicture(ChestPicture, PictureOf(spritesClosed, grade));
    ui::Show(ChestLid, true);
    // A given title wins. Otherwise the range check keeps the grade inside kGradeNames, and a
    // grade outside 1..5 leaves the title blank.
    ui::SetText(ChestTitle, title ? title : grade >= 1 && grade <= 5 ? kGradeNames[grade] : "");
    for (Widget* w : RewardPlace) ui::Show(w, false);
    ui::Show(ChestCloseButton, false);
    revealed_ = 0;
    showTime_ = 0;
}

void ChestsReward::OpenChest(int chest) {
    const auto& cat = core::Catalogues::Get();
    InventoryManager* inv = InventoryManager::Current();
    if (chest == kGuideChest) {
        core::SaveStore::Instance().SetInt("Training", 4);
        // The guide's chest wears the grade-4 pictures under its own name.
        ShowPanel(4, "Guide's chest");
        // The fresh roll has grade 0, which Update and SkipShow take as the sign to use the
        // grade-4 opened picture, matching the closed one set above.
        last = ChestRoll{};
        last.itemId = core::ItemIds::kTrainingWeapon;
        placeWon_ = {false, false, false, true};
        PlaceWonCards();
        ui::SetPicture(RewardIcon[kItemPlace], cat.Item(last.itemId).icon);
        if (inv) inv->takeItem(core::ItemIds::kTrainingWeapon, 1);
        if (platform::Engine::Exists()) platform::Engine::Get().analytics.LogEvent("training_4");
        return;
    }
    AddToStore("LogOpenFullChests", 1);
    ShowPanel(chest);
    last = RollChest(chest, cat);
    // Coins, ingredient and runes are always won; only the item place depends on the roll.
    // PlaceWonCards reads these flags, so they must be set before it runs.
    placeWon_ = {true, true, true, last.itemId != 0};
    PlaceWonCards();
    ui::SetPicture(RewardIcon[kCoinPlace], "coin");
    ui::SetPicture(RewardIcon[kIngredientPlace], cat.Item(last.IngrId).icon);
    ui::SetPicture(RewardIcon[kRunePlace], cat.Item(last.RuneId).icon);
    if (last.itemId) ui::SetPicture(RewardIcon[kItemPlace], cat.Item(last.itemId).icon);
    ui::SetText(RewardAmount[kCoinPlace], GlobalMethods::GetSuffixValue(static_cast<float>(last.gold)));
    ui::SetText(RewardAmount[kIngredientPlace], "x" + GlobalMethods::GetSuffixValue(static_cast<float>(last.IngrValue)));
    ui::SetText(RewardAmount[kRunePlace], "x" + GlobalMethods::GetSuffixValue(static_cast<float>(last.RuneValue)));
    GlobalMethods::GetGold(last.gold);
    if (inv) {
        // Each takeItem saves and reloads the whole bag, so one chest does this two or three
        // times.
        inv->takeItem(last.IngrId, last.IngrValue);
        inv->takeItem(last.RuneId, last.RuneValue);
        if (last.itemId) inv->takeItem(last.itemId, 1);
    }
}

void ChestsReward::PlaceWonCards() {
    std::vector<Widget*> cards;
    for (size_t k = 0; k < RewardPlace.size(); ++k)
        if (placeWon_[k] && RewardPlace[k]) cards.push_back(RewardPlace[k]);
    CentreRewardCards(cards);
}

// Handles places from revealed_ up to upTo, so Update can call it every frame and no place is
// shown twice. A place that was not won is skipped silently but still uses up its turn: without an
// item the close button still waits for the fourth step.
void ChestsReward::Reveal(int upTo) {
    // Update's count keeps growing with time, and a long frame can jump past the last place.
    upTo = std::min(upTo, 4);
    for (; revealed_ < upTo; ++revealed_) {
        const auto k = static_cast<size_t>(revealed_);
        if (!placeWon_[k]) continue;
        ui::Show(RewardPlace[k], true);
        ui::Play(RewardPlace[k], "RewardShow");
        platform::PlaySound(k == kCoinPlace ? "coins" : "button");
    }
    if (revealed_ >= 4) {
        // Ends the show: Update and SkipShow both return at once on a negative time.
        showTime_ = -1;
        ui::Show(ChestCloseButton, true);
    }
}

void ChestsReward::Update() {
    if (showTime_ < 0) return;
    const float before = showTime_;
    showTime_ += static_cast<float>(platform::Engine::Get().time.deltaTime);
    if (ChestPicture) {
        // The closed chest rocks before the lid gives.
        if (before == 0) shakeBase_ = ChestPicture->offset.x;
        // Set from the stored base each frame rather than added to, so the rocking cannot drift
        // and the picture is back in place once the lid goes.
        ChestPicture->offset.x = shakeBase_ + (showTime_ < kLidAt ? 5.f * std::sin(showTime_ * 45.f) : 0.f);
    }
    // Comparing the time before and after this frame makes the step run once, even when a long
    // frame jumps well past the moment.
    if (before < kLidAt && showTime_ >= kLidAt) {
        ui::SetPicture(ChestPicture, PictureOf(spritesOpened, last.grade >= 1 ? last.grade : 4));
        ui::Play(ChestLid, "LidRise");
        platform::PlaySound("chest_open");
    }
    if (before < kFirstPlaceAt && showTime_ >= kFirstPlaceAt) ui::Show(ChestLid, false);
    // At 1.2 s, 0.45 / 0.35 cuts down to 1, so Reveal(2) has the coins and the ingredient out.
    if (showTime_ >= kFirstPlaceAt) Reveal(1 + static_cast<int>((showTime_ - kFirstPlaceAt) / kPlaceEvery));
}

void ChestsReward::SkipShow() {
    if (showTime_ < 0) return;
    // Needed only before the lid moment; later than that Update has already changed the picture.
    if (showTime_ < kLidAt) ui::SetPicture(ChestPicture, PictureOf(spritesOpened, last.grade >= 1 ? last.grade : 4));
    if (ChestPicture) ChestPicture->offset.x = shakeBase_;
    ui::Show(ChestLid, false);
    Reveal(4);
}

void ChestsReward::CloseChest() {
    // Finishing the show first sets the time to -1, so Update does not go on playing sounds behind
    // a hidden window.
    SkipShow();
    ui::Show(ChestWindow, false);
}

// ---------------------------------------------------------------- the chest shop

void ChestShop::ReadConfig(const platform::Config& c) { c.Read("ChestInShopPrice", ChestInShopPrice); }

const ui::WidgetTable* ChestShop::widgetTable() const {
    using M = ChestShop;
    static const auto table = ui::WidgetTable::Of<M>({
        {"PriceText", &M::PriceText},
        {"ChestInfoWindow", &M::ChestInfoWindow},
        {"ChestsInfo", &M::ChestsInfo},
    });
    return &table;
}

void ChestShop::Awake() {
    RegisterOperation("ShowPrices", [this] { ShowPrices(); });
    RegisterOperation("BuyChest", [this](float g) { BuyChest(static_cast<int>(g)); });
    RegisterOperation("WhatInChest", [this](float g) { WhatInChest(static_cast<int>(g)); });
    // The shop's buttons carry no number: one operation per grade.
    for (int g = 1; g <= 5; ++g) {
        // g is captured by value, so each operation keeps its own grade after the loop moves on.
        RegisterOperation("BuyChest" + std::to_string(g), [this, g] { BuyChest(g); });
        RegisterOperation("WhatInChest" + std::to_string(g), [this, g] { WhatInChest(g); });
    }
    RegisterOperation("CloseChestInfo", [this] { ui::Show(ChestInfoWindow, false); });
}

int ChestShop::Price(int grade) const {
    return grade >= 0 && static_cast<size_t>(grade) < ChestInShopPrice.size() ? ChestInShopPrice[static_cast<size_t>(grade)] : 0;
}

void ChestShop::ShowPrices() {
    for (int g = 1; g <= 5; ++g)
        ui::SetText(PriceText[static_cast<size_t>(g)], GlobalMethods::GetSuffixValue(static_cast<float>(Price(g))));
}

// Having exactly the price is enough. The crystals go before the chest opens, and the final Save
// comes last so that it also covers the purchase counter.
void ChestShop::BuyChest(int g) {
    if (g < 1 || g > 5) return;
    const int price = Price(g);
    if (core::SaveStore::Instance().GetInt("Crystal") < price) {
        ShowNotEnough(scene(), true, price);
        return;
    }
    GlobalMethods::LoseCrystals(price);
    if (auto* reward = scene().FindComponent<ChestsReward>()) reward->OpenChest(g);
    AddToStore("LogBytFullChests", 1);
    core::SaveStore::Instance().Save();
    if (platform::Engine::Exists()) platform::Engine::Get().analytics.LogEvent("buy_chest_" + std::to_string(g));
}

void ChestShop::WhatInChest(int chest) {
    ui::Show(ChestInfoWindow, true);
    // Shows the matching panel and hides the rest, so the panel of an earlier question never stays
    // up.
    for (size_t k = 1; k < ChestsInfo.size(); ++k) ui::Show(ChestsInfo[k], static_cast<int>(k) == chest);
}

}  // namespace town

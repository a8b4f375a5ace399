/*
 * Turns a chosen type and rarity into costs, shows them against what the hero holds and, when they
 * can be paid, swaps them for a random catalogue item of that kind. Type and Rarity are the shared
 * state: a recipe button sets them through ClickOnItem, and GetCraftInfo derives from them the ids
 * and amounts that CreateItem later spends. GetCraftInfo therefore has to run after a change of
 * the pair and before CreateItem. A finished craft saves the inventory at once, then two delayed
 * operations refresh the markers and open the result panel.
 */
#include "town/TownForge.h"

#include <algorithm>
#include <charconv>

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"
#include "town/InventoryManager.h"

namespace town {

RPG_REGISTER_COMPONENT(TownForge)

namespace ui = platform::ui;

namespace {

const core::Catalogues& Cat() { return core::Catalogues::Get(); }

// Accepts null, so optional widgets such as the Chosen markers need no check at the call.
void SetShown(ui::Widget* w, bool on) {
    if (w) w->shown = on;
}

const platform::Color kShort = platform::Color::FromHex("#E5484D");
const platform::Color kEnough = platform::Color::FromHex("#FFFFFF");

// Reads the leading number and stops at the first other character, so "3x" gives 3. Text that does
// not start with a number, or holds one too large for int, gives 0, a value Affordable turns down
// both as type and as rarity.
int ParseInt(std::string_view s) {
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0;
}

}  // namespace

void TownForge::ReadConfig(const platform::Config& c) {
    c.Read("TypePrice", TypePrice);
    c.Read("CraftedPoitionValue", CraftedPoitionValue);
    c.Read("FullType", FullType);
    c.Read("FullRarity", FullRarity);
    c.Read("TypeSprite", TypeSprite);
    // The pair read here is the recipe Start shows before a button is pressed.
    c.Read("Type", Type);
    c.Read("Rarity", Rarity);
}

const ui::WidgetTable* TownForge::widgetTable() const {
    using M = TownForge;
    static const auto table = ui::WidgetTable::Of<M>({
        {"CraftAweliable", &M::CraftAweliable},
        {"Chosen", &M::Chosen, ui::kOptional},
        {"FrameImage", &M::FrameImage},
        {"TypeImage", &M::TypeImage},
        {"IngredientImage", &M::IngredientImage},
        {"RuneImage", &M::RuneImage},
        {"IngredientText", &M::IngredientText},
        {"RuneText", &M::RuneText},
        {"GoldText", &M::GoldText},
        {"RecipeTitle", &M::RecipeTitle, ui::kOptional},
        {"MakeButton", &M::MakeButton},
        {"NoClick", &M::NoClick},
        {"ResultPanel", &M::ResultPanel},
        {"ResultBack", &M::ResultBack},
        {"ResultFrame", &M::ResultFrame},
        {"ResultIcon", &M::ResultIcon},
        {"ResultName", &M::ResultName},
    });
    return &table;
}

void TownForge::Awake() {
    // CreateItem hands "WhatIsAvailable" and "Activate_TakeItem" to Invoke by name, so those
    // strings must match the ones registered here.
    RegisterOperation("CreateItem", [this] { CreateItem(); });
    RegisterOperation("WhatIsAvailable", [this] { WhatIsAvailable(); });
    RegisterOperation("GetCraftInfo", [this] { GetCraftInfo(); });
    RegisterOperation("Activate_TakeItem", [this] { Activate_TakeItem(); });
    RegisterOperation("CloseResult", [this] { CloseResult(); });
    // The recipe buttons: button i selects the pair configured for it.
    for (int i = 1; i <= kRecipes; ++i)
        RegisterOperation("ClickOnItem" + std::to_string(i), [this, i] {
            const auto k = static_cast<size_t>(i);
            // Checked at the press: a button without an entry in both lists does nothing. With
            // type 4 and rarity 2 configured, the text sent is "4+2".
            if (k < FullType.size() && k < FullRarity.size())
                ClickOnItem(std::to_string(FullType[k]) + "+" + std::to_string(FullRarity[k]));
        });
}

void TownForge::Start() { GetCraftInfo(); }

InventoryManager* TownForge::Inv() const { return scene().FindComponent<InventoryManager>(); }

// Ids 1 to 4 index HaveMaterials directly, while 11 to 15 are shifted down by 10, so id 13 reads
// HaveCrystals[3]. Other ids, or a scene with no inventory, count as nothing held.
int TownForge::Held(int id) const {
    const InventoryManager* inv = Inv();
    if (!inv || id <= 0) return 0;
    if (id >= 1 && id <= 4) return inv->HaveMaterials[static_cast<size_t>(id)];
    if (id >= 11 && id <= 15) return inv->HaveCrystals[static_cast<size_t>(id - 10)];
    return 0;
}

int TownForge::Coins() const { return core::SaveStore::Instance().GetInt("Coins"); }

int TownForge::PriceOf(int type) const {
    return type >= 0 && type < static_cast<int>(TypePrice.size()) ? TypePrice[static_cast<size_t>(type)] : 0;
}

// The 0 doubles as a refusal: Affordable and the make button both turn down a type that has no
// ingredient, so a new craftable type needs a case here.
int TownForge::IngredientOf(int type) {
    switch (type) {
        case 4: return 1;
        case 3: return 2;
        case 5: return 3;
        case 1: return 4;
        default: return 0;
    }
}

// The rarity range comes first because rarity 0 would bring every cost down to 0. Type 4 at rarity
// 3, with a price of 40, needs 150 of ingredient 1, 9 of rune 13 and 120 coins. GetCraftInfo uses
// the same factors, so the two must change together.
bool TownForge::Affordable(int type, int rarity) const {
    if (rarity < 1 || rarity > 5) return false;
    const int ingredient = IngredientOf(type);
    return ingredient != 0 && Held(ingredient) >= 50 * rarity && Held(10 + rarity) >= 3 * rarity &&
           Coins() >= rarity * PriceOf(type);
}

// Text without a '+' leaves the current selection alone; "4+3" sets Type 4 and Rarity 3 and
// redraws the costs.
void TownForge::ClickOnItem(const std::string& text) {
    const auto plus = text.find('+');
    if (plus == std::string::npos) return;
    Type = ParseInt(std::string_view(text).substr(0, plus));
    Rarity = ParseInt(std::string_view(text).substr(plus + 1));
    GetCraftInfo();
}

void TownForge::GetCraftInfo() {
    using core::GlobalMethods;
    const auto& items = Cat().itemsList;
    NeedGold = Rarity * PriceOf(Type);
    NeedIngridients = 50 * Rarity;
    NeedRunes = 3 * Rarity;
    // A type without an ingredient keeps the previous id instead of looking up item 0; runeId is
    // held back the same way for a rarity outside 1 to 5.
    if (IngredientOf(Type) != 0) tempType = IngredientOf(Type);
    if (Rarity >= 1 && Rarity <= 5) runeId = 10 + Rarity;
    // Raised to 0 first, since a negative rarity cast to size_t would become a huge index. Grades
    // past the end are caught by the size checks below.
    const auto grade = static_cast<size_t>(std::max(0, Rarity));
    if (FrameImage && grade < items.rarityFrame.size()) FrameImage->picture = items.rarityFrame[grade];
    if (IngredientImage) IngredientImage->picture = Cat().Item(tempType).icon;
    if (RuneImage) RuneImage->picture = Cat().Item(runeId).icon;
    if (TypeImage) {
        if (Type == 1) {
            // A spell book recipe shows the book itself: the last one of this grade.
            std::string icon;
            for (size_t k = 1; k < items.item.size(); ++k)
                if (items.item[k].Type == 1 && items.item[k].rarity == Rarity) icon = items.item[k].icon;
            TypeImage->picture = icon;
        } else {
            TypeImage->picture = Type >= 0 && Type < static_cast<int>(TypeSprite.size()) ? TypeSprite[static_cast<size_t>(Type)] : "";
        }
        // The name is empty for a type outside TypeSprite or a grade that has no book, and the
        // widget is then hidden.
        TypeImage->shown = !TypeImage->picture.empty();
    }
    if (RecipeTitle) {
        const char* kinds[] = {"", "spell book", "", "armor", "weapon", "ring"};
        const std::string grades = grade < items.RarityNames.size() ? items.RarityNames[grade] : "";
        RecipeTitle->text = grades + " " + (Type >= 0 && Type <= 5 ? kinds[Type] : "");
        if (grade < items.rarityColorText.size()) RecipeTitle->color = items.rarityColorText[grade];
    }
    const struct {
        Widget* text;
        int held, need;
    } lines[] = {{IngredientText, Held(tempType), NeedIngridients},
                 {RuneText, Held(runeId), NeedRunes},
                 {GoldText, Coins(), NeedGold}};
    bool all = true;
    for (const auto& l : lines) {
        // Counted before the null check, so a cost whose text widget is absent still holds the
        // make button back.
        all = all && l.held >= l.need;
        if (!l.text) continue;
        l.text->text = GlobalMethods::GetSuffixValue(static_cast<float>(l.held)) + " / " +
                       GlobalMethods::GetSuffixValue(static_cast<float>(l.need));
        l.text->color = l.held < l.need ? kShort : kEnough;
    }
    // A type without an ingredient is never made.
    if (MakeButton) MakeButton->interactable = all && IngredientOf(Type) != 0;
    // Matched by the pair rather than by the button pressed, so the configured starting recipe is
    // marked too.
    for (size_t k = 1; k < Chosen.size(); ++k)
        SetShown(Chosen[k], k < FullType.size() && k < FullRarity.size() && FullType[k] == Type && FullRarity[k] == Rarity);
}

void TownForge::WhatIsAvailable() {
    GetCraftInfo();
    for (int i = 1; i <= kRecipes; ++i) {
        const auto k = static_cast<size_t>(i);
        // A button with no entry becomes type 0, which is never affordable, so its marker stays
        // on.
        const int type = k < FullType.size() ? FullType[k] : 0;
        const int rarity = k < FullRarity.size() ? FullRarity[k] : 0;
        SetShown(CraftAweliable[k], !Affordable(type, rarity));
    }
}

void TownForge::CreateItem() {
    InventoryManager* inv = Inv();
    // The button is off while a cost is short; anything else that calls this is held to the
    // same rule, so the forge never spends what is not there.
    if (!inv || !Affordable(Type, Rarity)) return;
    const auto& items = Cat().itemsList;
    ItemsCanCraft.clear();
    // Candidates are gathered before anything is spent; a position in the catalogue serves as the
    // item's id.
    for (size_t k = 1; k < items.item.size(); ++k)
        if (items.item[k].Type == Type && items.item[k].rarity == Rarity) ItemsCanCraft.push_back(static_cast<int>(k));
    if (ItemsCanCraft.empty()) return;  // nothing of this kind exists: keep the costs

    // Nothing below can refuse the recipe, so quest progress and the tally of created items move
    // only for a real craft.
    core::GlobalMethods::GetProgressInQuest(7, 1);
    auto& store = core::SaveStore::Instance();
    store.SetInt("LogFullCreatedItems", store.GetInt("LogFullCreatedItems") + 1);
    core::GlobalMethods::LoseGold(NeedGold);
    // The costs come off the entries of each kind in turn until paid; an entry that runs out
    // is cleared (and dropped by the next save).
    auto pay = [&](int id, int amount) {
        // With 150 due and entries of 100 and 80, the first is emptied and cleared and the second
        // is left with 30. Clearing in place keeps the positions steady while the loop runs.
        for (size_t k = 0; k < inv->InventoryID.size() && amount > 0; ++k) {
            if (inv->InventoryID[k] != id) continue;
            const int take = std::min(amount, inv->InventoryValue[k]);
            inv->InventoryValue[k] -= take;
            amount -= take;
            if (inv->InventoryValue[k] <= 0) inv->InventoryID[k] = inv->InventoryValue[k] = 0;
        }
    };
    pay(tempType, NeedIngridients);
    pay(runeId, NeedRunes);

    const int made = ItemsCanCraft[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(ItemsCanCraft.size())))];
    lastMade = made;
    SetShown(NoClick, true);
    if (Type == 1) {
        // This type is made in batches: a batch joins the entry already held, and a new entry is
        // taken only when Find gives a negative position.
        const int at = inv->Find(made);
        if (at >= 0)
            inv->InventoryValue[static_cast<size_t>(at)] += CraftedPoitionValue;
        else
            inv->takeNewItem(made, CraftedPoitionValue);
    } else {
        inv->takeNewItem(made, 1);
    }
    const auto& data = Cat().Item(made);
    const auto grade = static_cast<size_t>(std::max(0, Rarity));
    if (grade < items.rarityColorText.size()) {
        if (ResultBack) ResultBack->outline = items.rarityColorText[grade];
        if (ResultName) ResultName->color = items.rarityColorText[grade];
    }
    if (ResultName) ResultName->text = data.itemName;
    if (ResultFrame && grade < items.rarityFrame.size()) ResultFrame->picture = items.rarityFrame[grade];
    if (ResultIcon) ResultIcon->picture = data.icon;
    // The edited lists are stored before they are loaded again, so that the load comes back with
    // the payment and the new item.
    inv->SaveInventory();
    inv->LoadInventory();
    platform::Log::Debug("Crafted " + std::to_string(made));
    // The costs and markers are redrawn while NoClick still blocks taps; the result panel follows
    // a second later, when the block is lifted.
    Invoke("WhatIsAvailable", 3.f);
    Invoke("Activate_TakeItem", 4.f);
}

// Takes down the block CreateItem put up. If this did not run after a craft, taps would stay
// blocked.
void TownForge::Activate_TakeItem() {
    SetShown(NoClick, false);
    SetShown(ResultPanel, true);
}

void TownForge::CloseResult() { SetShown(ResultPanel, false); }

}  // namespace town

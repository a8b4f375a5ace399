/*
 * Keeps the bag's cards, the equipment badges and the hero's stat texts in step with the item
 * lists. A change goes into the lists first, then SaveInventory writes them to the store, and
 * LoadInventory reads them back and rebuilds everything on screen. That order matters, because
 * loading before saving would read the store without the change. Cards and badges are thrown away
 * and made anew on each load, so pointers to them must not be kept across one.
 */
#include "town/InventoryManager.h"

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Audio.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/WindowHeights.h"
#include "town/itemInventory.h"

namespace town {

RPG_REGISTER_COMPONENT(InventoryManager)

namespace ui = platform::ui;

namespace {

const core::Catalogues& Cat() { return core::Catalogues::Get(); }

}  // namespace

void RefreshEnemyWindow(platform::Scene& s) {
    // The map offers it while a band's window can be up; its strength comparison follows the
    // hero's equipment and army.
    static const std::string kBinding = "OnMapManager.RefreshEnemyWindow";
    // Looking the operation up first makes this do nothing in a scene that has not registered it.
    if (s.FindOperation(kBinding)) s.CallOperation(kBinding);
}

namespace {

}  // namespace

void InventoryManager::ReadConfig(const platform::Config& c) {
    c.Read("EquipedValue", EquipedValue);
    c.Read("InventoryCard", InventoryCard);
    c.Read("TradeCard", TradeCard);
    c.Read("EquipBadge", EquipBadge);
    // The order of the names gives the indexes ShowItemInfo uses: 0 for text, 1 for stats, 2 for a
    // button.
    InfoHeight = ui::ReadWindowHeights(c, "InfoHeight", {"text", "stats", "button"});
}

const ui::WidgetTable* InventoryManager::widgetTable() const {
    using M = InventoryManager;
    static const auto table = ui::WidgetTable::Of<M>({
        {"InventoryList", &M::InventoryList},
        {"SellList", &M::SellList, ui::kOptional},
        {"ItemCount", &M::ItemCount, ui::kOptional},
        {"SlotHolder", &M::SlotHolder},
        {"StatText", &M::StatText},
        {"InfoWindow", &M::InfoWindow},
        {"InfoIcon", &M::InfoIcon},
        {"InfoFrame", &M::InfoFrame, ui::kOptional},
        {"InfoName", &M::InfoName},
        {"InfoKind", &M::InfoKind, ui::kOptional},
        {"InfoText", &M::InfoText},
        {"InfoStats", &M::InfoStats},
        {"InfoStat", &M::InfoStat},
        {"UseButton", &M::UseButton},
        {"TakeOffButton", &M::TakeOffButton},
    });
    return &table;
}

void InventoryManager::Awake() {
    RegisterOperation("LoadInventory", [this] { LoadInventory(); });
    RegisterOperation("SaveInventory", [this] { SaveInventory(); });
    RegisterOperation("putOnItem", [this] { putOnItem(); });
    RegisterOperation("putOffItem", [this] { putOffItem(); });
    RegisterOperation("ResizeEquipment", [this] { ResizeEquipment(); });
    RegisterOperation("CreateEquip", [this] { CreateEquip(); });
    RegisterOperation("getPlayerStats", [this] { getPlayerStats(); });
    RegisterOperation("find_mat", [this] { find_mat(); });
    RegisterOperation("find_crystal", [this] { find_crystal(); });
    RegisterOperation("CloseItemInfo", [this] { CloseItemInfo(); });
}

// Null when there is no engine, no scene or no manager in the scene, so callers have to check.
InventoryManager* InventoryManager::Current() {
    if (!platform::Engine::Exists()) return nullptr;
    platform::Scene* s = platform::Engine::Get().scene();
    return s ? s->FindComponent<InventoryManager>() : nullptr;
}

void InventoryManager::ClearCards() {
    for (auto* cards : {&inventoryCards, &tradeCards}) {
        // Destroyed objects last until the end of the frame, but the pointers are dropped right
        // away so nothing reaches a dying card.
        for (itemInventory* card : *cards) card->object().Destroy();
        cards->clear();
    }
    // The cards' widgets go with their objects at the end of the frame; until then they must
    // neither show nor take a cell of the grid.
    for (Widget* list : {InventoryList, SellList})
        if (list) {
            // Hides every child of the list, not just the cards tracked here.
            for (auto& w : list->children) w->shown = false;
            list->scroll = 0;
        }
}

void InventoryManager::LoadInventory() {
    ClearCards();
    Read(core::SaveStore::Instance(), Cat());
    platform::Scene& s = scene();
    for (size_t k = 0; k < InventoryID.size(); ++k) {
        // Makes one card in one list. An empty template name or an absent list is skipped, which
        // lets a scene without the optional SellList still load its bag.
        auto make = [&](const std::string& templ, Widget* list, std::vector<itemInventory*>& into) {
            if (templ.empty() || !list) return;
            platform::Object& o = s.Instantiate(templ, &object(), list);
            auto* card = o.GetComponent<itemInventory>();
            if (!card) return;
            card->id = InventoryID[k];
            card->value = InventoryValue[k];
            // The index refers to the lists as just read. It holds until the next load, which
            // replaces the cards along with the lists.
            card->indexOfInventory = static_cast<int>(k);
            card->UpdateItem();
            into.push_back(card);
        };
        make(InventoryCard, InventoryList, inventoryCards);
        make(TradeCard, SellList, tradeCards);
    }
    // Counts entries, not amounts: a single entry with a value of 20 reads "1 item".
    ui::SetText(ItemCount, InventoryID.empty() ? "The bag is empty"
                                               : std::to_string(InventoryID.size()) +
                                                     (InventoryID.size() == 1 ? " item" : " items"));
    CreateEquip();
    getPlayerStats();
    find_mat();
    find_crystal();
}

// Writes the lists out as texts, keeps a copy of them in the members and saves the store at once.
void InventoryManager::SaveInventory() {
    const Texts texts = Write();
    EquipedID = texts.equipedId;
    ID = texts.ids;
    values = texts.values;
    auto& store = core::SaveStore::Instance();
    WriteTo(store, EquipedValue);
    store.Save();
}

void InventoryManager::takeItem(int id, int value) {
    Add(id, value, Cat());
    SaveInventory();
    LoadInventory();
}

// Unlike takeItem, this neither saves nor redraws. The caller has to run SaveInventory before the
// next LoadInventory for the item to be kept.
void InventoryManager::takeNewItem(int id, int value) { Append(id, value); }

void InventoryManager::putOnItem() {
    const int slot = tempType;
    // When PutOn refuses, nothing is saved or redrawn and the item window stays open.
    if (!PutOn(tempId, slot, Cat())) return;
    SaveInventory();
    LoadInventory();
    CloseItemInfo();
    // Must follow LoadInventory, which replaces the badges through CreateEquip; a pulse started
    // earlier would play on a badge about to go.
    Confirm(slot);
    RefreshEnemyWindow(scene());
}

void InventoryManager::putOffItem() {
    const int slot = tempType;
    TakeOff(slot, Cat());
    ui::Show(UseButton, false);
    SaveInventory();
    LoadInventory();
    CloseItemInfo();
    // Looked up after the reload because the earlier cards were destroyed. The last card of the
    // bag gets the pulse, and an empty bag gets none.
    if (!inventoryCards.empty())
        if (Widget* w = inventoryCards.back()->object().widget()) w->Play("ConfirmPulse");
    platform::PlaySound("block");
    RefreshEnemyWindow(scene());
}

// Slots added by the resize hold 0, which CreateEquip reads as empty.
void InventoryManager::ResizeEquipment() { PlayersSlotId.resize(core::kEquipmentSlots, 0); }

// Rebuilds each slot's badge from PlayersSlotId. The old badge goes even when the slot is now
// empty, so taking an item off clears its picture.
void InventoryManager::CreateEquip() {
    for (size_t i = 0; i < badges.size(); ++i) {
        if (badges[i]) badges[i]->object().Destroy();
        badges[i] = nullptr;
        if (SlotHolder[i])
            for (auto& w : SlotHolder[i]->children)
                if (w->name == "Badge") w->shown = false;  // going at the end of the frame
        const int id = core::WornIn(PlayersSlotId, static_cast<int>(i));
        if (id == 0 || !SlotHolder[i] || EquipBadge.empty()) continue;
        platform::Object& o = scene().Instantiate(EquipBadge, &object(), SlotHolder[i]);
        o.local() = platform::Transform{0, 1, 1, 0, 1};
        if (auto* badge = o.GetComponent<ItemEquiped>()) {
            badge->id = id;
            // The id has to be set before Show, and the badge is recorded so that Confirm and the
            // next rebuild can find it.
            badge->Show();
            badges[i] = badge;
        }
    }
}

void InventoryManager::ShowStat(Widget* text, int value, const core::ItemsList& items) {
    ui::SetTextColor(text, core::ItemsList::StatText(value), items.StatColor(value));
}

// Totals come from the worn items alone, so this has to run again after PlayersSlotId changes;
// LoadInventory does that.
void InventoryManager::getPlayerStats() {
    Stat = core::EquipmentTotals(PlayersSlotId, Cat());
    for (size_t k = 0; k < StatText.size(); ++k) ShowStat(StatText[k], Stat[k], Cat().itemsList);
}

void InventoryManager::find_mat() {
    // Derived together with the rune counts from the same lists.
    Derive(Cat());
}

// Runs the same Derive as find_mat under a second operation name.
void InventoryManager::find_crystal() { Derive(Cat()); }

// Fills the window for one item. It does not set tempId or tempType, on which putOnItem and
// putOffItem act, so those must be set apart from this call.
void InventoryManager::ShowItemInfo(int id, bool fromBadge) {
    const auto& cat = Cat();
    const core::ItemData& item = cat.Item(id);
    ui::Show(InfoWindow, true);
    if (InfoWindow) InfoWindow->Play("ShowWindow");
    ui::Show(TakeOffButton, fromBadge);
    // At most one of the two buttons shows: take off for a worn item, use for a wearable one in
    // the bag, and neither for a material in the bag.
    ui::Show(UseButton, !fromBadge && core::IsWearableType(item.Type));
    const auto& rarityColors = cat.itemsList.rarityColorText;
    // A negative rarity would turn into a huge index once cast, so it is raised to 0.
    ui::SetTextColor(InfoName, item.itemName, ui::ColorAt(rarityColors, static_cast<size_t>(std::max(0, item.rarity))));
    ui::SetText(InfoKind, cat.itemsList.KindText(item));
    ui::SetPicture(InfoIcon, item.icon);
    if (InfoFrame && item.rarity >= 0 && static_cast<size_t>(item.rarity) < cat.itemsList.rarityFrame.size())
        ui::SetPicture(InfoFrame, cat.itemsList.rarityFrame[static_cast<size_t>(item.rarity)]);
    ui::SetText(InfoText, item.itemText);
    ui::Show(InfoText, !item.haveStats);
    ui::Show(InfoStats, item.haveStats);
    // Reads what the Show calls above have set, so it must come after them. A button outranks
    // stats: a ring with stats opened from the bag takes height 2, and a material without stats
    // takes 0.
    const bool button = (UseButton && UseButton->shown) || (TakeOffButton && TakeOffButton->shown);
    ui::FitWindowHeight(InfoWindow, InfoHeight, button ? 2 : item.haveStats ? 1 : 0);
    // The order must match the InfoStat widgets, since they are paired by index.
    const int stats[5] = {item.PDmg, item.PDef, item.MDmg, item.MDef, item.Hp};
    for (size_t k = 0; k < InfoStat.size(); ++k) ShowStat(InfoStat[k], stats[k], cat.itemsList);
}

void InventoryManager::CloseItemInfo() { ui::Show(InfoWindow, false); }

void InventoryManager::Confirm(int slot) {
    // A slot out of range or without a badge gets no pulse, but the sound still plays.
    if (slot >= 0 && static_cast<size_t>(slot) < badges.size() && badges[static_cast<size_t>(slot)])
        if (Widget* w = badges[static_cast<size_t>(slot)]->object().widget()) w->Play("ConfirmPulse");
    platform::PlaySound("block");
}

}  // namespace town

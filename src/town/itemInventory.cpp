/*
 * Draws item cards and the badges of equipped items from the catalogue, and turns a tap on either
 * into a request to the InventoryManager. Whoever fills a card sets its id and value and then runs
 * UpdateItem, which copies the item's type and flags onto the card. ItemInfo passes that copied
 * type on, so UpdateItem must have run for the current id before a tap. A badge keeps no such copy
 * and looks its type up when tapped.
 */
#include "town/itemInventory.h"

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/ItemIds.h"
#include "platform/Config.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "town/InventoryManager.h"

namespace town {

RPG_REGISTER_COMPONENT(itemInventory)
RPG_REGISTER_COMPONENT(ItemEquiped)

using core::GlobalMethods;
namespace ui = platform::ui;

namespace {

/// The frame picture of an item's rarity grade ("" when the catalogue has none for it).
std::string FrameOf(const core::ItemData& item) {
    const auto& frames = core::Catalogues::Get().itemsList.rarityFrame;
    // With three frames, grade 2 takes the last one; grades 3 and -1 both give the empty string.
    return item.rarity >= 0 && static_cast<size_t>(item.rarity) < frames.size() ? frames[static_cast<size_t>(item.rarity)]
                                                                                 : std::string();
}

}  // namespace

void itemInventory::ReadConfig(const platform::Config& c) {
    c.Read("ItemOnSale", ItemOnSale);
    c.Read("CustomPrice", CustomPrice);
    c.Read("GoldPrice", GoldPrice);
    c.Read("CrystalPrice", CrystalPrice);
}

const ui::WidgetTable* itemInventory::widgetTable() const {
    static const auto table = ui::WidgetTable::Of<itemInventory>({
        {"CardIcon", &itemInventory::CardIcon},
        {"CardFrame", &itemInventory::CardFrame, ui::kOptional},
        {"CardCount", &itemInventory::CardCount},
        {"CardPrice", &itemInventory::CardPrice, ui::kOptional},
    });
    return &table;
}

void itemInventory::Awake() {
    RegisterOperation("UpdateItem", [this] { UpdateItem(); });
    RegisterOperation("ItemInfo", [this] { ItemInfo(); });
}

void itemInventory::UpdateItem() {
    const auto& cat = core::Catalogues::Get();
    // An item that does not stack hides the count again below, so this has to come first.
    ui::Show(CardCount, !ItemOnSale);
    const core::ItemData& item = cat.Item(id);
    if (id != core::ItemIds::kNone) {
        ui::SetPicture(CardIcon, item.icon);
        Stackable = item.Stackable;
        haveStats = item.haveStats;
        type = item.Type;
    } else {
        value = 0;
    }
    ui::Show(CardIcon, id != core::ItemIds::kNone);
    if (CardFrame) ui::SetPicture(CardFrame, FrameOf(item));
    // A price set from outside survives a refresh only with CustomPrice; otherwise the catalogue
    // price replaces it.
    if (!CustomPrice) price = item.price;
    if (GoldPrice || CrystalPrice) ui::SetText(CardPrice, GlobalMethods::GetSuffixValue(static_cast<float>(price)));
    if (Stackable) {
        ui::SetText(CardCount, GlobalMethods::GetSuffixValue(static_cast<float>(value)));
    } else {
        // An item that does not stack counts as one piece: a value of 5 becomes 1.
        ui::Show(CardCount, false);
        value = 1;
    }
    // Only the training weapon keeps drawing the eye.
    if (Widget* card = object().widget()) {
        // The else branch matters when a card's id changes: without it the pulse would go on for
        // the next item.
        if (id == core::ItemIds::kTrainingWeapon)
            card->Play("HighlightPulse");
        else
            card->animPlaying = false;
    }
}

void itemInventory::ItemInfo() {
    InventoryManager* inv = InventoryManager::Current();
    if (!inv || id == core::ItemIds::kNone) return;
    inv->tempId = id;
    inv->tempType = type;
    // The flag picks the window's button: false for putting on, true, as in takeOff, for taking
    // off.
    inv->ShowItemInfo(id, false);
}

const ui::WidgetTable* ItemEquiped::widgetTable() const {
    static const auto table = ui::WidgetTable::Of<ItemEquiped>({
        {"BadgeIcon", &ItemEquiped::BadgeIcon},
        {"BadgeFrame", &ItemEquiped::BadgeFrame, ui::kOptional},
    });
    return &table;
}

void ItemEquiped::Awake() { RegisterOperation("takeOff", [this] { takeOff(); }); }

void ItemEquiped::Show() {
    const core::ItemData& item = core::Catalogues::Get().Item(id);
    ui::SetPicture(BadgeIcon, item.icon);
    if (BadgeFrame) ui::SetPicture(BadgeFrame, FrameOf(item));
}

void ItemEquiped::takeOff() {
    InventoryManager* inv = InventoryManager::Current();
    if (!inv || id == core::ItemIds::kNone) return;
    inv->tempId = id;
    inv->tempType = core::Catalogues::Get().Item(id).Type;
    inv->ShowItemInfo(id, true);
}

}  // namespace town

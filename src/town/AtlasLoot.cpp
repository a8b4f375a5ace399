/*
 * Shows a browsable catalogue of items, sorted into lists by type, with a panel for the details of
 * one item. On start it creates one entry object per listable catalogue item, then opens the list
 * the slider stands on. Each entry keeps a pointer back to the atlas and its item's index, and its
 * ShowStats operation hands that index to the atlas, which fills the panel. A list number means
 * the same thing throughout: it selects the header, the item list, the scroll area, the category
 * name and the slider position.
 */
#include "town/AtlasLoot.h"

#include <algorithm>

#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "platform/Config.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"
#include "town/InventoryManager.h"

namespace town {

RPG_REGISTER_COMPONENT(AtlasLootItem)
RPG_REGISTER_COMPONENT(AtlasLoot)

namespace ui = platform::ui;

namespace {

const core::Catalogues& Cat() { return core::Catalogues::Get(); }

}  // namespace

// ---------------------------------------------------------------- an entry

const ui::WidgetTable* AtlasLootItem::widgetTable() const {
    using M = AtlasLootItem;
    // Built on the first call and shared by all entries; it holds member pointers, not widgets, so
    // it depends on no single instance.
    static const auto table = ui::WidgetTable::Of<M>({
        {"EntryIcon", &M::EntryIcon},
        {"EntryFrame", &M::EntryFrame, ui::kOptional},
        {"EntryLabel", &M::EntryLabel},
    });
    return &table;
}

void AtlasLootItem::Awake() { RegisterOperation("ShowStats", [this] { ShowStats(); }); }

void AtlasLootItem::ShowStats() {
    // An entry with no atlas set ignores the press.
    if (atlasLoot) atlasLoot->ShowStats(id);
}

// ---------------------------------------------------------------- the atlas

void AtlasLoot::ReadConfig(const platform::Config& c) {
    c.ReadTemplate("Entry", Entry);
    NameColor = ui::ReadColors(c, "NameColor");
}

const ui::WidgetTable* AtlasLoot::widgetTable() const {
    using M = AtlasLoot;
    static const auto table = ui::WidgetTable::Of<M>({
        {"ListOfItems", &M::ListOfItems},
        {"ScrollRect", &M::ScrollRect},
        {"slider", &M::slider},
        {"Header", &M::Header},
        {"ItemPanel", &M::ItemPanel},
        {"ItemIcon", &M::ItemIcon},
        {"ItemFrame", &M::ItemFrame, ui::kOptional},
        {"ItemName", &M::ItemName},
        {"RarityText", &M::RarityText},
        {"PriceText", &M::PriceText},
        {"StatsBlock", &M::StatsBlock},
        {"ItemText", &M::ItemText},
        {"StatText", &M::StatText},
        {"CategoryName", &M::CategoryName, ui::kOptional},
    });
    return &table;
}

void AtlasLoot::Awake() {
    RegisterOperation("OpenList", [this] { OpenList(); });
    RegisterOperation("ShowStats", [this](float id) { ShowStats(static_cast<int>(id)); });
    // The category names under the selector move it there.
    for (int k = 0; k < kLists; ++k)
        RegisterOperation("SelectList" + std::to_string(k), [this, k] {
            // Writing the value directly runs no change handlers, unlike SetValue, so OpenList has
            // to be called here.
            if (slider) slider->value = static_cast<float>(k);
            OpenList();
        });
}

void AtlasLoot::Start() {
    Build();
    OpenList();
}

// Materials and ingredients share list 0. A type without a list gives -1, which makes Build leave
// the item out.
int AtlasLoot::ListOfType(int type) {
    switch (type) {
        case core::kMaterial: case core::kIngredient: return 0;
        case core::kWeapon: return 1;
        case core::kArmor: return 2;
        case core::kRing: return 3;
        case core::kMagic: return 4;
        default: return -1;
    }
}

const char* AtlasLoot::HeaderOf(int list) {
    static const char* const kHeaders[kLists] = {"Materials & ingridients", "Weapons", "Armor", "Rings", "Magic"};
    return list >= 0 && list < kLists ? kHeaders[list] : "";
}

// Materials are named without their rarity. Otherwise the type picks the suffix, so type 3 with a
// rarity named "Rare" gives "Rare armor"; a type outside 1 to 5 adds nothing, and a rarity outside
// the names leaves the name part empty.
std::string AtlasLoot::RarityLine(int rarity, int type) {
    if (type == core::kMaterial) return "Material";
    static const char* const kKinds[] = {"", " magic", " ingridient", " armor", " weapon", " ring"};
    const auto& names = Cat().itemsList.RarityNames;
    const std::string name = rarity >= 0 && static_cast<size_t>(rarity) < names.size() ? names[static_cast<size_t>(rarity)] : "";
    return name + (type > 0 && type <= 5 ? kKinds[type] : "");
}

// Meant to run once: it clears neither the lists nor `entries`, so a second call would add every
// item again.
void AtlasLoot::Build() {
    // The atlas starts with no item shown.
    ui::Show(ItemPanel, false);
    platform::Scene& s = scene();
    if (!s.HasTemplate(Entry)) return;
    const auto& items = Cat().itemsList.item;
    // Index 0 is skipped, so the first entry is for index 1.
    for (size_t k = 1; k < items.size(); ++k) {
        const core::ItemData& item = items[k];
        const int list = ListOfType(item.Type);
        // The list < 0 test must come before the indexing, as -1 cast to size_t would be far out
        // of range.
        if (item.rarity > kTopRarity || list < 0 || !ListOfItems[static_cast<size_t>(list)]) continue;
        platform::Object& o = s.Instantiate(Entry, &object(), ListOfItems[static_cast<size_t>(list)]);
        o.local() = platform::Transform{0, 0, 0, 0, 1};
        auto* entry = o.GetComponent<AtlasLootItem>();
        if (!entry) continue;
        entry->atlasLoot = this;
        // This is the position in the catalogue, while the label below shows the item's own Id.
        entry->id = static_cast<int>(k);
        ui::SetPicture(entry->EntryIcon, item.icon);
        const auto& frames = Cat().itemsList.rarityFrame;
        // A negative rarity counts as 0; one past the last frame leaves the template's picture.
        if (static_cast<size_t>(std::max(0, item.rarity)) < frames.size())
            ui::SetPicture(entry->EntryFrame, frames[static_cast<size_t>(std::max(0, item.rarity))]);
        ui::SetText(entry->EntryLabel, "ID = " + std::to_string(item.Id));
        entries.push_back(entry);
    }
}

void AtlasLoot::OpenList() {
    // Rounds to the nearest list: 1.6 becomes 2.1 and then 2, while 1.4 becomes 1.9 and then 1.
    // Without a slider, list 0 opens.
    const int value = slider ? static_cast<int>(slider->value + 0.5f) : 0;
    ui::SetText(Header, HeaderOf(value));
    for (int k = 0; k < kLists; ++k) {
        const auto i = static_cast<size_t>(k);
        ui::Show(ScrollRect[i], k == value);
        // Colour 1 marks the open list and colour 0 the others, so with fewer than two colours the
        // names keep their own.
        if (CategoryName[i] && NameColor.size() >= 2) CategoryName[i]->color = NameColor[k == value ? 1 : 0];
    }
}

void AtlasLoot::ShowStats(int id) {
    const auto& list = Cat().itemsList;
    const core::ItemData& item = Cat().Item(id);
    ui::Show(ItemPanel, true);
    if (ItemPanel) ItemPanel->Play("ShowWindow");
    ui::SetPicture(ItemIcon, item.icon);
    const size_t grade = static_cast<size_t>(std::max(0, item.rarity));
    if (grade < list.rarityFrame.size()) ui::SetPicture(ItemFrame, list.rarityFrame[grade]);
    ui::SetTextColor(ItemName, item.itemName, ui::ColorAt(list.rarityColorText, grade));
    ui::SetText(PriceText, core::GlobalMethods::GetSuffixValue(static_cast<float>(item.price)));
    ui::SetTextColor(RarityText, RarityLine(item.rarity, item.Type), ui::ColorAt(list.rarityColorText, grade));
    // Exactly one of the two is shown: the stats block or the descriptive text.
    ui::Show(StatsBlock, item.haveStats);
    ui::Show(ItemText, !item.haveStats);
    ui::SetText(ItemText, item.itemText);
    WriteStats(id);
}

void AtlasLoot::WriteStats(int id) {
    const core::ItemData& item = Cat().Item(id);
    // The order must match the order of the StatText widgets: the first shows PDmg, the fifth Hp.
    const int stats[5] = {item.PDmg, item.PDef, item.MDmg, item.MDef, item.Hp};
    for (size_t k = 0; k < StatText.size(); ++k) InventoryManager::ShowStat(StatText[k], stats[k], Cat().itemsList);
}

}  // namespace town

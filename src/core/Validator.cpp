#include "core/Validator.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <sstream>

#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneFile.h"
#include "platform/TiledMap.h"

namespace core {
namespace {

using nlohmann::json;
namespace Ids = ItemIds;

class Problems {
public:
    void Add(const std::string& file, const std::string& what) { list.push_back(file + ": " + what); }
    void Entry(const std::string& file, size_t index, const std::string& name,
               const std::string& what) {
        std::string where = "entry " + std::to_string(index);
        if (!name.empty()) where += " (" + name + ")";
        Add(file, where + ": " + what);
    }
    std::vector<std::string> list;
};

constexpr const char* kItems = Catalogues::kItemsFile;
constexpr const char* kClasses = Catalogues::kClassesFile;
constexpr const char* kQuests = Catalogues::kQuestsFile;
constexpr const char* kDialogs = Catalogues::kDialogsFile;
constexpr const char* kItemsList = Catalogues::kItemsListFile;

constexpr int kWearableTypes[] = {kMagic, kArmor, kWeapon, kRing};
const char* TypeWord(int type) {
    static const char* const kWords[] = {"material", "magic item", "ingredient",
                                         "armor",    "weapon",     "ring"};
    return type >= 0 && type <= 5 ? kWords[type] : "item";
}

/// The crystal shop's price of one piece, computed as the shop does.
int CrystalShopPrice(int price) {
    return static_cast<int>(std::trunc(static_cast<double>(price) / 10000.0 * 80.0));
}

bool InMerchantPool(const ItemData& d, int draw) {
    // Draws 2, 3 and 4 take wearables of rarity 4, 3 and 2; draw 5 every item of rarity 0.
    if (draw >= 2 && draw <= 4) return IsWearableType(d.Type) && d.rarity == 6 - draw;
    if (draw == 5) return d.rarity == 0;
    return false;
}

void CheckItems(const Catalogues& c, Problems& p) {
    const auto& items = c.itemsList.item;
    const int n = static_cast<int>(items.size());
    if (n <= Ids::kLastSpellBook) {
        p.Add(kItems, "the item catalogue must reach id " + std::to_string(Ids::kLastSpellBook) +
                          " but ends at id " + std::to_string(n - 1));
    }
    const auto at = [&](int id) -> const ItemData* {
        return id >= 0 && id < n ? &items[static_cast<size_t>(id)] : nullptr;
    };
    const auto entry = [&](int id, const std::string& what) {
        p.Entry(kItems, static_cast<size_t>(id), at(id) ? at(id)->itemName : "", what);
    };

    for (int id = 0; id < n; ++id) {
        const ItemData& d = items[static_cast<size_t>(id)];
        if (d.Id != id) entry(id, "Id is " + std::to_string(d.Id) + " but the entry is at this position");
        const bool anyBonus = d.Hp || d.MDef || d.PDef || d.MDmg || d.PDmg;
        if (id == 0) {
            if (anyBonus) entry(0, "entry 0 stands for \"no item\" and must give no bonus");
            continue;
        }
        if (d.itemName.empty()) entry(id, "itemName is empty");
        if (d.icon.empty()) entry(id, "icon is empty");
        if (d.price <= 0) entry(id, "price must be above 0");
        if (!d.haveStats) {
            if (d.itemText.empty()) entry(id, "a card without stats shows itemText, which is empty");
            if (anyBonus) entry(id, "haveStats is false, so its bonuses would count without being shown");
        }
        if (IsWearableType(d.Type) && d.Stackable)
            entry(id, "a wearable item must not be Stackable: putting one on clears its whole entry");
        if (IsWearableType(d.Type) && d.rarity >= 1 && d.rarity <= kMaxRarity &&
            CrystalShopPrice(d.price) < 1)
            entry(id, "price " + std::to_string(d.price) +
                          " makes it free in the crystal shop (at least 125 needed)");
        if (d.Type == kMagic && (id < Ids::kFirstSpellBook || id > Ids::kLastSpellBook))
            entry(id, "a magic item outside the spell books 130 to 134 would be worn without a spell");
    }

    for (int id = Ids::kFirstIngredient; id <= Ids::kLastIngredient; ++id)
        if (const ItemData* d = at(id)) {
            if (d->Type != kIngredient) entry(id, "ingredients 1 to 4 must have Type 2");
            if (!d->Stackable) entry(id, "ingredients 1 to 4 must be Stackable");
        }
    if (const ItemData* d = at(Ids::kTrainingWeapon)) {
        if (d->Type != kWeapon) entry(Ids::kTrainingWeapon, "the training weapon must have Type 4");
        if (d->rarity <= kMaxRarity)
            entry(Ids::kTrainingWeapon,
                  "the training weapon must have a rarity above 5, so that no forge, shop, chest "
                  "or trader draws it");
    }
    if (const ItemData* d = at(Ids::kGradeZeroCrystal)) {
        if (!d->Stackable || IsWearableType(d->Type))
            entry(Ids::kGradeZeroCrystal, "item 10 (a grade-0 crystal reward) must be a Stackable, unworn item");
    }
    for (int g = 1; g <= kMaxRarity; ++g)
        if (const ItemData* d = at(10 + g)) {
            if (!d->Stackable) entry(10 + g, "crystals 11 to 15 must be Stackable");
            if (IsWearableType(d->Type)) entry(10 + g, "crystals 11 to 15 must not be wearable");
            if (d->rarity != g)
                entry(10 + g, "the crystal of grade " + std::to_string(g) + " must have rarity " +
                                  std::to_string(g));
        }
    for (int id : {Ids::kRarestPrizeA, Ids::kRarestPrizeB})
        if (const ItemData* d = at(id))
            for (int draw = 2; draw <= 5; ++draw)
                if (InMerchantPool(*d, draw))
                    entry(id, "the merchant's rarest prize also falls into its prize pool " +
                                  std::to_string(draw));
    for (int id = Ids::kFirstRuleRing; id <= Ids::kLastRuleRing; ++id)
        if (const ItemData* d = at(id)) {
            if (d->Type != kRing) entry(id, "items 116 to 129 must be rings (Type 5)");
            if (d->haveStats || d->itemText.empty())
                entry(id, "a ring with a rule must show its itemText (haveStats false) explaining it");
        }
    for (int id = Ids::kFirstSpellBook; id <= Ids::kLastSpellBook; ++id)
        if (const ItemData* d = at(id)) {
            const int grade = id - Ids::kFirstSpellBook + 1;
            if (d->Type != kMagic) entry(id, "spell books 130 to 134 must have Type 1");
            if (d->rarity != grade)
                entry(id, "spell book " + std::to_string(id) + " must have rarity " +
                              std::to_string(grade) + " (one per grade, in order of mana cost)");
        }

    // Every forge recipe, shop place and chest grade draws one wearable of a type and grade.
    for (int type : kWearableTypes)
        for (int g = 1; g <= kMaxRarity; ++g) {
            const bool found = std::any_of(items.begin() + (n > 0 ? 1 : 0), items.end(),
                                           [&](const ItemData& d) { return d.Type == type && d.rarity == g; });
            if (!found)
                p.Add(kItems, std::string("no ") + TypeWord(type) + " of rarity " + std::to_string(g) +
                                  ": the forge, the shops and the chests draw from it");
        }
    const bool rarest5 = std::any_of(items.begin() + (n > 0 ? 1 : 0), items.end(), [](const ItemData& d) {
        return IsWearableType(d.Type) && d.rarity == kMaxRarity && d.Id != Ids::kRarestPrizeA &&
               d.Id != Ids::kRarestPrizeB;
    });
    if (!rarest5) p.Add(kItems, "the merchant's rarity-5 prize pool is empty");
    const bool plain = std::any_of(items.begin() + (n > 0 ? 1 : 0), items.end(),
                                   [](const ItemData& d) { return d.rarity == 0; });
    if (!plain) p.Add(kItems, "no item of rarity 0: the merchant's most common prize pool is empty");

    // Rarity presentation lists are indexed by the grade of every item shown.
    int maxRarity = kMaxRarity;
    for (const ItemData& d : items) maxRarity = std::max(maxRarity, d.rarity);
    const auto needGrades = [&](size_t size, const char* field) {
        if (size <= static_cast<size_t>(maxRarity))
            p.Add(kItemsList, std::string(field) + " has " + std::to_string(size) +
                                  " entries but items use rarity up to " + std::to_string(maxRarity));
    };
    needGrades(c.itemsList.RarityNames.size(), "RarityNames");
    needGrades(c.itemsList.rarityFrame.size(), "rarityFrame");
    needGrades(c.itemsList.rarityColorText.size(), "rarityColorText");
    if (c.itemsList.statsColor.size() < 4)
        p.Add(kItemsList, "statsColor needs 4 colours (negative, zero, positive, plain amount)");
}

void CheckClasses(const Catalogues& c, Problems& p) {
    const auto& classes = c.classData;
    const int n = static_cast<int>(classes.size());
    static const std::pair<int, const char*> kRequired[] = {
        {2, "a starter pawn"},  {3, "a starter pawn"},        {4, "a starter pawn"},
        {5, "counted by quest 9"}, {7, "counted by quest 11"}, {8, "the battle trainer's pawn"},
        {10, "counted by quest 12"}, {11, "counted by quest 13"}, {12, "counted by quest 14"}};
    for (const auto& [id, why] : kRequired)
        if (id >= n) p.Add(kClasses, "class " + std::to_string(id) + " is missing (" + why + ")");

    for (int id = 0; id < n; ++id) {
        const ClassData& k = classes[static_cast<size_t>(id)];
        const auto entry = [&](const std::string& what) {
            p.Entry(kClasses, static_cast<size_t>(id), k.PawnName, what);
        };
        if (k.Id != id) entry("Id is " + std::to_string(k.Id) + " but the entry is at this position");
        if (k.icon.empty() || k.Front.empty()) entry("icon and Front must name pictures");
        if (id == 0) continue;
        if (k.PawnName.empty()) entry("PawnName is empty");
        if (k.price <= 0) entry("price must be above 0");
        if (k.Weight < 0 || k.Weight > 2) entry("Weight must be 0, 1 or 2");
        if (k.Mass <= 0) entry("Mass must be above 0");
        if (k.Speed <= 0) entry("Speed (the drag) must be above 0, or a launched pawn never stops");
        if (k.PullSpeed <= 0) entry("PullSpeed must be above 0");
        if (k.Hp <= 0) entry("Hp must be above 0");
        if (k.Damage <= 0) entry("Damage must be above 0");
        const float chances[] = {k.Counter, k.Vampirism, k.Defense, k.Healing, k.DoubleDamage, k.MagicField};
        int specials = 0;
        for (float chance : chances) {
            if (chance != 0) ++specials;
            if (chance < 0 || chance > 100) entry("a special's chance must be 0 to 100");
        }
        if (specials > 1) entry("a class has at most one special");
    }
}

/// Bonus totals the player can reach by wearing one item per slot.
struct BonusRange {
    int best = 0;   ///< sum over slots of the largest positive bonus
    int worst = 0;  ///< sum over slots of the most negative bonus
};
BonusRange Range(const std::vector<ItemData>& items, const std::function<int(const ItemData&)>& bonus) {
    BonusRange r;
    for (int type : kWearableTypes) {
        int hi = 0, lo = 0;
        for (size_t id = 1; id < items.size(); ++id)
            if (items[id].Type == type) {
                hi = std::max(hi, bonus(items[id]));
                lo = std::min(lo, bonus(items[id]));
            }
        r.best += hi;
        r.worst += lo;
    }
    return r;
}

void CheckBalance(const Catalogues& c, Problems& p) {
    const auto& items = c.itemsList.item;
    const BonusRange pDef = Range(items, [](const ItemData& d) { return d.PDef; });
    const BonusRange mDef = Range(items, [](const ItemData& d) { return d.MDef; });
    const BonusRange pDmg = Range(items, [](const ItemData& d) { return d.PDmg; });
    const BonusRange mDmg = Range(items, [](const ItemData& d) { return d.MDmg; });
    const BonusRange hp = Range(items, [](const ItemData& d) { return d.Hp; });
    for (size_t id = 1; id < c.classData.size(); ++id) {
        const ClassData& k = c.classData[id];
        const int defence = k.PhysicalNormalDamage ? pDef.best : mDef.best;
        // An enemy's hit is its damage less the player's defence; at or below zero it would do
        // nothing or even heal the player's pawn.
        if (k.Damage - static_cast<float>(defence) <= 0)
            p.Entry(kClasses, id, k.PawnName,
                    "as an enemy its Damage " + std::to_string(static_cast<int>(k.Damage)) +
                        " does not get through the best wearable defence (" + std::to_string(defence) + ")");
        const int worstDmg = k.PhysicalNormalDamage ? pDmg.worst : mDmg.worst;
        if (k.Damage + static_cast<float>(worstDmg) <= 0)
            p.Entry(kClasses, id, k.PawnName, "the worst wearable damage bonuses leave it no damage");
        if (k.Hp + static_cast<float>(hp.worst) <= 0)
            p.Entry(kClasses, id, k.PawnName, "the worst wearable health bonuses leave it no hit points");
    }
}

void CheckQuests(const Catalogues& c, Problems& p) {
    const auto& quests = c.questData;
    const int n = static_cast<int>(quests.size());
    constexpr int kLastKind = 14;  // the highest kind any progress event reports
    if (n < kLastKind + 1)
        p.Add(kQuests, "quest kinds up to " + std::to_string(kLastKind) + " are reported, but the catalogue ends at " +
                           std::to_string(n - 1));
    if (n > kLastKind + 1)
        p.Add(kQuests, "entries above " + std::to_string(kLastKind) + " could be offered but no event advances them");
    for (int id = 0; id < n; ++id) {
        const QuestData& q = quests[static_cast<size_t>(id)];
        if (q.id != id)
            p.Entry(kQuests, static_cast<size_t>(id), "", "id is " + std::to_string(q.id) + " but the entry is at this position");
        if (id == 0 && (q.StartValue != 0 || !q.QuestText.empty()))
            p.Entry(kQuests, 0, "", "entry 0 stands for \"no quest\" and must stay empty");
        if (id >= 2) {
            if (q.StartValue <= 0) p.Entry(kQuests, static_cast<size_t>(id), "", "StartValue must be above 0");
            if (q.QuestText.empty()) p.Entry(kQuests, static_cast<size_t>(id), "", "QuestText is empty");
        }
    }
    // Quests that count the deaths of one class should name it.
    static const std::pair<int, int> kDeathQuests[] = {{9, 5}, {11, 7}, {12, 10}, {13, 11}, {14, 12}};
    for (const auto& [quest, cls] : kDeathQuests)
        if (quest < n && cls < static_cast<int>(c.classData.size())) {
            const std::string& name = c.classData[static_cast<size_t>(cls)].PawnName;
            if (quests[static_cast<size_t>(quest)].QuestText.find(name) == std::string::npos)
                p.Entry(kQuests, static_cast<size_t>(quest), "",
                        "QuestText should name the class it counts, \"" + name + "\"");
        }
}

void CheckDialogs(const Catalogues& c, Problems& p) {
    constexpr int kLastDialog = 30;
    const auto& dialogs = c.dialogData;
    if (static_cast<int>(dialogs.size()) <= kLastDialog)
        p.Add(kDialogs, "dialogs 0 to " + std::to_string(kLastDialog) + " are opened by the game, but the catalogue ends at " +
                            std::to_string(static_cast<int>(dialogs.size()) - 1));
    for (size_t num = 0; num < dialogs.size(); ++num) {
        const DialogData& d = dialogs[num];
        if (d.Phrase.empty()) p.Entry(kDialogs, num, "", "a dialog needs at least one phrase");
        if (d.Phrase.size() != d.SpeakerNum.size())
            p.Entry(kDialogs, num, "", "SpeakerNum and Phrase must have one element per phrase");
        for (size_t i = 0; i < d.SpeakerNum.size(); ++i)
            if (d.SpeakerNum[i] < 0 || d.SpeakerNum[i] > 5)
                p.Entry(kDialogs, num, "", "phrase " + std::to_string(i) + " has speaker " +
                                               std::to_string(d.SpeakerNum[i]) + " (0 to 5)");
        for (size_t i = 0; i < d.Phrase.size(); ++i)
            if (d.Phrase[i].empty()) p.Entry(kDialogs, num, "", "phrase " + std::to_string(i) + " is empty");
        if (num >= 25 && num <= 30 && d.Phrase.size() < 2)
            p.Entry(kDialogs, num, "", "a merchant's prize dialog shows the prize on its second phrase, so it needs two");
    }
}

// ---- scene data

/// Whole numbers of a field: a number, a list of numbers, or (Tiled has no list properties)
/// a text of numbers separated by commas, semicolons or spaces.
std::optional<std::vector<int>> Numbers(const json& v) {
    std::vector<int> out;
    if (v.is_number_integer()) return std::vector<int>{v.get<int>()};
    if (v.is_array()) {
        for (const json& e : v) {
            if (!e.is_number_integer()) return std::nullopt;
            out.push_back(e.get<int>());
        }
        return out;
    }
    if (v.is_string()) {
        std::string text = v.get<std::string>();
        // Map properties in brackets are JSON lists ("[2, 4]"), as the map loader reads them.
        if (!text.empty() && text.front() == '[') {
            const json list = json::parse(text, nullptr, false);
            return list.is_array() ? Numbers(list) : std::nullopt;
        }
        for (char& ch : text)
            if (ch == ',' || ch == ';') ch = ' ';
        std::istringstream in(text);
        int x = 0;
        while (in >> x) out.push_back(x);
        if (!in.eof()) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

/// An object's fields, with Tiled's custom properties merged in.
std::map<std::string, json> Fields(const json& obj) {
    std::map<std::string, json> fields;
    for (auto it = obj.begin(); it != obj.end(); ++it) fields[it.key()] = it.value();
    auto props = obj.find("properties");
    if (props != obj.end() && props->is_array())
        for (const json& prop : *props)
            if (prop.is_object() && prop.contains("name") && prop["name"].is_string() && prop.contains("value")) {
                const std::string name = prop["name"].get<std::string>();
                fields[name] = prop["value"];
                // "ChestOnMap.ChestRarity" sets key ChestRarity of the object's ChestOnMap.
                const size_t dot = name.find('.');
                if (dot != std::string::npos && dot + 1 < name.size()) fields[name.substr(dot + 1)] = prop["value"];
            }
    return fields;
}

void CheckObject(const Catalogues& c, const json& obj, const std::string& path, const std::string& file,
                 Problems& p) {
    const auto fields = Fields(obj);
    const int classes = static_cast<int>(c.classData.size());
    const auto where = [&](const std::string& field) { return (path.empty() ? "" : path + ".") + field; };
    const auto numbers = [&](const char* field) -> std::optional<std::vector<int>> {
        auto it = fields.find(field);
        if (it == fields.end()) return std::nullopt;
        auto list = Numbers(it->second);
        if (!list) p.Add(file, where(field) + " must hold whole numbers");
        return list;
    };

    // Lists of class ids whose element 0 is a placeholder that is never used.
    struct ClassList {
        const char* field;
        size_t minSize;
        bool allowEmpty;
        const char* why;
    };
    static const ClassList kClassLists[] = {
        {"AvailableEnemyClasses", 2, false, "bands draw from elements 1 on"},
        {"PawnsIdOnSale", 4, false, "the starter-pawn grant takes elements 1 to 3"},
        {"CaseNum", 4, true, "a band's slots 1 to 3"},
    };
    for (const ClassList& list : kClassLists)
        if (auto ids = numbers(list.field)) {
            if (ids->size() < list.minSize)
                p.Add(file, where(list.field) + " needs at least " + std::to_string(list.minSize) +
                                " elements (" + list.why + ")");
            for (size_t i = 1; i < ids->size(); ++i) {
                const int id = (*ids)[i];
                if ((id == 0 && list.allowEmpty)) continue;
                if (id <= 0 || id >= classes)
                    p.Add(file, where(list.field) + "[" + std::to_string(i) + "] = " + std::to_string(id) +
                                    " is not a pawn class id");
            }
        }

    const auto types = numbers("FullType");
    const auto rarities = numbers("FullRarity");
    if (types.has_value() != rarities.has_value()) {
        p.Add(file, where("FullType") + " and FullRarity must be configured together");
    } else if (types && rarities) {
        if (types->size() != rarities->size())
            p.Add(file, where("FullType") + " and FullRarity must have the same length");
        const auto& items = c.itemsList.item;
        for (size_t i = 1; i < std::min(types->size(), rarities->size()); ++i) {
            const int type = (*types)[i], rarity = (*rarities)[i];
            const bool wearable = IsWearableType(type) && rarity >= 1 && rarity <= kMaxRarity;
            const bool found = wearable && std::any_of(items.begin() + 1, items.end(), [&](const ItemData& d) {
                                   return d.Type == type && d.rarity == rarity;
                               });
            if (!found)
                p.Add(file, where("FullType") + " recipe " + std::to_string(i) + " (type " + std::to_string(type) +
                                ", rarity " + std::to_string(rarity) + ") has no item to make");
        }
    }
    if (auto prices = numbers("TypePrice"); prices && prices->size() < 6)
        p.Add(file, where("TypePrice") + " is indexed by item type and needs 6 elements");

    if (auto grade = numbers("ChestRarity")) {
        const auto guide = fields.find("GuideChest");
        const bool isGuide = guide != fields.end() && guide->second.is_boolean() && guide->second.get<bool>();
        if (!isGuide && (grade->size() != 1 || grade->front() < 1 || grade->front() > kMaxRarity))
            p.Add(file, where("ChestRarity") + " must be a grade from 1 to 5");
    }
    if (auto range = numbers("RangeLvl"))
        if (range->size() != 2 || (*range)[0] < 1 || (*range)[0] > (*range)[1])
            p.Add(file, where("RangeLvl") + " must be two levels, lowest first, both at least 1");
    if (auto slots = numbers("acceptedQuests"); slots && slots->size() != 6)
        p.Add(file, where("acceptedQuests") + " must have 6 elements (slot 0 and the five quests)");
}

void Walk(const Catalogues& c, const json& node, const std::string& path, const std::string& file,
          Problems& p) {
    if (node.is_object()) {
        CheckObject(c, node, path, file, p);
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == "properties") continue;
            if (it.value().is_structured())
                Walk(c, it.value(), path.empty() ? it.key() : path + "." + it.key(), file, p);
        }
    } else if (node.is_array()) {
        for (size_t i = 0; i < node.size(); ++i) {
            const json& child = node[i];
            if (!child.is_structured()) continue;
            std::string label = path + "[" + std::to_string(i) + "]";
            if (child.is_object() && child.contains("name") && child["name"].is_string() &&
                !child["name"].get<std::string>().empty())
                label = path + "[" + child["name"].get<std::string>() + "]";
            Walk(c, child, label, file, p);
        }
    }
}

// ---- maps

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

/// Bands and chests are walked up to, so each must stand on a walkable cell of the map.
void CheckMapGround(const platform::TiledMap& map, const std::string& file, Problems& p) {
    for (const platform::TiledLayer& layer : map.layers())
        for (const platform::TiledObject& o : layer.objects) {
            const char* what = o.type == "map_band" ? "a band" : o.type == "map_chest" ? "a chest" : nullptr;
            if (!what) continue;
            const platform::Cell c = map.CellOf(o.position);
            if (map.InBounds(c.col, c.row) && !map.Solid(c.col, c.row)) continue;
            p.Add(file, "layer " + Quoted(layer.name) + ": object " + Quoted(o.name) + " (id " + std::to_string(o.id) +
                            "): " + what + " must stand on walkable ground, but cell (" + std::to_string(c.col) + ", " +
                            std::to_string(c.row) + ") is " + (map.InBounds(c.col, c.row) ? "solid" : "off the map"));
        }
}

/// Text values "World/Fog/..." of a scene whose object "World" loads a map: the first part after
/// the loader's name must be a layer of that map (or its colliders), or the component looking
/// for it waits for ever.
/// The maps of a data folder, each read once however many checks look at it.
class MapFiles {
public:
    MapFiles(std::string dataDir, const Catalogues& catalogues) : dataDir_(std::move(dataDir)), catalogues_(catalogues) {}
    /// A file's text; throws when it cannot be read.
    const std::string& Text(const std::string& relative) {
        auto it = texts_.find(relative);
        if (it != texts_.end()) return it->second;
        const std::string path = (std::filesystem::path(dataDir_) / relative).string();
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error(path + ": cannot be opened");
        std::ostringstream text;
        text << in.rdbuf();
        return texts_.emplace(relative, text.str()).first->second;
    }
    /// A map file as the document its configured values are looked for in: its tile layers'
    /// cells (most of the file, and no configured value among them) are left out.
    json Document(const std::string& relative) {
        return json::parse(Text(relative), [](int depth, json::parse_event_t event, json& parsed) {
            return !(depth == 3 && event == json::parse_event_t::key && parsed == "data");
        });
    }
    /// The map of a data-relative file as the map scene loads it, pictures and all: the scene is
    /// handed the same map later (see TiledMap::Shared). Throws the loader's refusal. When the
    /// file is read here, the values configured in it are looked through on the way (Values).
    const platform::TiledMap& Map(const std::string& relative, float unitsPerPixel = 1.f) {
        const auto key = std::make_pair(relative, unitsPerPixel);
        auto it = maps_.find(key);
        if (it != maps_.end()) return *it->second;
        const std::string path = (std::filesystem::path(dataDir_) / relative).string();
        auto map = platform::TiledMap::Shared(path, unitsPerPixel, [&](const json& doc) {
            values_[relative] = Validator::CheckSceneData(catalogues_, doc, relative);
        });
        return *maps_.emplace(key, std::move(map)).first->second;
    }
    /// The problems of the values configured in a map file; the file is read for them when
    /// Map() did not read it.
    std::vector<std::string> Values(const std::string& relative) {
        if (auto it = values_.find(relative); it != values_.end()) return it->second;
        return Validator::CheckSceneData(catalogues_, Document(relative), relative);
    }

private:
    std::string dataDir_;
    const Catalogues& catalogues_;
    std::map<std::string, std::string> texts_;
    std::map<std::pair<std::string, float>, std::shared_ptr<const platform::TiledMap>> maps_;
    std::map<std::string, std::vector<std::string>> values_;
};

void CheckMapPaths(MapFiles& maps, const json& scene, const std::string& file, Problems& p) {
    struct Loader {
        std::string object, file;
        float unitsPerPixel = 1;
    };
    std::vector<Loader> loaders;
    const std::function<void(const json&)> findLoaders = [&](const json& node) {
        if (node.is_object()) {
            auto comps = node.find("components");
            if (comps != node.end() && comps->is_array() && node.contains("name") && node["name"].is_string())
                for (const json& c : *comps)
                    if (c.is_object() && c.value("type", "") == "TiledMapLoader" && c.contains("file") &&
                        c["file"].is_string()) {
                        // The scene's own scale, so that the map read here is the one the scene gets.
                        const auto k = c.find("unitsPerPixel");
                        loaders.push_back({node["name"].get<std::string>(), c["file"].get<std::string>(),
                                           k != c.end() && k->is_number() ? k->get<float>() : 1.f});
                    }
        }
        if (node.is_structured())
            for (const json& child : node) findLoaders(child);
    };
    findLoaders(scene);
    for (const auto& loader : loaders) {
        // Named copies, not structured bindings: a lambda below uses them, which clang 14 refuses.
        const auto& root = loader.object;
        const auto& mapFile = loader.file;
        const platform::TiledMap* map = nullptr;
        try {
            map = &maps.Map(mapFile, loader.unitsPerPixel);
        } catch (const std::exception& e) {
            p.Add(file, "object " + Quoted(root) + " loads " + mapFile + ", which is refused: " + e.what());
            continue;
        }
        const std::string prefix = root + "/";
        const std::function<void(const json&, const std::string&)> walk = [&](const json& node, const std::string& key) {
            if (node.is_structured()) {
                for (auto it = node.begin(); it != node.end(); ++it)
                    walk(it.value(), node.is_object() ? it.key() : key);
                return;
            }
            if (!node.is_string() || node.get<std::string>().rfind(prefix, 0) != 0) return;
            const std::string rest = node.get<std::string>().substr(prefix.size());
            const std::string first = rest.substr(0, rest.find('/'));
            if (first == "Colliders") return;
            const bool found = std::any_of(map->layers().begin(), map->layers().end(), [&](const platform::TiledLayer& l) {
                return l.name == first || l.name.rfind(first + "/", 0) == 0;
            });
            if (!found)
                p.Add(file, Quoted(key) + " = " + Quoted(node.get<std::string>()) + ": the map " + mapFile +
                                " has no layer " + Quoted(first));
        };
        walk(scene, "");
    }
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir, const std::string& extension) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == extension) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<std::string> Validator::CheckCatalogues(const Catalogues& catalogues) {
    Problems p;
    if (catalogues.classData.empty() || catalogues.itemsList.item.empty() || catalogues.questData.empty()) {
        p.Add("catalogues", "the class, item and quest catalogues need at least entry 0");
        return p.list;
    }
    CheckItems(catalogues, p);
    CheckClasses(catalogues, p);
    CheckBalance(catalogues, p);
    CheckQuests(catalogues, p);
    CheckDialogs(catalogues, p);
    return p.list;
}

std::vector<std::string> Validator::CheckSceneData(const Catalogues& catalogues, const json& document,
                                                   const std::string& file) {
    Problems p;
    if (catalogues.classData.empty() || catalogues.itemsList.item.empty()) return p.list;
    Walk(catalogues, document, "", file, p);
    return p.list;
}

std::vector<std::string> Validator::CheckSceneOpens(const std::string& dataDir, const std::string& file) {
    std::vector<std::string> problems;
    json description;
    try {
        description = platform::scenefile::Load(dataDir, file);
    } catch (const std::exception& e) {
        return {e.what()};
    }
    // Components wake as in the game: on an engine whose data folder is this one, with the
    // catalogues loaded. Every fault of the data comes back as a problem.
    std::unique_ptr<platform::Engine> own;
    if (!platform::Engine::Exists()) own = std::make_unique<platform::Engine>();
    platform::Engine& engine = platform::Engine::Get();
    const std::string oldDataDir = engine.dataDir;
    engine.dataDir = dataDir;
    try {
        if (!Catalogues::IsLoaded()) Catalogues::Load(dataDir);
    } catch (const std::exception&) {
        // Reported by the catalogue checks.
    }
    std::string name = std::filesystem::path(file).stem().string();
    {
        platform::Scene scene(name);
        scene.SetChecks(platform::Checks::Collect);
        try {
            scene.Build(description);
            scene.Begin();
            scene.CheckBindings(true);
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
        for (const auto& p : scene.problems()) problems.push_back(p);
        try {
            scene.Unload();
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
    }
    engine.dataDir = oldDataDir;
    return problems;
}

namespace {

/// The checks of each scene and map file of a data folder. With `openScenes` a scene's data are
/// checked as its file holds them and the scene is opened as well; without, each scene is read
/// with its includes, as the game reads it, and nothing is opened.
std::vector<std::string> CheckFiles(const std::string& dataDir, const Catalogues& catalogues, bool openScenes) {
    const std::filesystem::path root(dataDir);
    std::vector<std::string> problems;
    MapFiles maps(dataDir, catalogues);
    std::vector<std::filesystem::path> files = FilesIn(root / "scenes", ".json");
    for (const auto& map : FilesIn(root / "maps", ".tmj")) files.push_back(map);
    for (const auto& path : files) {
        const std::string label = path.lexically_relative(root).string();
        const bool isScene = path.extension() == ".json";
        if (!isScene) {
            // A map, read as the map scene reads it, with its values looked through on the way.
            const platform::TiledMap* map = nullptr;
            std::string refused;
            try {
                map = &maps.Map(label);
            } catch (const std::exception& e) {
                refused = e.what();
            }
            try {
                for (auto& line : maps.Values(label)) problems.push_back(std::move(line));
            } catch (const std::exception&) {
                // Not even JSON: the map's refusal says so.
            }
            Problems more;
            if (map)
                CheckMapGround(*map, label, more);
            else
                more.list.push_back(refused);
            for (auto& line : more.list) problems.push_back(std::move(line));
            continue;
        }
        json doc;
        if (!openScenes) {
            // As the game reads it: with its includes, whose faults name the included file.
            try {
                doc = platform::scenefile::Load(dataDir, label);
            } catch (const std::exception& e) {
                problems.push_back(e.what());
                continue;
            }
        } else {
            try {
                doc = json::parse(maps.Text(label));
            } catch (const json::parse_error& e) {
                problems.push_back(label + ": not valid JSON: " + e.what());
                continue;
            } catch (const std::exception& e) {
                problems.push_back(e.what());
                continue;
            }
        }
        for (auto& line : Validator::CheckSceneData(catalogues, doc, label)) problems.push_back(std::move(line));
        Problems more;
        if (openScenes) {
            for (auto& line : Validator::CheckSceneOpens(dataDir, label)) problems.push_back(std::move(line));
            try {
                CheckMapPaths(maps, platform::scenefile::Load(dataDir, label), label, more);
            } catch (const std::exception&) {
                // A scene that does not read is reported by CheckSceneOpens.
            }
        } else {
            CheckMapPaths(maps, doc, label, more);
        }
        for (auto& line : more.list) problems.push_back(std::move(line));
    }
    return problems;
}

}  // namespace

std::vector<std::string> Validator::CheckDataDir(const std::string& dataDir) {
    Catalogues catalogues;
    try {
        catalogues = Catalogues::ReadFrom((std::filesystem::path(dataDir) / "catalogues").string());
    } catch (const std::exception& e) {
        return {e.what()};
    }
    std::vector<std::string> problems = CheckCatalogues(catalogues);
    for (auto& line : CheckFiles(dataDir, catalogues, true)) problems.push_back(std::move(line));
    return problems;
}

std::vector<std::string> Validator::CheckAtStart(const std::string& dataDir, const Catalogues& catalogues) {
    std::vector<std::string> problems = CheckCatalogues(catalogues);
    for (auto& line : CheckFiles(dataDir, catalogues, false)) problems.push_back(std::move(line));
    return problems;
}

}  // namespace core

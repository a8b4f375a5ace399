#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/ItemIds.h"
#include "platform/Color.h"

namespace core {

/// Item kinds (`ItemData::Type`). A wearable item is worn in the equipment slot whose number
/// equals its type.
enum ItemType : int {
    kMaterial = 0,
    kMagic = 1,
    kIngredient = 2,
    kArmor = 3,
    kWeapon = 4,
    kRing = 5,
};

/// True for the kinds the hero can wear: magic, armor, weapon and ring.
constexpr bool IsWearableType(int type) {
    return type == kMagic || type == kArmor || type == kWeapon || type == kRing;
}

/// Number of equipment slots (`PlayersSlotId`); slots 0, 2 and 6 stay empty.
constexpr int kEquipmentSlots = 7;
/// The highest rarity grade of equipment, crystals and chests; grades above it are never listed
/// in the atlas nor drawn by the forge, the shops or the chests.
constexpr int kMaxRarity = 5;


/// One pawn class. Field names follow the catalogue file; pictures are art names that the
/// renderer resolves (a generated picture, or a PNG of that name in the art folder).
struct ClassData {
    std::string icon;        ///< token picture on the board, battle cards and the minimap
    int price = 0;           ///< coins for one pawn in the barracks
    int Id = 0;              ///< equals the entry's position
    std::string PawnName;
    int Weight = 0;          ///< 0 "Light", 1 "Medium", 2 "Heavy" (a label only)
    bool PhysicalNormalDamage = true;  ///< false: magic damage (uses the magic bonuses)
    std::string Front;       ///< front view for army pictures
    std::string Side;        ///< side view (not used by the rules)
    float Mass = 0;          ///< body mass on the board
    float Speed = 0;         ///< linear drag of the body (higher stops sooner)
    float PullSpeed = 0;     ///< launch speed, board units per second
    float Hp = 0;            ///< hit points of one pawn
    float Damage = 0;        ///< damage of one pawn
    float Counter = 0;       ///< specials: chances in percent; at most one is non-zero
    float Vampirism = 0;
    float Defense = 0;
    float Healing = 0;
    float DoubleDamage = 0;
    float MagicField = 0;
    float ToxicGas = 0;      ///< copied into the pawn's statistics; no battle rule reads it

    /// The special to name for this class: the last non-zero of Counter (1), Vampirism (2),
    /// Defense (3), Healing (4), DoubleDamage (5), MagicField (6); 0 when it has none.
    int SpecialNumber() const;
    /// The chance of SpecialNumber() in percent (0 when none).
    float SpecialValue() const;
};

/// One item.
struct ItemData {
    std::string icon;
    bool Stackable = false;  ///< inventory entries of it merge and hold any count
    bool haveStats = false;  ///< the card shows the five bonuses; otherwise `itemText`
    int Type = 0;            ///< ItemType
    int Id = 0;              ///< equals the entry's position
    int rarity = 0;          ///< grade 0..5; above 5 the item is left out of the atlas
    std::string itemName;
    int price = 0;           ///< base price in coins
    int statsOrText = 0;     ///< not used by the rules
    std::string itemText;
    int Hp = 0;              ///< equipment bonuses (signed), per pawn
    int MDef = 0;
    int PDef = 0;
    int MDmg = 0;
    int PDmg = 0;
};

/// One quest kind.
struct QuestData {
    int id = 0;          ///< equals the entry's position; progress events name quests by it
    int StartValue = 0;  ///< target per hero level
    std::string QuestText;
};

/// One dialog: parallel lists, one element per phrase.
struct DialogData {
    std::vector<int> SpeakerNum;  ///< 0 Guide, 1 You, 2 Beginners, 3 Battle trainer,
                                  ///< 4 Leprechaun, 5 Treasure hunter
    std::vector<std::string> Phrase;
};

/// The item catalogue and its shared presentation values, indexed by rarity grade.
struct ItemsList {
    std::vector<ItemData> item;                         ///< position = item id
    std::vector<std::string> rarityFrame;               ///< card frame picture per grade
    std::vector<platform::Color> rarityColorText;   ///< text colour per grade
    /// [0] negative bonus, [1] zero, [2] positive bonus, [3] plain amounts (prices one can pay)
    std::vector<platform::Color> statsColor;
    std::vector<std::string> RarityNames;               ///< display name per grade

    /// The colour a bonus value is shown in: [0] below zero, [1] zero, [2] above zero.
    const platform::Color& StatColor(int value) const;
    /// A bonus as shown on cards: "-3", "0" or "+7".
    static std::string StatText(int value);
    /// "Rare armor", "Common ingridient"; "Material" for materials.
    std::string KindText(const ItemData& data) const;
};

/// The four catalogues. Positions are ids; entry 0 of classes, items and quests stands for
/// "none". Read-only once loaded.
class Catalogues {
public:
    std::vector<ClassData> classData;
    ItemsList itemsList;
    std::vector<QuestData> questData;
    std::vector<DialogData> dialogData;

    /// File names inside the catalogue folder.
    static constexpr const char* kClassesFile = "classes.json";
    static constexpr const char* kItemsFile = "items.json";
    static constexpr const char* kQuestsFile = "quests.json";
    static constexpr const char* kDialogsFile = "dialogs.json";
    static constexpr const char* kItemsListFile = "items_list.json";

    /// Reads the five files of `catalogueDir` (usually `<dataDir>/catalogues`). Throws
    /// std::runtime_error naming the file, the entry and the field of the first fault.
    static Catalogues ReadFrom(const std::string& catalogueDir);
    /// Builds the catalogues from already parsed documents (one per file); errors name the
    /// file each document stands for.
    static Catalogues FromJson(const nlohmann::json& classes, const nlohmann::json& items,
                               const nlohmann::json& quests, const nlohmann::json& dialogs,
                               const nlohmann::json& itemsList);

    /// Loads the process-wide instance from `<dataDir>/catalogues/` once and returns it. Later
    /// calls with the same folder return the loaded instance; another folder is a programming
    /// error (std::logic_error). Throws std::runtime_error on a malformed catalogue.
    static const Catalogues& Load(const std::string& dataDir);
    /// The process-wide instance; loads it from the default data folder on first use.
    static const Catalogues& Get();
    static bool IsLoaded();

    /// Entries by id. An id outside the catalogue reads as entry 0 ("none"), so a stray id
    /// from an old or damaged save shows as an empty slot instead of reading past the end.
    const ClassData& Class(int id) const;
    const ItemData& Item(int id) const;
    const QuestData& Quest(int id) const;
    /// Dialog by number; an empty dialog when the number is not in the catalogue.
    const DialogData& Dialog(int num) const;

    bool HasClass(int id) const { return id > 0 && id < static_cast<int>(classData.size()); }
    bool HasItem(int id) const {
        return id > 0 && id < static_cast<int>(itemsList.item.size());
    }
};

}  // namespace core

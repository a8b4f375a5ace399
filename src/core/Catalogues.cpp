/*
 * Turns five JSON catalogue files into plain structs and hands out their entries by id. Build
 * passes each parsed document to its own reader, which walks the entries with an EntryReader that
 * demands exact fields and types; the first fault ends the whole read with an exception. Ids are
 * checked against positions while reading, which lets the lookups at the end index the vectors
 * directly. One process-wide copy sits behind Instance(). Load fills it once, and Get falls back
 * to the default folder, so a program that wants another folder must call Load before anything
 * calls Get.
 */
#include "core/Catalogues.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace core {
namespace {

using nlohmann::json;

// Faults in a file's content all leave through this exception. It does not return, so the code
// after a check may rely on the checked value without an else branch.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

/// Reads the fields of one catalogue entry strictly: every field must be present with its
/// type, and a field the game does not know (a typo, usually) is an error too.
class EntryReader {
public:
    // Keeps a reference to the entry, not a copy, so the parsed document must outlive the reader.
    // The object test comes first because the lookups by name need an object.
    EntryReader(const json& entry, std::string where) : entry_(entry), where_(std::move(where)) {
        if (!entry_.is_object()) Fail(where_, "expected an object");
    }

    [[noreturn]] void FailField(const std::string& field, const std::string& what) const {
        Fail(where_ + ", field \"" + field + "\"", what);
    }

    int Int(const char* name) {
        const json& v = Field(name);
        if (!v.is_number_integer()) FailField(name, "expected a whole number");
        // Read as 64 bits first, so that 3000000000 fails the range test instead of being squeezed
        // into an int. A number written as 3.0 has already failed above, since the JSON library
        // holds it as floating point.
        const auto wide = v.get<long long>();
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            FailField(name, "number out of range");
        return static_cast<int>(wide);
    }
    float Float(const char* name) {
        const json& v = Field(name);
        if (!v.is_number()) FailField(name, "expected a number");
        // Tested as a double, in which 1e39 is still finite; a float ends at about 3.4e38, so the
        // test has to come before the narrowing.
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            FailField(name, "number out of range");
        return static_cast<float>(d);
    }
    bool Bool(const char* name) {
        const json& v = Field(name);
        if (!v.is_boolean()) FailField(name, "expected true or false");
        return v.get<bool>();
    }
    std::string Text(const char* name) {
        const json& v = Field(name);
        if (!v.is_string()) FailField(name, "expected a text");
        return v.get<std::string>();
    }
    const json& List(const char* name) {
        const json& v = Field(name);
        if (!v.is_array()) FailField(name, "expected a list");
        return v;
    }
    // An empty list is accepted and gives an empty vector. Element numbers in the messages count
    // from 0.
    std::vector<int> IntList(const char* name) {
        std::vector<int> out;
        const json& list = List(name);
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_number_integer())
                FailField(name, "element " + std::to_string(i) + ": expected a whole number");
            const auto wide = list[i].get<long long>();
            if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
                FailField(name, "element " + std::to_string(i) + ": number out of range");
            out.push_back(static_cast<int>(wide));
        }
        return out;
    }
    std::vector<std::string> TextList(const char* name) {
        std::vector<std::string> out;
        const json& list = List(name);
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_string())
                FailField(name, "element " + std::to_string(i) + ": expected a text");
            out.push_back(list[i].get<std::string>());
        }
        return out;
    }
    std::vector<platform::ui::Color> ColorList(const char* name);

    /// Rejects fields that were never read.
    void Finish() const {
        // Compares the entry's keys with the names noted by Field, so it must run after the last
        // read. Called earlier, it would refuse a valid field that is still to be read.
        for (auto it = entry_.begin(); it != entry_.end(); ++it)
            if (!read_.count(it.key())) FailField(it.key(), "unknown field");
    }

private:
    // All typed readers above come through here, directly or by way of List, and that is what lets
    // Finish tell known names from unknown ones. The result points into the document; nothing is
    // copied.
    const json& Field(const char* name) {
        auto it = entry_.find(name);
        if (it == entry_.end()) FailField(name, "missing");
        read_.insert(name);
        return *it;
    }

    const json& entry_;
    std::string where_;
    std::set<std::string> read_;
};

// Gives 0 to 15, or -1 for a character that is no hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// "#RRGGBB" or "#RRGGBBAA"; false for anything else.
bool ParseColor(const std::string& text, platform::ui::Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    uint8_t parts[4] = {0, 0, 0, 255};
    // Seven characters give three rounds (p = 0 to 2) and nine give four, so alpha keeps its
    // preset 255 when the text has none. "#FF8000" becomes 255, 128, 0, 255.
    for (size_t p = 0; p * 2 + 1 < text.size(); ++p) {
        const int hi = HexDigit(text[1 + 2 * p]);
        const int lo = HexDigit(text[2 + 2 * p]);
        if (hi < 0 || lo < 0) return false;
        parts[p] = static_cast<uint8_t>(hi * 16 + lo);
    }
    // Written once all digits have passed, so a failed call leaves the caller's colour as it was.
    out = platform::ui::Color{parts[0], parts[1], parts[2], parts[3]};
    return true;
}

// Defined outside the class because it needs ParseColor, which is declared after the class.
std::vector<platform::ui::Color> EntryReader::ColorList(const char* name) {
    std::vector<platform::ui::Color> out;
    const json& list = List(name);
    for (size_t i = 0; i < list.size(); ++i) {
        platform::ui::Color c;
        if (!list[i].is_string() || !ParseColor(list[i].get<std::string>(), c))
            FailField(name, "element " + std::to_string(i) + ": expected a colour \"#RRGGBB\"");
        out.push_back(c);
    }
    return out;
}

const json& TopList(const json& doc, const std::string& file) {
    if (!doc.is_array()) Fail(file, "expected a list of entries");
    return doc;
}

std::string EntryWhere(const std::string& file, size_t index) {
    return file + ": entry " + std::to_string(index);
}

// Lookups use the id as an index, so a moved, missing or doubled entry has to fail here. With
// entry 4 deleted, the entry with id 5 arrives at position 4 and is refused.
void CheckPosition(EntryReader& r, const char* field, int value, size_t index) {
    if (value != static_cast<int>(index))
        r.FailField(field, "is " + std::to_string(value) + " but the entry is at position " +
                               std::to_string(index));
}

// No field is optional: a new member needs a read here, before Finish, and a value in each entry
// of the file. The order of the reads decides which of several faults in one entry is reported.
std::vector<ClassData> ReadClasses(const json& doc, const std::string& file) {
    std::vector<ClassData> out;
    const json& list = TopList(doc, file);
    for (size_t i = 0; i < list.size(); ++i) {
        EntryReader r(list[i], EntryWhere(file, i));
        ClassData c;
        c.icon = r.Text("icon");
        c.price = r.Int("price");
        c.Id = r.Int("Id");
        CheckPosition(r, "Id", c.Id, i);
        c.PawnName = r.Text("PawnName");
        c.Weight = r.Int("Weight");
        c.PhysicalNormalDamage = r.Bool("PhysicalNormalDamage");
        c.Front = r.Text("Front");
        c.Side = r.Text("Side");
        c.Mass = r.Float("Mass");
        c.Speed = r.Float("Speed");
        c.PullSpeed = r.Float("PullSpeed");
        c.Hp = r.Float("Hp");
        c.Damage = r.Float("Damage");
        c.Counter = r.Float("Counter");
        c.Vampirism = r.Float("Vampirism");
        c.Defense = r.Float("Defense");
        c.Healing = r.Float("Healing");
        c.DoubleDamage = r.Float("DoubleDamage");
        c.MagicField = r.Float("MagicField");
        c.ToxicGas = r.Float("ToxicGas");
        r.Finish();
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<ItemData> ReadItems(const json& doc, const std::string& file) {
    std::vector<ItemData> out;
    const json& list = TopList(doc, file);
    for (size_t i = 0; i < list.size(); ++i) {
        EntryReader r(list[i], EntryWhere(file, i));
        ItemData d;
        d.icon = r.Text("icon");
        d.Stackable = r.Bool("Stackable");
        d.haveStats = r.Bool("haveStats");
        d.Type = r.Int("Type");
        if (d.Type < kMaterial || d.Type > kRing) r.FailField("Type", "must be 0 to 5");
        d.Id = r.Int("Id");
        CheckPosition(r, "Id", d.Id, i);
        // There is no upper limit: a grade beyond the list of names is accepted, and KindText then
        // leaves the grade's name out.
        d.rarity = r.Int("rarity");
        if (d.rarity < 0) r.FailField("rarity", "must not be negative");
        d.itemName = r.Text("itemName");
        d.price = r.Int("price");
        d.statsOrText = r.Int("statsOrText");
        d.itemText = r.Text("itemText");
        d.Hp = r.Int("Hp");
        d.MDef = r.Int("MDef");
        d.PDef = r.Int("PDef");
        d.MDmg = r.Int("MDmg");
        d.PDmg = r.Int("PDmg");
        r.Finish();
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<QuestData> ReadQuests(const json& doc, const std::string& file) {
    std::vector<QuestData> out;
    const json& list = TopList(doc, file);
    for (size_t i = 0; i < list.size(); ++i) {
        EntryReader r(list[i], EntryWhere(file, i));
        QuestData q;
        q.id = r.Int("id");
        CheckPosition(r, "id", q.id, i);
        q.StartValue = r.Int("StartValue");
        q.QuestText = r.Text("QuestText");
        r.Finish();
        out.push_back(std::move(q));
    }
    return out;
}

// Dialogs carry no id to check. A dialog's number is simply its place in the list, so inserting
// one shifts the numbers of those after it.
std::vector<DialogData> ReadDialogs(const json& doc, const std::string& file) {
    std::vector<DialogData> out;
    const json& list = TopList(doc, file);
    for (size_t i = 0; i < list.size(); ++i) {
        EntryReader r(list[i], EntryWhere(file, i));
        DialogData d;
        d.SpeakerNum = r.IntList("SpeakerNum");
        d.Phrase = r.TextList("Phrase");
        // The two lists belong together by index, so three phrases with two speakers would leave
        // the last phrase without a speaker.
        if (d.Phrase.size() != d.SpeakerNum.size())
            r.FailField("Phrase", std::to_string(d.Phrase.size()) + " phrases but " +
                                      std::to_string(d.SpeakerNum.size()) + " speakers");
        r.Finish();
        out.push_back(std::move(d));
    }
    return out;
}

// This document is a single object, not a list, so messages name the file without an entry number.
// The `item` list is left alone here because ReadItems fills it.
void ReadItemsList(const json& doc, const std::string& file, ItemsList& out) {
    EntryReader r(doc, file);
    out.RarityNames = r.TextList("RarityNames");
    out.rarityFrame = r.TextList("rarityFrame");
    out.rarityColorText = r.ColorList("rarityColorText");
    out.statsColor = r.ColorList("statsColor");
    r.Finish();
}

json ReadJsonFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path.string(), "cannot be opened");
    try {
        // The parser throws its own exception type. Turning it into Fail's std::runtime_error
        // gives callers one type to catch for an unreadable file, broken JSON and wrong content.
        return json::parse(in);
    } catch (const json::parse_error& e) {
        Fail(path.string(), std::string("not valid JSON: ") + e.what());
    }
}

Catalogues Build(const json& classes, const std::string& classesFile, const json& items,
                 const std::string& itemsFile, const json& quests, const std::string& questsFile,
                 const json& dialogs, const std::string& dialogsFile, const json& itemsList,
                 const std::string& itemsListFile) {
    Catalogues c;
    c.classData = ReadClasses(classes, classesFile);
    c.itemsList.item = ReadItems(items, itemsFile);
    c.questData = ReadQuests(quests, questsFile);
    c.dialogData = ReadDialogs(dialogs, dialogsFile);
    ReadItemsList(itemsList, itemsListFile, c.itemsList);
    // Class, Item and Quest answer an unknown id with front(), which is undefined on an empty
    // vector, so these three lists need at least one entry. Dialogs may be empty, as Dialog has
    // its own fallback.
    if (c.classData.empty()) Fail(classesFile, "no entries (entry 0 stands for \"none\")");
    if (c.itemsList.item.empty()) Fail(itemsFile, "no entries (entry 0 stands for \"none\")");
    if (c.questData.empty()) Fail(questsFile, "no entries (entry 0 stands for \"none\")");
    return c;
}

// A null `catalogues` means nothing is loaded yet, and `dataDir` has a meaning only once the
// pointer is set.
struct Loaded {
    std::unique_ptr<Catalogues> catalogues;
    std::filesystem::path dataDir;
};
Loaded& Instance() {
    // Built at the first call, so a static initialiser in another source file also finds it ready.
    static Loaded loaded;
    return loaded;
}

std::filesystem::path Normalised(const std::string& dir) {
    std::error_code ec;
    // Makes "data" and "./data" compare as the same folder in Load. If the file system query
    // fails, the path is tidied as text alone.
    auto p = std::filesystem::weakly_canonical(std::filesystem::path(dir), ec);
    return ec ? std::filesystem::path(dir).lexically_normal() : p;
}

}  // namespace

int ClassData::SpecialNumber() const {
    int number = 0;
    const float chances[] = {Counter, Vampirism, Defense, Healing, DoubleDamage, MagicField};
    // The loop does not stop at the first hit: with Counter 20 and Healing 10, `number` goes from
    // 1 to 4, and 4 is returned.
    for (int i = 0; i < 6; ++i)
        if (chances[i] != 0) number = i + 1;
    return number;
}

float ClassData::SpecialValue() const {
    // Same order as in SpecialNumber, with a 0 in front, so "no special" reads 0 and number 4
    // reads Healing. The two arrays must change together.
    const float chances[] = {0, Counter, Vampirism, Defense, Healing, DoubleDamage, MagicField};
    return chances[SpecialNumber()];
}

const platform::ui::Color& ItemsList::StatColor(int value) const {
    static const platform::ui::Color kWhite{};
    // A list with fewer than three colours falls back to the default colour instead of reading
    // past its end. The fallback is static because a reference to it is returned.
    const size_t index = value < 0 ? 0 : value == 0 ? 1 : 2;
    return index < statsColor.size() ? statsColor[index] : kWhite;
}

std::string ItemsList::StatText(int value) {
    return value > 0 ? "+" + std::to_string(value) : std::to_string(value);
}

std::string ItemsList::KindText(const ItemData& data) const {
    // Indexed by Type. The words bring their own leading space, so "Rare" and type 3 join to "Rare
    // armor".
    static const char* const kWords[] = {"", " magic", " ingridient", " armor", " weapon", " ring"};
    if (data.Type == kMaterial) return "Material";
    const std::string name = data.rarity >= 0 && data.rarity < static_cast<int>(RarityNames.size())
                                 ? RarityNames[static_cast<size_t>(data.rarity)]
                                 : std::string();
    const bool known = data.Type > kMaterial && data.Type <= kRing;
    return name + (known ? kWords[data.Type] : "");
}

Catalogues Catalogues::ReadFrom(const std::string& catalogueDir) {
    const std::filesystem::path dir(catalogueDir);
    const auto file = [&](const char* name) { return (dir / name).string(); };
    // One file after the other, so the first fault reported is the first file's.
    const json classes = ReadJsonFile(dir / kClassesFile);
    const json items = ReadJsonFile(dir / kItemsFile);
    const json quests = ReadJsonFile(dir / kQuestsFile);
    const json dialogs = ReadJsonFile(dir / kDialogsFile);
    const json itemsList = ReadJsonFile(dir / kItemsListFile);
    return Build(classes, file(kClassesFile), items, file(kItemsFile), quests, file(kQuestsFile),
                 dialogs, file(kDialogsFile), itemsList, file(kItemsListFile));
}

Catalogues Catalogues::FromJson(const json& classes, const json& items, const json& quests,
                                const json& dialogs, const json& itemsList) {
    // Messages carry the bare file names, as no folder is involved here.
    return Build(classes, kClassesFile, items, kItemsFile, quests, kQuestsFile, dialogs,
                 kDialogsFile, itemsList, kItemsListFile);
}

const Catalogues& Catalogues::Load(const std::string& dataDir) {
    Loaded& loaded = Instance();
    const auto dir = Normalised(dataDir);
    if (loaded.catalogues) {
        if (loaded.dataDir != dir)
            throw std::logic_error("catalogues already loaded from " + loaded.dataDir.string() +
                                   ", not from " + dir.string());
        return *loaded.catalogues;
    }
    // Read into a local first: if a file is faulty, the exception leaves the shared instance
    // unloaded, and a later Load can try again.
    auto read = std::make_unique<Catalogues>(ReadFrom((dir / "catalogues").string()));
    loaded.catalogues = std::move(read);
    loaded.dataDir = dir;
    return *loaded.catalogues;
}

const Catalogues& Catalogues::Get() {
    Loaded& loaded = Instance();
    // Returns what is loaded, whichever folder it came from. If nothing is, the default folder
    // becomes fixed, and a later Load of another one throws.
    if (loaded.catalogues) return *loaded.catalogues;
    return Load(RPG_DEFAULT_DATA_DIR);
}

bool Catalogues::IsLoaded() { return Instance().catalogues != nullptr; }

// Negative and too large ids both end at entry 0. That entry exists because Build refuses an empty
// list; Item and Quest rely on the same check.
const ClassData& Catalogues::Class(int id) const {
    return id >= 0 && id < static_cast<int>(classData.size()) ? classData[static_cast<size_t>(id)]
                                                              : classData.front();
}

const ItemData& Catalogues::Item(int id) const {
    const auto& items = itemsList.item;
    return id >= 0 && id < static_cast<int>(items.size()) ? items[static_cast<size_t>(id)]
                                                          : items.front();
}

const QuestData& Catalogues::Quest(int id) const {
    return id >= 0 && id < static_cast<int>(questData.size()) ? questData[static_cast<size_t>(id)]
                                                              : questData.front();
}

const DialogData& Catalogues::Dialog(int num) const {
    // Static, so that the returned reference stays valid after the call.
    static const DialogData kEmpty;
    return num >= 0 && num < static_cast<int>(dialogData.size())
               ? dialogData[static_cast<size_t>(num)]
               : kEmpty;
}

}  // namespace core

// Loading the four catalogues: the shipped files, the faults a malformed file must name, the
// process-wide instance and the lookups that every screen uses.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "core/Catalogues.h"

using core::Catalogues;
using nlohmann::json;

namespace {

const std::string kShippedDir = std::string(RPG_DEFAULT_DATA_DIR) + "/catalogues";

// If the file cannot be opened the stream yields nothing and json::parse throws, so a wrong path
// ends the test instead of giving it an empty document.
json ReadShipped(const char* file) {
    std::ifstream in(kShippedDir + "/" + file);
    return json::parse(in);
}

// Every instance parses the shipped files anew, so a test may damage its own documents at will.
// Build hands them over in memory through FromJson, and no file on disk is touched.
struct Documents {
    json classes = ReadShipped(Catalogues::kClassesFile);
    json items = ReadShipped(Catalogues::kItemsFile);
    json quests = ReadShipped(Catalogues::kQuestsFile);
    json dialogs = ReadShipped(Catalogues::kDialogsFile);
    json itemsList = ReadShipped(Catalogues::kItemsListFile);
    Catalogues Build() const { return Catalogues::FromJson(classes, items, quests, dialogs, itemsList); }
};

// An empty result means that the documents loaded. Only std::runtime_error is taken as a reported
// fault; an exception of another kind passes through and fails the test.
std::string LoadError(const Documents& docs) {
    try {
        docs.Build();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// Lookups use the id as an index, as in Class(3) being classData[3], so an entry whose Id differs
// from its position would be found under the wrong number.
TEST(CatalogueLoading, ShippedFilesLoadWithEveryPositionItsId) {
    const Catalogues c = Catalogues::ReadFrom(kShippedDir);
    // More than 134 entries means at least 135, positions 0 to 134, so that id 134 can be looked
    // up.
    ASSERT_GT(c.itemsList.item.size(), 134u);
    for (size_t i = 0; i < c.classData.size(); ++i) EXPECT_EQ(c.classData[i].Id, static_cast<int>(i));
    for (size_t i = 0; i < c.itemsList.item.size(); ++i) EXPECT_EQ(c.itemsList.item[i].Id, static_cast<int>(i));
    for (size_t i = 0; i < c.questData.size(); ++i) EXPECT_EQ(c.questData[i].id, static_cast<int>(i));
    EXPECT_EQ(c.dialogData.size(), 31u);
    // A colour in the file arrives as its channels.
    ASSERT_GE(c.itemsList.statsColor.size(), 3u);
    // Going back through ToHex shows that the three channels were read in the right order and
    // without loss.
    EXPECT_EQ(c.itemsList.statsColor[2].ToHex(), "#5CD65C");
}

// Each case makes one fault in otherwise shipped data and looks for the message as a part of the
// whole text. Some expected texts are therefore only beginnings, such as "is 3" for the quest id.
TEST(CatalogueLoading, MalformedEntryNamesFileEntryAndField) {
    struct Case {
        const char* name;
        std::function<void(Documents&)> breakIt;
        const char* message;
    };
    // Assigning to a key that is not there adds it, so "PDamage" joins the proper fields of entry
    // 20 and is refused as unknown. The price 5000000000 does not fit a 32-bit int, whose largest
    // value is 2147483647. One more SpeakerNum makes the two dialog lists unequal in length, which
    // is reported on "Phrase".
    const Case cases[] = {
        {"missing field", [](Documents& d) { d.classes[3].erase("Hp"); },
         "classes.json: entry 3, field \"Hp\": missing"},
        {"fraction in a whole number", [](Documents& d) { d.items[7]["PDmg"] = 1.5; },
         "items.json: entry 7, field \"PDmg\": expected a whole number"},
        {"text where a number belongs", [](Documents& d) { d.classes[2]["Mass"] = "heavy"; },
         "classes.json: entry 2, field \"Mass\": expected a number"},
        {"text where a flag belongs", [](Documents& d) { d.classes[1]["PhysicalNormalDamage"] = "yes"; },
         "classes.json: entry 1, field \"PhysicalNormalDamage\": expected true or false"},
        {"misspelt field", [](Documents& d) { d.items[20]["PDamage"] = 3; },
         "items.json: entry 20, field \"PDamage\": unknown field"},
        {"id off its position", [](Documents& d) { d.items[5]["Id"] = 6; },
         "items.json: entry 5, field \"Id\": is 6 but the entry is at position 5"},
        {"quest id off its position", [](Documents& d) { d.quests[2]["id"] = 3; },
         "quests.json: entry 2, field \"id\": is 3"},
        {"unknown item type", [](Documents& d) { d.items[9]["Type"] = 9; },
         "items.json: entry 9, field \"Type\": must be 0 to 5"},
        {"negative rarity", [](Documents& d) { d.items[9]["rarity"] = -1; },
         "items.json: entry 9, field \"rarity\": must not be negative"},
        {"number too large", [](Documents& d) { d.items[9]["price"] = 5000000000LL; },
         "items.json: entry 9, field \"price\": number out of range"},
        {"speakers and phrases differ", [](Documents& d) { d.dialogs[4]["SpeakerNum"].push_back(0); },
         "dialogs.json: entry 4, field \"Phrase\""},
        {"phrase not a text", [](Documents& d) { d.dialogs[6]["Phrase"][0] = 12; },
         "dialogs.json: entry 6, field \"Phrase\": element 0: expected a text"},
        {"bad colour", [](Documents& d) { d.itemsList["statsColor"][1] = "#12345"; },
         "items_list.json, field \"statsColor\": element 1: expected a colour"},
        {"entry not an object", [](Documents& d) { d.quests[4] = 7; }, "quests.json: entry 4: expected an object"},
        {"file not a list", [](Documents& d) { d.items = json::object(); }, "items.json: expected a list of entries"},
        {"no placeholder entry", [](Documents& d) { d.classes = json::array(); }, "classes.json: no entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Documents docs;
        c.breakIt(docs);
        // A load that succeeds gives an empty text, in which no message can be found, so it fails
        // here as well. The second call only supplies the text for the failure report.
        EXPECT_NE(LoadError(docs).find(c.message), std::string::npos) << LoadError(docs);
    }
}

TEST(CatalogueLoading, UnreadableFileIsNamedWithItsPath) {
    const std::string dir = std::string(RPG_TEST_FIXTURES) + "/catalogues/broken/catalogues";
    try {
        // The load has to throw before the next line. The text must hold the full path and the
        // line of the syntax error, enough to find the place in a file edited by hand.
        Catalogues::ReadFrom(dir);
        FAIL() << "a broken file loaded";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(dir + "/classes.json: not valid JSON"), std::string::npos) << what;
        EXPECT_NE(what.find("line 3"), std::string::npos) << what;
    }
    EXPECT_THROW(Catalogues::ReadFrom(std::string(RPG_TEST_FIXTURES) + "/catalogues/none"), std::runtime_error);
}

// Comparing addresses proves that later calls return the instance already loaded, not an equal
// second one. A trailing slash still means the same folder, whereas another folder is a
// std::logic_error: a mistake of the calling code, unlike the std::runtime_error that bad data
// raises.
TEST(CatalogueLoading, ProcessInstanceLoadsOnceFromOneFolder) {
    const Catalogues& first = Catalogues::Load(RPG_DEFAULT_DATA_DIR);
    EXPECT_TRUE(Catalogues::IsLoaded());
    EXPECT_EQ(&Catalogues::Get(), &first);
    EXPECT_EQ(&Catalogues::Load(std::string(RPG_DEFAULT_DATA_DIR) + "/"), &first);
    EXPECT_THROW(Catalogues::Load(RPG_TEST_FIXTURES), std::logic_error);
}

// Entry 0 of each catalogue stands for "none", and an id out of range gives that very entry, so
// callers always get a valid reference. The addresses are compared because equal contents would
// not prove which entry came back.
TEST(CatalogueLookup, IdsOutsideACatalogueReadAsNone) {
    const Catalogues& c = Catalogues::Get();
    for (int id : {-1, 0, 100000}) {
        EXPECT_EQ(&c.Class(id), &c.classData[0]) << id;
        EXPECT_EQ(&c.Item(id), &c.itemsList.item[0]) << id;
        EXPECT_EQ(&c.Quest(id), &c.questData[0]) << id;
    }
    // One past the last entry of each.
    EXPECT_EQ(&c.Class(static_cast<int>(c.classData.size())), &c.classData[0]);
    // The size itself is the first id out of range, the value that a check written with <= instead
    // of < would let through.
    EXPECT_EQ(&c.Item(static_cast<int>(c.itemsList.item.size())), &c.itemsList.item[0]);
    EXPECT_EQ(&c.Quest(static_cast<int>(c.questData.size())), &c.questData[0]);
    EXPECT_EQ(&c.Class(3), &c.classData[3]);
    // Entry 0 exists in the list and yet does not count as an item.
    EXPECT_FALSE(c.HasItem(0));
    EXPECT_TRUE(c.HasItem(134));
    // There are 31 dialogs with ids 0 to 30, so 31 is one past the end and reads as a dialog
    // without phrases.
    EXPECT_TRUE(c.Dialog(31).Phrase.empty());
    EXPECT_FALSE(c.Dialog(30).Phrase.empty());
}

// The specials are numbered from 1, with 0 for none, and the highest-numbered field that is not
// zero wins. With Counter = 10 alone the number is 1; once MagicField = 25 is set as well it is 6
// and the value is 25, Counter no longer showing.
TEST(CatalogueLookup, SpecialNamedIsTheLastNonZero) {
    core::ClassData k;
    EXPECT_EQ(k.SpecialNumber(), 0);
    EXPECT_EQ(k.SpecialValue(), 0);
    k.Counter = 10;
    EXPECT_EQ(k.SpecialNumber(), 1);
    k.MagicField = 25;
    EXPECT_EQ(k.SpecialNumber(), 6);
    EXPECT_EQ(k.SpecialValue(), 25);
}

TEST(CatalogueLookup, StatAndKindTextsFollowTheSharedColours) {
    const core::ItemsList& list = Catalogues::Get().itemsList;
    struct Case {
        int value;
        const char* text;
        size_t colour;
    };
    // The sign picks the colour: index 0 for a negative value, 1 for zero, 2 for a positive one.
    // Only positive values get a sign added, so 7 reads "+7" and 0 stays "0".
    for (const Case& c : {Case{-2, "-2", 0}, Case{0, "0", 1}, Case{7, "+7", 2}}) {
        EXPECT_EQ(core::ItemsList::StatText(c.value), c.text);
        EXPECT_EQ(list.StatColor(c.value), list.statsColor[c.colour]) << c.value;
    }
    core::ItemData ring;
    ring.Type = core::kRing;
    ring.rarity = 3;
    EXPECT_EQ(list.KindText(ring), list.RarityNames[3] + " ring");
    // The rarity is still 3 here, so the bare "Material" shows that this kind ignores it.
    ring.Type = core::kMaterial;
    EXPECT_EQ(list.KindText(ring), "Material");
    ring.Type = core::kIngredient;
    ring.rarity = 0;
    // The odd spelling is part of the text that KindText returns; changing it there means changing
    // it here.
    EXPECT_EQ(list.KindText(ring), list.RarityNames[0] + " ingridient");
}

TEST(CatalogueContent, RosterOffersEveryWeightDamageKindAndSpecialTwice) {
    const Catalogues& c = Catalogues::Get();
    std::set<std::pair<int, bool>> kinds;
    // Indexed by SpecialNumber, which runs from 0 for no special to 6, hence seven counters. Slot
    // 0 is counted but not checked.
    int carriers[7] = {};
    // Starts at 1 because the placeholder at position 0 is no real class and must not count
    // towards the roster.
    for (size_t id = 1; id < c.classData.size(); ++id) {
        kinds.insert({c.classData[id].Weight, c.classData[id].PhysicalNormalDamage});
        ++carriers[c.classData[id].SpecialNumber()];
    }
    // A class counts for one special only, so six specials with two carriers each need twelve
    // classes; the placeholder makes thirteen entries.
    EXPECT_GE(c.classData.size(), 13u);
    for (int weight : {0, 1, 2})
        for (bool physical : {true, false}) EXPECT_TRUE(kinds.count({weight, physical})) << weight << physical;
    for (int special = 1; special <= 6; ++special) EXPECT_GE(carriers[special], 2) << "special " << special;
}

TEST(CatalogueContent, EveryWearableTypeAndGradeHasItemsToDraw) {
    const auto& items = Catalogues::Get().itemsList.item;
    for (int type : {core::kArmor, core::kWeapon, core::kRing})
        for (int grade = 1; grade <= core::kMaxRarity; ++grade) {
            // The search skips the placeholder at position 0. Two items are wanted for each type
            // and grade, so that a draw among them has something to choose from.
            const auto n = std::count_if(items.begin() + 1, items.end(), [&](const core::ItemData& d) {
                return d.Type == type && d.rarity == grade;
            });
            EXPECT_GE(n, 2) << "type " << type << " grade " << grade;
        }
    // Something beyond the atlas, and bonuses that can hurt as well as help.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const core::ItemData& d) { return d.rarity > 5; }));
    // haveStats is required as well, so a negative number on an item that is not marked as having
    // stats does not count.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const core::ItemData& d) {
        return d.haveStats && (d.Hp < 0 || d.PDef < 0 || d.MDef < 0 || d.PDmg < 0 || d.MDmg < 0);
    }));
}

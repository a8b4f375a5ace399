// The data validator: the shipped data pass, and each rule, broken on its own in a copy of the
// shipped catalogues or in a small scene document, is reported by name.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "core/Validator.h"
#include "platform/Config.h"
#include "platform/Object.h"

using core::Catalogues;
using core::Validator;
using nlohmann::json;

namespace {

// Read once, on the first call, and shared as a constant by the tests that follow. A test that
// wants to break something takes a copy. Because reading waits for the first call, a failure to
// read shows up inside a test and not while the program starts.
const Catalogues& Shipped() {
    static const Catalogues c = Catalogues::ReadFrom(std::string(RPG_DEFAULT_DATA_DIR) + "/catalogues");
    return c;
}

// Puts each problem on a line of its own for the failure messages, so a failing check shows
// everything the validator reported.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// True when a single problem contains the text. A text spread over two problems does not match, so
// each expected fragment has to come from one message; it may be just the part that tells the rule
// apart.
bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

// Finds the item by its position in the list, not by its Id field, which is how one case can give
// entry 40 the wrong Id. The position is not checked, so it must lie within the list. The result
// refers into the catalogue, so assigning to it changes that catalogue.
core::ItemData& Item(Catalogues& c, int id) { return c.itemsList.item[static_cast<size_t>(id)]; }

/// Moves every item of a type and grade to another grade.
void Regrade(Catalogues& c, int type, int from, int to) {
    // A negative type stands for every type: Regrade(c, -1, 5, 4) leaves no item at all with
    // rarity 5, while Regrade(c, core::kRing, 4, 3) touches rings alone. Items are changed in
    // place and none is removed, so positions and ids stay as they were.
    for (auto& d : c.itemsList.item)
        if ((type < 0 || d.Type == type) && d.rarity == from) d.rarity = to;
}

/// Rings a bell by a delayed call of the operation its scene file names.
class CallsLater : public platform::Component {
public:
    // The name of the operation to call, taken from the scene file. A scene can therefore misspell
    // it without any key being unknown.
    std::string call;
    void ReadConfig(const platform::Config& c) override { c.Read("call", call); }
    void Awake() override {
        // "Ring" is the one operation this component offers. The missing_delayed_call scene asks
        // for "Rnig" instead, which nothing answers to. The handler is empty because the test is
        // about finding the name, not about what the call does.
        RegisterOperation("Ring", [] {});
        // The call is due one second after waking, so a wrong name would not come to light just by
        // creating the object. The validator has to report it all the same.
        Invoke(call, 1.f);
    }
};
// Makes the type known under its name, so that a scene file can list it like the game's own
// components. Without it, the missing_delayed_call scene would be reported for an unknown type and
// not for its delayed call.
RPG_REGISTER_COMPONENT(CallsLater)

}  // namespace

// Runs the check on the real data folder, so an edit to the shipped data that breaks a rule fails
// here, with all the problems in the message.
TEST(Validator, ShippedDataAreSound) {
    const auto problems = Validator::CheckDataDir(RPG_DEFAULT_DATA_DIR);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// Each case makes one small change to a sound copy and expects the message of the rule it breaks.
// One change can upset several rules at once, so further messages are accepted; only the expected
// one must be among them. A new rule needs a new case here to be covered.
TEST(Validator, EachBrokenCatalogueRuleIsNamed) {
    struct Case {
        const char* name;
        std::function<void(Catalogues&)> breakIt;
        const char* problem;
    };
    // Entries count from 0, which explains the sizes: resizing the items to 130 leaves ids 0 to
    // 129, short of the required 134, and resizing the quests to 10 makes the catalogue end at 9.
    // Most cases set a field of a fixed entry, so they depend on what the shipped catalogues hold
    // at that position; moving entries there means adjusting the case.
    const Case cases[] = {
        // fixed item ids
        {"catalogue too short", [](Catalogues& c) { c.itemsList.item.resize(130); }, "must reach id 134"},
        {"ingredient not stackable", [](Catalogues& c) { Item(c, 3).Stackable = false; },
         "entry 3 (Silver Dust): ingredients 1 to 4 must be Stackable"},
        {"ingredient of another type", [](Catalogues& c) { Item(c, 2).Type = core::kMaterial; },
         "ingredients 1 to 4 must have Type 2"},
        {"training weapon not a weapon", [](Catalogues& c) { Item(c, 5).Type = core::kArmor; },
         "the training weapon must have Type 4"},
        {"training weapon drawable", [](Catalogues& c) { Item(c, 5).rarity = 1; }, "rarity above 5"},
        {"item 10 not stackable", [](Catalogues& c) { Item(c, 10).Stackable = false; }, "entry 10"},
        {"crystal of the wrong grade", [](Catalogues& c) { Item(c, 13).rarity = 2; },
         "the crystal of grade 3 must have rarity 3"},
        {"crystal not stackable", [](Catalogues& c) { Item(c, 12).Stackable = false; },
         "crystals 11 to 15 must be Stackable"},
        {"rarest prize in a common pool", [](Catalogues& c) { Item(c, 114).rarity = 3; },
         "entry 114 (Dawnbringer): the merchant's rarest prize also falls into its prize pool 3"},
        {"rule ring not a ring", [](Catalogues& c) { Item(c, 120).Type = core::kWeapon; },
         "items 116 to 129 must be rings"},
        {"rule ring without its text", [](Catalogues& c) { Item(c, 118).haveStats = true; },
         "must show its itemText"},
        {"spell books out of order", [](Catalogues& c) { Item(c, 132).rarity = 4; },
         "spell book 132 must have rarity 3"},
        {"spell book of another type", [](Catalogues& c) { Item(c, 131).Type = core::kRing; },
         "spell books 130 to 134 must have Type 1"},
        {"magic item without a spell", [](Catalogues& c) { Item(c, 60).Type = core::kMagic; },
         "a magic item outside the spell books"},
        // pools the forge, shops, chests and merchant draw from
        {"no ring of a grade", [](Catalogues& c) { Regrade(c, core::kRing, 4, 3); }, "no ring of rarity 4"},
        {"no armor of a grade", [](Catalogues& c) { Regrade(c, core::kArmor, 2, 1); }, "no armor of rarity 2"},
        {"no spell book of a grade", [](Catalogues& c) { Item(c, 134).rarity = 6; }, "no magic item of rarity 5"},
        {"merchant's top pool empty", [](Catalogues& c) { Regrade(c, -1, 5, 4); },
         "the merchant's rarity-5 prize pool is empty"},
        {"merchant's common pool empty", [](Catalogues& c) { Regrade(c, -1, 0, 1); }, "no item of rarity 0"},
        // item entries
        {"stackable weapon", [](Catalogues& c) { Item(c, 20).Stackable = true; }, "must not be Stackable"},
        {"hidden bonuses", [](Catalogues& c) {
             // With haveStats off, the card shows its text in place of the bonuses, while the
             // bonuses themselves remain.
             Item(c, 20).haveStats = false;
             // The text is filled in so that the separate rule about an empty itemText does not
             // apply and the hidden bonuses are what is wrong.
             Item(c, 20).itemText = "A spear.";
         }, "bonuses would count without being shown"},
        {"card without text", [](Catalogues& c) { Item(c, 7).itemText.clear(); }, "itemText, which is empty"},
        {"free item", [](Catalogues& c) { Item(c, 8).price = 0; }, "entry 8 (Old Copper Coin): price must be above 0"},
        {"free in the crystal shop", [](Catalogues& c) { Item(c, 16).price = 120; }, "free in the crystal shop"},
        {"nameless item", [](Catalogues& c) { Item(c, 30).itemName.clear(); }, "itemName is empty"},
        {"item id off position", [](Catalogues& c) { Item(c, 40).Id = 41; }, "Id is 41"},
        {"empty slot with a bonus", [](Catalogues& c) { Item(c, 0).Hp = 3; }, "stands for \"no item\""},
        {"rarity names too short", [](Catalogues& c) { c.itemsList.RarityNames.resize(5); },
         "RarityNames has 5 entries"},
        {"frames too short", [](Catalogues& c) { c.itemsList.rarityFrame.resize(6); }, "rarityFrame has 6 entries"},
        {"stat colours too few", [](Catalogues& c) { c.itemsList.statsColor.resize(3); }, "statsColor needs 4"},
        // classes
        {"class catalogue too short", [](Catalogues& c) { c.classData.resize(12); },
         "class 12 is missing (counted by quest 14)"},
        {"two specials", [](Catalogues& c) { c.classData[6].Counter = 10; },
         "entry 6 (Acolyte): a class has at most one special"},
        {"special above 100", [](Catalogues& c) { c.classData[5].DoubleDamage = 150; }, "chance must be 0 to 100"},
        {"pawn that never stops", [](Catalogues& c) { c.classData[4].Speed = 0; }, "never stops"},
        {"harmless pawn", [](Catalogues& c) { c.classData[3].Damage = 0; }, "Damage must be above 0"},
        {"unknown weight", [](Catalogues& c) { c.classData[9].Weight = 3; }, "Weight must be 0, 1 or 2"},
        {"unpriced class", [](Catalogues& c) { c.classData[9].price = 0; }, "price must be above 0"},
        {"class id off position", [](Catalogues& c) { c.classData[7].Id = 8; }, "Id is 8"},
        {"class without picture", [](Catalogues& c) { c.classData[0].Front.clear(); }, "must name pictures"},
        // balance between classes and gear
        {"defence that stops every hit", [](Catalogues& c) { Item(c, 84).PDef = 20; },
         "does not get through the best wearable defence"},
        {"gear that kills the wearer", [](Catalogues& c) { Item(c, 50).Hp = -100; }, "leave it no hit points"},
        {"gear that disarms", [](Catalogues& c) { Item(c, 50).MDmg = -30; }, "leave it no damage"},
        // quests
        {"quest kinds missing", [](Catalogues& c) { c.questData.resize(10); }, "the catalogue ends at 9"},
        {"quest nothing advances", [](Catalogues& c) { c.questData.push_back({15, 3, "Dance."}); },
         "no event advances them"},
        {"quest 0 not empty", [](Catalogues& c) { c.questData[0].StartValue = 5; }, "must stay empty"},
        {"quest without target", [](Catalogues& c) { c.questData[7].StartValue = 0; }, "StartValue must be above 0"},
        {"quest without text", [](Catalogues& c) { c.questData[3].QuestText.clear(); }, "QuestText is empty"},
        {"quest id off position", [](Catalogues& c) { c.questData[4].id = 5; }, "id is 5"},
        {"renamed class of a quest", [](Catalogues& c) { c.classData[10].PawnName = "Skeleton"; },
         "should name the class it counts, \"Skeleton\""},
        // dialogs
        {"dialogs missing", [](Catalogues& c) { c.dialogData.resize(30); }, "the catalogue ends at 29"},
        {"prize dialog too short", [](Catalogues& c) {
             // Phrases and speakers are shortened together. Cutting only one list would break the
             // rule of one speaker per phrase as well, and the case is about a prize dialog that
             // is too short.
             c.dialogData[27].Phrase.resize(1);
             c.dialogData[27].SpeakerNum.resize(1);
         }, "entry 27: a merchant's prize dialog"},
        {"unknown speaker", [](Catalogues& c) { c.dialogData[5].SpeakerNum[0] = 6; }, "has speaker 6"},
        {"speakers and phrases differ", [](Catalogues& c) { c.dialogData[5].SpeakerNum.push_back(0); },
         "one element per phrase"},
        {"empty phrase", [](Catalogues& c) { c.dialogData[9].Phrase[0].clear(); }, "phrase 0 is empty"},
        {"dialog without phrases", [](Catalogues& c) {
             // Both lists are emptied so that they still match in length, which leaves the missing
             // phrases as the fault to be named.
             c.dialogData[11].Phrase.clear();
             c.dialogData[11].SpeakerNum.clear();
         }, "entry 11: a dialog needs at least one phrase"},
    };
    // The starting point must be free of problems. Otherwise a case could find its message in the
    // shipped data and pass without its own change having had any effect. ASSERT ends the test
    // here, since the cases would then mean little.
    ASSERT_TRUE(Validator::CheckCatalogues(Shipped()).empty()) << Joined(Validator::CheckCatalogues(Shipped()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so changes do not add up and the shared catalogues stay whole
        // for the other tests.
        Catalogues broken = Shipped();
        c.breakIt(broken);
        const auto problems = Validator::CheckCatalogues(broken);
        EXPECT_TRUE(Mentions(problems, c.problem)) << "expected \"" << c.problem << "\" in:\n" << Joined(problems);
    }
}

TEST(Validator, SceneReferencesAreChecked) {
    // Builds the smallest document in the form of a Tiled map: one layer with one object that has
    // one property. There the setting is a pair of name and value inside a list, not a key of its
    // own, so these cases check that the validator finds settings in that form too.
    const auto tiled = [](const char* name, const json& value) {
        // The JSON library turns a braced list into an object when every element is a pair that
        // starts with a string, and into an array otherwise. The extra pair of braces around the
        // single layer, object and property is what makes each of them a list with one element;
        // dropping one changes the document's shape.
        return json{{"layers", {{{"name", "bands"},
                                 {"objects", {{{"name", "Band1"}, {"properties", {{{"name", name}, {"value", value}}}}}}}}}}};
    };
    struct Case {
        const char* name;
        json document;
        const char* problem;  // "" when the document is sound
    };
    // The sound documents come first and fix what must be accepted, such as a chest grade of -1
    // when GuideChest is set. In the broken ones, positions in the messages count from 0: in
    // "0,5,0,40" the 40 is CaseNum[3]. FullType and FullRarity are read side by side, so {0, 4, 2}
    // with {0, 1, 3} makes recipe 2 ask for type 2 at rarity 3.
    const Case cases[] = {
        {"sound scene",
         {{"objects", {{{"name", "Map"},
                        {"components", {{{"type", "OnMapManager"},
                                         {"AvailableEnemyClasses", {0, 5, 7, 12}},
                                         {"acceptedQuests", {0, 0, 0, 0, 0, 0}}},
                                        {{"type", "TownArmy"}, {"PawnsIdOnSale", {0, 1, 2, 3, 4}}},
                                        {{"type", "TownForge"},
                                         {"FullType", {0, 4, 3, 5, 1}},
                                         {"FullRarity", {0, 1, 2, 3, 5}},
                                         {"TypePrice", {0, 60, 0, 40, 40, 50}}}}}}}}},
         ""},
        {"sound Tiled band", tiled("CaseNum", "0,8,8,0"), ""},
        {"guide chest has no grade", json{{"GuideChest", true}, {"ChestRarity", -1}}, ""},
        {"unknown enemy class", json{{"AvailableEnemyClasses", {0, 2, 99}}},
         "AvailableEnemyClasses[2] = 99 is not a pawn class id"},
        {"sale list too short for the starter grant",
         {{"objects", {{{"name", "Barracks"}, {"components", {{{"type", "TownArmy"}, {"PawnsIdOnSale", {0, 1, 2}}}}}}}}},
         "objects[Barracks].components[0].PawnsIdOnSale needs at least 4 elements"},
        {"band of an unknown class", tiled("CaseNum", "0,5,0,40"), "CaseNum[3] = 40 is not a pawn class id"},
        {"band list not numbers", tiled("CaseNum", "five, six"), "CaseNum must hold whole numbers"},
        {"level range upside down", tiled("RangeLvl", "5,3"), "RangeLvl must be two levels"},
        {"level range from zero", tiled("RangeLvl", json::array({0, 4})), "RangeLvl must be two levels"},
        {"chest grade beyond 5", tiled("ChestRarity", 6), "ChestRarity must be a grade from 1 to 5"},
        {"recipe of an ingredient", json{{"FullType", {0, 4, 2}}, {"FullRarity", {0, 1, 3}}},
         "recipe 2 (type 2, rarity 3) has no item to make"},
        {"recipe beyond grade 5", json{{"FullType", {0, 4}}, {"FullRarity", {0, 6}}}, "recipe 1 (type 4, rarity 6)"},
        {"recipe half configured", json{{"FullType", {0, 4}}}, "configured together"},
        {"recipe lists of two lengths", json{{"FullType", {0, 4, 3}}, {"FullRarity", {0, 1}}}, "the same length"},
        {"type prices too few", json{{"TypePrice", {0, 1, 2, 3, 4}}}, "TypePrice is indexed by item type"},
        {"quest slots", json{{"acceptedQuests", {0, 0, 0, 0, 0}}}, "acceptedQuests must have 6 elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document is handed over in memory. The path is given along with it so that messages
        // can say where a problem was found.
        const auto problems = Validator::CheckSceneData(Shipped(), c.document, "scenes/Test.json");
        // The text is wrapped in a string to compare its content; comparing the pointers would not
        // tell whether it is empty. A sound document must give no problem at all, which is
        // stricter than the check for a broken one.
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(problems.empty()) << Joined(problems);
        } else {
            EXPECT_TRUE(Mentions(problems, c.problem)) << "expected \"" << c.problem << "\" in:\n" << Joined(problems);
            // Every problem, including those beyond the expected one, must begin with the file's
            // name. Searching backwards from position 0 can match only at the very start, so a
            // result of 0 means that the line starts with it.
            for (const auto& p : problems) EXPECT_EQ(p.rfind("scenes/Test.json: ", 0), 0u) << p;
        }
    }
}

TEST(Validator, CatalogueThatDoesNotLoadIsOneProblem) {
    const auto problems = Validator::CheckDataDir(std::string(RPG_TEST_FIXTURES) + "/catalogues/broken");
    // ASSERT and not EXPECT, because the next line reads the first element and an empty list has
    // none. The count of one also shows that a catalogue that cannot be read is not followed by a
    // trail of further messages about missing entries.
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find("classes.json: not valid JSON"), std::string::npos) << problems[0];
}

TEST(Validator, EachMistakeInASceneIsCaughtOpeningItNamingFileAndKey) {
    // This folder takes the place of the data folder. The scene names passed with it start with
    // "scenes/" themselves, and the messages name included files as "ui/" and "prefabs/" in the
    // same way.
    const std::string dir = std::string(RPG_TEST_FIXTURES) + "/scenes";
    struct Case {
        const char* file;
        std::vector<const char*> expected;  // each must appear in one problem; none: sound
    };
    // The misspellings differ from the right names by very little, so the tests show that nothing
    // is quietly ignored: 'second' is an unknown key, whereas 'seconds' with a wrong value is a
    // known key of the wrong kind. A case with two texts, such as missing_include, needs both, and
    // they may stand in different problems.
    const Case cases[] = {
        {"sound", {}},
        {"unknown_key", {"scenes/unknown_key.json: object \"Spark\", component TimedLife: key 'second': unknown"}},
        {"wrong_kind", {"scenes/wrong_kind.json: object \"Spark\", component TimedLife: key 'seconds': expected a number"}},
        {"unknown_type", {"scenes/unknown_type.json: object \"Spark\": key 'type': unknown component type \"TimedLif\""}},
        {"unknown_object_key", {"scenes/unknown_object_key.json: object \"Spark\": key 'positon': unknown"}},
        {"missing_widget",
         {"scenes/missing_widget.json: object \"Intro\", component LogoToScene: widgets.Subtitle: no widget \"Subtitle\""}},
        {"unknown_widget_field",
         {"scenes/unknown_widget_field.json: object \"Intro\", component LogoToScene: key 'widgets.Subtitel': unknown widget field"}},
        {"missing_operation",
         {"scenes/missing_operation.json: widget \"Canvas/Boom\": \"TimedLife.Explode\" is no operation of any component"}},
        {"missing_template",
         {"scenes/missing_template.json: object \"Pawn\", component PawnStats: key 'DeathEffect': no template \"Flesh\""}},
        {"missing_include", {"scenes/missing_include.json", "ui/nowhere.json"}},
        // Inside an included file, the included file is named.
        {"broken_window", {"ui/bad_window.json: ui widget 'Canvas/Window/Close': key 'onClik': unknown key"}},
        {"broken_prefab", {"prefabs/spark.json: object \"Spark\", component TimedLife: key 'secs': unknown"}},
        {"missing_delayed_call",
         {"scenes/missing_delayed_call.json: object \"Bell\", component CallsLater: a delayed call of \"Rnig\""}},
        // The world map's components too, down to an entry of a list.
        {"misspelt_map_key",
         {"scenes/misspelt_map_key.json: object \"Hero\", component PlayerControllerMap: key 'MaxLvl': unknown",
          "object \"Hero/Figure\", component HeroFigure: key 'looks': key 'tunik': unknown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto problems = Validator::CheckSceneOpens(dir, std::string("scenes/") + c.file + ".json");
        // An empty list of expected texts marks the sound scene. The loop below then has nothing
        // to check, so this test is what makes the case count.
        if (c.expected.empty()) {
            EXPECT_TRUE(problems.empty()) << Joined(problems);
        }
        // Each text is looked for on its own and extra problems are allowed, since one mistake in
        // a scene can lead to more than one message.
        for (const char* text : c.expected)
            EXPECT_TRUE(Mentions(problems, text)) << "expected \"" << text << "\" in:\n" << Joined(problems);
    }
}

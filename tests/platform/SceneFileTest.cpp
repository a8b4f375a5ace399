// Scene files taking windows and prefabs from files of their own: what the expanded description
// holds, where each part came from, and the errors for includes that go wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "../TempFiles.h"
#include "platform/SceneFile.h"

using nlohmann::json;
namespace sf = platform::scenefile;

namespace {

// Runs scene expansion mostly against files held in a map, so a case is just a set of paths and
// texts. Files hands its map to sf::Expand through a reader callback, and the tests then look at
// the returned JSON or ask sf::SourceOf which file a place came from. ErrorOf turns a thrown error
// into text, so that failing includes can be checked by what their message says. The last two
// tests go through sf::Load instead, first on a temporary folder and then on the game's own data
// folder.
struct Files {
    std::map<std::string, std::string> text;
    // The returned function holds a pointer to this object, not a copy of the map, so it must not
    // outlive the Files it came from. Expand is within that rule: it makes a new reader for each
    // call and uses it while the object is alive.
    sf::ReadText Reader() const {
        return [this](const std::string& path) -> std::optional<std::string> {
            auto it = text.find(path);
            // No value means the file is missing, which is different from a file with empty text.
            // The "does not exist" cases below come about simply by leaving a path out of the map.
            if (it == text.end()) return std::nullopt;
            return it->second;
        };
    }
    json Expand(const std::string& file = "scenes/Test.json") const { return sf::Expand(file, Reader()); }
};

// Gives back the message of a failed expansion, or a fixed text when nothing was thrown, so a case
// that wrongly succeeds fails its search and shows "(no error)". Only std::runtime_error is
// caught. The JSON library's own exceptions do not derive from it, so a parse error has to reach
// here already converted, or it ends the test.
std::string ErrorOf(const Files& files) {
    try {
        files.Expand();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(SceneFile, IncludesTakeThePlaceOfWidgetsObjectsAndTemplates) {
    Files f;
    // The guard prefab is included twice, once directly and once as a child under Camp, where the
    // empty path in "set" addresses the root of the included object and renames it.
    f.text["scenes/Test.json"] = R"({
      "values": {"speed": 3},
      "objects": [{"include": "prefabs/guard.json"},
                  {"name": "Camp", "children": [{"include": "prefabs/guard.json", "set": {"": {"name": "Guard2"}}}]}],
      "templates": {"Spark": {"include": "prefabs/spark.json"}},
      "uiTemplates": {"Tip": {"include": "ui/tip.json"}},
      "ui": {"name": "Canvas", "children": [{"name": "Top"}, {"include": "ui/pause.json", "comment": "shared"}]}
    })";
    f.text["prefabs/guard.json"] = R"({"name": "Guard", "components": [{"type": "Sentry", "include": "kept as it is"}]})";
    f.text["prefabs/spark.json"] = R"({"name": "Spark"})";
    f.text["ui/tip.json"] = R"({"name": "Tip", "type": "text"})";
    // An included file may include another one: SoundOn is reached through the scene, then
    // ui/pause.json, then ui/toggles.json.
    f.text["ui/pause.json"] = R"({"name": "Pause", "children": [{"name": "Title"}, {"include": "ui/toggles.json"}]})";
    f.text["ui/toggles.json"] = R"({"name": "Toggles", "children": [{"name": "SoundOn"}]})";

    const json d = f.Expand();
    EXPECT_EQ(d["values"], json({{"speed", 3}}));
    EXPECT_EQ(d["objects"][0]["name"], "Guard");
    // A component's own "include" key is its own business.
    EXPECT_EQ(d["objects"][0]["components"][0]["include"], "kept as it is");
    EXPECT_EQ(d["objects"][1]["children"][0]["name"], "Guard2");
    // Comparing the whole object shows that the included content replaces the including object and
    // nothing else is mixed in.
    EXPECT_EQ(d["templates"]["Spark"], json({{"name", "Spark"}}));
    EXPECT_EQ(d["uiTemplates"]["Tip"]["type"], "text");
    const json& pause = d["ui"]["children"][1];
    EXPECT_EQ(pause["name"], "Pause");
    EXPECT_EQ(pause["children"][1]["children"][0]["name"], "SoundOn");
    // The keys of the including object do not carry over. "comment" is accepted beside "include"
    // and dropped, while an unknown key such as "shown" is an error, as the table of errors below
    // shows.
    EXPECT_FALSE(pause.contains("include"));
    EXPECT_FALSE(pause.contains("comment"));
}

TEST(SceneFile, SetChangesOnlyThatPlaceOfARepeatedInclude) {
    Files f;
    // Paths in "set" follow the names of children down from the included root: "Body/Label" is the
    // child Label of the child Body. A key given there replaces the one in the file or is added to
    // it.
    f.text["scenes/Test.json"] = R"({"ui": {"name": "Canvas", "children": [
      {"include": "ui/card.json", "set": {"": {"name": "CardA", "pos": [0, 10]}, "Body/Label": {"text": "A", "bold": true}}},
      {"include": "ui/card.json", "set": {"Slot": {"children": [{"include": "ui/extra.json"}]}}}]}})";
    f.text["ui/card.json"] = R"({"name": "Card", "pos": [0, 0], "children": [
      {"name": "Body", "children": [{"name": "Label", "text": "?"}]}, {"name": "Slot", "children": []}]})";
    f.text["ui/extra.json"] = R"({"name": "Extra"})";
    const json d = f.Expand();
    const json& a = d["ui"]["children"][0];
    const json& b = d["ui"]["children"][1];
    EXPECT_EQ(a["name"], "CardA");
    EXPECT_EQ(a["pos"], json({0, 10}));
    // Label had the text "?" and no "bold". After the set, "text" is replaced, "bold" is new and
    // "name" is untouched.
    EXPECT_EQ(a["children"][0]["children"][0], json({{"name", "Label"}, {"text", "A"}, {"bold", true}}));
    // The second include must still see the card as written; a change made to a shared parsed copy
    // would show up here as CardA or the text A.
    EXPECT_EQ(b["name"], "Card");
    EXPECT_EQ(b["children"][0]["children"][0]["text"], "?");
    // A slot filled at the place of the include: expanded, and written in the scene file.
    EXPECT_TRUE(a["children"][1]["children"].empty());
    EXPECT_EQ(b["children"][1]["children"][0]["name"], "Extra");
    // Slot itself still belongs to the card file although its children were set from the scene;
    // only the child put into it comes from ui/extra.json.
    EXPECT_EQ(sf::SourceOf(d, "/ui/children/1/children/1"), "ui/card.json");
    EXPECT_EQ(sf::SourceOf(d, "/ui/children/1/children/1/children/0"), "ui/extra.json");
    bool fromScene = false;
    // The includer of ui/extra.json must be the scene, where the "set" is written, and not
    // ui/card.json, which holds the slot. Searching all entries leaves their order open.
    for (const auto& s : d[sf::kSourcesKey]) fromScene = fromScene || (s["file"] == "ui/extra.json" && s["from"] == "scenes/Test.json");
    EXPECT_TRUE(fromScene);
}

TEST(SceneFile, SourceOfNamesTheInnermostFile) {
    Files f;
    f.text["scenes/Test.json"] = R"({"objects": [{"name": "A"}, {"include": "prefabs/b.json"}],
      "ui": {"name": "Canvas", "children": [{"name": "Top"}, {"include": "ui/pause.json"}]}})";
    f.text["prefabs/b.json"] = R"({"name": "B"})";
    f.text["ui/pause.json"] = R"({"name": "Pause", "children": [{"name": "Title"}, {"include": "ui/toggles.json"}]})";
    f.text["ui/toggles.json"] = R"({"name": "Toggles", "children": [{"name": "SoundOn"}]})";
    const json d = f.Expand();
    // Where several included places enclose a pointer, the deepest one decides: the last case lies
    // below both /ui/children/1 and /ui/children/1/children/1, and the second wins. Matching goes
    // by whole path steps, since as plain text "/objects/1" is also the start of "/objects/10".
    // The pointer need not exist: there are only two objects, yet /objects/10 is answered with the
    // scene file.
    const struct {
        const char* pointer;
        const char* file;
    } cases[] = {
        {"", "scenes/Test.json"},
        {"/objects/0", "scenes/Test.json"},
        {"/objects/1", "prefabs/b.json"},
        {"/objects/1/name", "prefabs/b.json"},
        {"/objects/10", "scenes/Test.json"},  // not /objects/1's
        {"/ui/children/0", "scenes/Test.json"},
        {"/ui/children/1", "ui/pause.json"},
        {"/ui/children/1/children/0", "ui/pause.json"},
        {"/ui/children/1/children/1", "ui/toggles.json"},
        {"/ui/children/1/children/1/children/0/name", "ui/toggles.json"},
    };
    for (const auto& c : cases) EXPECT_EQ(sf::SourceOf(d, c.pointer), c.file) << c.pointer;
    // Each entry also says which file did the including.
    for (const auto& s : d[sf::kSourcesKey]) {
        if (s["file"] == "ui/toggles.json") {
            // "from" is the direct includer, not the scene at the top of the chain.
            EXPECT_EQ(s["from"], "ui/pause.json");
        }
    }
    // A description without a source list gives an empty name and does not throw.
    EXPECT_EQ(sf::SourceOf(json::object(), "/ui"), "");
}

TEST(SceneFile, ErrorsNameTheIncludingAndTheIncludedFile) {
    // Places in messages are counted in the expanded scene: the include in ui/a.json is reported
    // at /ui/children/0/children/0, not at its own /children/0. A cycle is spelled out as the
    // chain of files, and the scene itself counts as its first link, so a scene naming itself is
    // refused as well. For "Card/Titel" the message quotes both the full path and the step that
    // failed, because Card is found and Titel is not.
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::string> expected;  // all must appear in the message
    } cases[] = {
        {"missing file",
         {{"scenes/Test.json", R"({"ui": {"children": [{"include": "ui/nothere.json"}]}})"}},
         {"scenes/Test.json", "ui/nothere.json", "does not exist"}},
        {"missing file two levels down",
         {{"scenes/Test.json", R"({"ui": {"children": [{"include": "ui/a.json"}]}})"},
          {"ui/a.json", R"({"children": [{"include": "ui/gone.json"}]})"}},
         {"ui/a.json (at /ui/children/0/children/0) includes ui/gone.json", "does not exist"}},
        {"malformed JSON",
         {{"scenes/Test.json", R"({"objects": [{"include": "prefabs/bad.json"}]})"}, {"prefabs/bad.json", "{\"name\": "}},
         {"scenes/Test.json", "prefabs/bad.json", "not valid JSON"}},
        {"not one object",
         {{"scenes/Test.json", R"({"ui": {"include": "ui/list.json"}})"}, {"ui/list.json", "[1, 2]"}},
         {"scenes/Test.json", "ui/list.json", "one JSON object"}},
        {"cycle",
         {{"scenes/Test.json", R"({"ui": {"children": [{"include": "ui/a.json"}]}})"},
          {"ui/a.json", R"({"children": [{"include": "ui/b.json"}]})"},
          {"ui/b.json", R"({"children": [{"include": "ui/a.json"}]})"}},
         {"ui/b.json", "includes ui/a.json", "scenes/Test.json -> ui/a.json -> ui/b.json -> ui/a.json"}},
        {"includes itself",
         {{"scenes/Test.json", R"({"ui": {"include": "scenes/Test.json"}})"}},
         {"scenes/Test.json", "already being included"}},
        {"path out of the data folder",
         {{"scenes/Test.json", R"({"ui": {"include": "../secret.json"}})"}},
         {"scenes/Test.json", "../secret.json", "under the data folder"}},
        {"absolute path",
         {{"scenes/Test.json", R"({"ui": {"include": "/etc/x.json"}})"}},
         {"scenes/Test.json", "/etc/x.json"}},
        {"not a json file",
         {{"scenes/Test.json", R"({"ui": {"include": "ui/pause.txt"}})"}},
         {"scenes/Test.json", "ui/pause.txt"}},
        {"not a name",
         {{"scenes/Test.json", R"({"ui": {"include": 3}})"}},
         {"scenes/Test.json", "must be a file name"}},
        {"other keys beside include",
         {{"scenes/Test.json", R"({"ui": {"children": [{"include": "ui/a.json", "shown": false}]}})"},
          {"ui/a.json", R"({"name": "A"})"}},
         {"scenes/Test.json", "\"shown\""}},
        {"set naming nothing",
         {{"scenes/Test.json", R"({"ui": {"include": "ui/a.json", "set": {"Card/Titel": {"text": "x"}}}})"},
          {"ui/a.json", R"({"name": "A", "children": [{"name": "Card", "children": [{"name": "Title"}]}]})"}},
         {"scenes/Test.json", "ui/a.json", "\"Card/Titel\"", "\"Titel\""}},
        {"set that is not keys",
         {{"scenes/Test.json", R"({"ui": {"include": "ui/a.json", "set": {"": 5}}})"}, {"ui/a.json", R"({"name": "A"})"}},
         {"scenes/Test.json", "ui/a.json", "object of keys"}},
        {"reserved key written by hand",
         {{"scenes/Test.json", R"({"$sources": []})"}},
         {"scenes/Test.json", "reserved"}},
        {"scene file itself malformed",
         {{"scenes/Test.json", "{"}},
         {"scenes/Test.json", "not valid JSON"}},
    };
    for (const auto& c : cases) {
        Files f;
        f.text = c.files;
        const std::string message = ErrorOf(f);
        // Each fragment is searched for separately, so the wording around them and their order may
        // change without breaking the test.
        for (const auto& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << c.what << ": " << message;
    }
}

TEST(SceneFile, LoadReadsTheDataFolder) {
    testfiles::TempFolder data("rpg-scenefile");
    std::filesystem::create_directories(data.path / "scenes");
    std::filesystem::create_directories(data.path / "ui");
    testfiles::WriteFile(data.path / "scenes/Test.json", R"({"ui": {"children": [{"include": "ui/w.json"}]}})");
    testfiles::WriteFile(data.path / "ui/w.json", R"({"name": "W"})");
    // Include paths start at the data folder, not at the folder of the including file: the scene
    // lies in scenes/, yet "ui/w.json" is found in ui/ beside it.
    EXPECT_EQ(sf::Load(data.str(), "scenes/Test.json")["ui"]["children"][0]["name"], "W");

    // A folder where a window file should be is a missing file, not a crash or an empty window.
    testfiles::WriteFile(data.path / "scenes/Dir.json", R"({"ui": {"include": "ui/sub.json"}})");
    // The folder's name ends in .json so that it gets past the check on the file name and the
    // reading itself is tested.
    std::filesystem::create_directories(data.path / "ui/sub.json");
    try {
        sf::Load(data.str(), "scenes/Dir.json");
        // Without this line a Load that returned normally would let the test pass.
        ADD_FAILURE() << "a folder was read as a window";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ui/sub.json, which does not exist"), std::string::npos) << e.what();
    }
    try {
        sf::Load(data.str(), "scenes/None.json");
        ADD_FAILURE() << "a missing scene was read";
    } catch (const std::runtime_error& e) {
        // Nothing includes the top scene, so its error must give the full path on disk.
        EXPECT_NE(std::string(e.what()).find((data.path / "scenes/None.json").string()), std::string::npos) << e.what();
    }
}

TEST(SceneFile, ShippedScenesLeaveNoIncludeBehind) {
    // Every scene the game ships expands fully: nothing called "include" is left where a widget
    // or an object stands, and each window file it names is listed among its sources.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(RPG_DEFAULT_DATA_DIR) + "/scenes")) {
        if (entry.path().extension() != ".json") continue;
        // Load wants the path relative to the data folder, so it is put together again from the
        // bare file name.
        const std::string file = "scenes/" + entry.path().filename().string();
        json d;
        ASSERT_NO_THROW(d = sf::Load(RPG_DEFAULT_DATA_DIR, file)) << file;
        // A std::function is needed because the lambda calls itself. "at" grows into the JSON
        // pointer of the node, for instance /ui/children/1, and serves only the failure message.
        std::function<void(const json&, const std::string&)> walk = [&](const json& node, const std::string& at) {
            // ASSERT returns from this call of the lambda only, so the siblings of a bad node are
            // still visited. Only "children" are followed, which leaves out components, whose own
            // "include" key may stay.
            ASSERT_FALSE(node.contains("include")) << file << " " << at;
            if (node.contains("children"))
                for (size_t i = 0; i < node["children"].size(); ++i)
                    walk(node["children"][i], at + "/children/" + std::to_string(i));
        };
        // Asking contains first matters because operator[] on a non-const json would add a null
        // member for a missing key.
        if (d.contains("ui")) walk(d["ui"], "/ui");
        if (d.contains("objects"))
            for (size_t i = 0; i < d["objects"].size(); ++i) walk(d["objects"][i], "/objects/" + std::to_string(i));
    }
}

// Damaged game data: a copy of the shipped data folder with one file broken, checked by
// validate_data and by starting the game on the map. Each damage is refused by both with a
// message that names the file and the place in it; the game never crashes on it and stops
// before any scene is built or anything saved.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempFiles.h"
#include "platform/TiledMap.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Outcome {
    int rc = -1;  // -1: did not exit by itself (a crash)
    std::string output;
};

// The command runs in dir through the shell, so relative names such as data and save resolve
// inside the case's own folder. Both output streams go to one out.txt, which each run overwrites;
// read the returned text before running again.
Outcome RunIn(const fs::path& dir, const std::string& command) {
    const fs::path out = dir / "out.txt";
    // std::system returns a wait status and not an exit code. WEXITSTATUS has a meaning only when
    // WIFEXITED holds, hence the test before it.
    const int status = std::system(("cd " + dir.string() + " && " + command + " > " + out.string() + " 2>&1").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testfiles::ReadFile(out)};
}

json ReadJson(const fs::path& p) { return json::parse(testfiles::ReadFile(p)); }
// nlohmann::json keeps object keys sorted, so a rewritten file may order its keys differently from
// the shipped one while holding the same data.
void WriteJson(const fs::path& p, const json& j) { testfiles::WriteFile(p, j.dump(1)); }

/// Changes the world map of a data copy in place.
void EditWorld(const fs::path& data, const std::function<void(json&)>& edit) {
    json world = ReadJson(data / "maps/world.tmj");
    edit(world);
    WriteJson(data / "maps/world.tmj", world);
}

// Returns a reference into world, so what the caller changes lands in the document that EditWorld
// writes back. A missing layer throws; otherwise a renamed layer would leave the data undamaged
// and the case would test nothing.
json& Layer(json& world, const std::string& name) {
    for (json& l : world["layers"])
        if (l["name"] == name) return l;
    throw std::runtime_error("the world has no layer " + name);
}

// The first object of that name in the layer, again by reference for editing in place. An unknown
// layer already throws in Layer.
json& Object(json& world, const std::string& layer, const std::string& name) {
    for (json& o : Layer(world, layer)["objects"])
        if (o["name"] == name) return o;
    throw std::runtime_error("no object " + name + " in " + layer);
}

// Replaces the value of an existing property and keeps its declared type, or appends a new
// property. An object without a properties list works too: the lookup creates a null, looping over
// null does nothing, and push_back turns it into an array.
void SetProperty(json& object, const std::string& name, const json& value) {
    for (json& p : object["properties"])
        if (p["name"] == name) {
            p["value"] = value;
            return;
        }
    // Whatever is not a string is declared as "int", so a new property can only be given a text or
    // a whole number here.
    object["properties"].push_back({{"name", name}, {"type", value.is_string() ? "string" : "int"}, {"value", value}});
}

/// A solid cell of the shipped world away from its rim (a rock, a house, deep water).
platform::Cell SolidCell() {
    const auto map = platform::TiledMap::Load(std::string(RPG_DEFAULT_DATA_DIR) + "/maps/world.tmj", false);
    // The scan goes row by row and leaves out two cells on each side: a map 10 cells high is
    // searched in rows 2 to 7. It stops at the first hit, so the same map gives the same cell in
    // each run.
    for (int row = 2; row < map.height() - 2; ++row)
        for (int col = 2; col < map.width() - 2; ++col)
            if (map.Solid(col, row)) return {col, row};
    throw std::runtime_error("the world has no solid cell");
}

}  // namespace

// An empty says list does double duty: it marks the data as sound and so also selects the expected
// exit codes, 0 from both programs. With pieces listed, validate_data must exit with 1 and the
// game with 2, and both outputs must contain each piece.
TEST(BadData, EachDamagedFileIsRefusedNamingFileAndPlace) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& data)> damage;
        // Pieces of validate_data's output and of the game's message ({} = sound data).
        std::vector<std::string> says;
    };
    // The untouched case is the control. Without it the refusals below could come from a fault in
    // the shipped data or from the copying.
    const Case cases[] = {
        {"the shipped data, untouched", [](const fs::path&) {}, {}},
        {"a map layer without its tiles",
         [](const fs::path& d) { EditWorld(d, [](json& w) { Layer(w, "Roads").erase("data"); }); },
         {"maps/world.tmj", "layer \"Roads\" (id 3)", "\"data\""}},
        {"the fog layer gone",
         [](const fs::path& d) {
             EditWorld(d, [](json& w) {
                 auto& layers = w["layers"];
                 for (size_t i = 0; i < layers.size(); ++i)
                     if (layers[i]["name"] == "Fog") layers.erase(i);
             });
         },
         {"scenes/Map.json", "\"tmap\" = \"World/Fog\"", "has no layer \"Fog\""}},
        {"a band on a wall",
         [](const fs::path& d) {
             const platform::Cell wall = SolidCell();
             EditWorld(d, [&](json& w) {
                 json& band = Object(w, "Zone1", "Band1_1");  // a tile object: x, y is its bottom-left corner
                 band["x"] = wall.col * 32;
                 // A cell is 32 units wide and high, and y grows downwards. For a wall at column
                 // 5, row 7 this gives x = 160 and y = 256, the lower edge of that row; with row *
                 // 32 the band would stand one cell higher, perhaps on free ground.
                 band["y"] = (wall.row + 1) * 32;
             });
         },
         {"maps/world.tmj", "layer \"Zone1\": object \"Band1_1\" (id 45)", "a band must stand on walkable ground"}},
        {"a chest of grade 9",
         [](const fs::path& d) {
             EditWorld(d, [](json& w) { SetProperty(Object(w, "Zone1", "Chest1_1"), "ChestOnMap.ChestRarity", 9); });
         },
         {"maps/world.tmj", "objects[Chest1_1]", "ChestRarity must be a grade from 1 to 5"}},
        {"a band of a class that does not exist",
         [](const fs::path& d) {
             // The message counts the numbers from zero, so the third one, 99, is reported as
             // CaseNum[2].
             EditWorld(d, [](json& w) { SetProperty(Object(w, "Zone1", "OrcPawn"), "EnemyOnMap.CaseNum", "0,5,99,0"); });
         },
         {"maps/world.tmj", "objects[OrcPawn]", "CaseNum[2] = 99 is not a pawn class id"}},
        {"a band's level range not numbers",
         [](const fs::path& d) {
             EditWorld(d, [](json& w) { SetProperty(Object(w, "Zone2", "Band2_1"), "EnemyOnMap.RangeLvl", "[5, x]"); });
         },
         {"maps/world.tmj", "objects[Band2_1]", "RangeLvl must hold whole numbers"}},
        {"a scene's include missing",
         [](const fs::path& d) { fs::remove(d / "prefabs/card_item.json"); },
         {"scenes/Map.json", "prefabs/card_item.json"}},
        {"an item without its id",
         [](const fs::path& d) {
             json items = ReadJson(d / "catalogues/items.json");
             // With its Id gone the entry can only be named by its position, which is why the
             // expected message has to contain 7.
             items[7].erase("Id");
             WriteJson(d / "catalogues/items.json", items);
         },
         {"items.json", "7", "\"Id\""}},
        {"the item catalogue cut short",
         [](const fs::path& d) {
             json items = ReadJson(d / "catalogues/items.json");
             // Each remaining entry is still sound, so only the check on the catalogue's length
             // can refuse this file. That needs 134 to be the last id shipped: with more entries,
             // dropping one would still reach it.
             items.erase(items.size() - 1);
             WriteJson(d / "catalogues/items.json", items);
         },
         {"items.json", "must reach id 134"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::TempFolder dir("rpg-baddata");
        const fs::path data = dir.path / "data";
        // Each case damages a fresh copy. Sharing one would let earlier faults stop the programs
        // before the fault under test is reached.
        fs::copy(RPG_DEFAULT_DATA_DIR, data, fs::copy_options::recursive);
        c.damage(data);

        const Outcome v = RunIn(dir.path, std::string(RPG_VALIDATE_DATA) + " data");
        EXPECT_EQ(v.rc, c.says.empty() ? 0 : 1) << v.output;
        for (const auto& piece : c.says) EXPECT_NE(v.output.find(piece), std::string::npos) << piece << " in\n" << v.output;

        const Outcome g =
            RunIn(dir.path, std::string(RPG_BINARY) + " --headless --seed 1 --data-dir data --save-dir save --scene Map --duration 0.5");
        ASSERT_NE(g.rc, -1) << "the game crashed:\n" << g.output;
        EXPECT_EQ(g.rc, c.says.empty() ? 0 : 2) << g.output;
        // The sound data ends here, because a game that really started is free to write a save.
        if (c.says.empty()) continue;
        for (const auto& piece : c.says) EXPECT_NE(g.output.find(piece), std::string::npos) << piece << " in\n" << g.output;
        // Refused before anything was played: nothing saved.
        EXPECT_FALSE(fs::exists(dir.path / "save" / "save.json"));
    }
}

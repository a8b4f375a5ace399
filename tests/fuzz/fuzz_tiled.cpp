// Tiled maps: a mutated map either loads or is refused with a TiledMapError naming the file,
// never anything else; and a map refused while it is built into a scene leaves that scene as it
// was. The map's relative files (tile sets, prefabs) are the test fixtures'.
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/TiledMap.h"

namespace {

const std::string kFixtures = std::string(RPG_DEFAULT_DATA_DIR) + "/../tests/fixtures";

size_t CountObjects(const platform::Scene& s) {
    size_t n = 0;
    s.ForEachObject([&](platform::Object&) { ++n; });
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool muted = (platform::Log::SetMuted(true), true);
    (void)muted;
    const std::string path = kFixtures + "/maps/fuzz.tmj";
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::Scene scene("fuzz");
    scene.Build(nlohmann::json{{"objects", {{{"name", "Keep"}, {"children", {{{"name", "Child"}}}}}}}});
    scene.Begin();
    const size_t before = CountObjects(scene);
    try {
        const platform::TiledMap map = platform::TiledMap::Parse(text, path, false);
        fuzz::Require(map.width() > 0 && map.height() > 0, "a loaded map has cells");
        fuzz::Require(map.SolidCells().size() == static_cast<size_t>(map.width()) * map.height(), "one solid flag a cell");
        for (const auto& l : map.layers())
            if (l.kind == platform::TiledLayer::Kind::Tiles)
                fuzz::Require(l.gids.size() == map.SolidCells().size(), "a tile layer covers the map");
        try {
            platform::TiledBuildOptions options;
            options.dataFolder = kFixtures;
            map.Instantiate(scene, scene.Find("Keep"), options);
        } catch (const platform::TiledMapError& e) {
            fuzz::Require(std::string(e.what()).rfind(path, 0) == 0, "a refusal names the map file first");
            fuzz::Require(CountObjects(scene) == before, "a refused map adds no object");
            fuzz::Require(scene.Find("Keep")->children().size() == 1, "a refused map leaves its parent alone");
        }
    } catch (const platform::TiledMapError& e) {
        fuzz::Require(std::string(e.what()).rfind(path, 0) == 0, "a refusal names the map file first");
        fuzz::Require(CountObjects(scene) == before, "a refused map adds no object");
    }
    return 0;
}

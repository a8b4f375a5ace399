// Scene files with their includes: a scene and up to three files it may include, cut from the
// input at lines "--" (scenes/fuzz.json, then ui/fuzz_a.json, prefabs/fuzz_b.json and
// ui/fuzz_c.json); any shipped window or prefab may be included as well. Whatever they hold:
// - the expansion either succeeds or throws a std::runtime_error naming a file it read;
// - an expanded description says where each part came from: its first source is the scene, every
//   source is a file that was read, and no include is left where a widget or object stands;
// - building the scene (its configuration read, each fault collected) names the file of every
//   fault it finds, so a mistake in an included window points at that window.
// Every file is read from memory.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "core/Catalogues.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneFile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kFiles[] = {"scenes/fuzz.json", "ui/fuzz_a.json", "prefabs/fuzz_b.json", "ui/fuzz_c.json"};

struct Data {
    platform::Engine engine;
    std::map<std::string, std::string> shipped;  ///< data-relative path -> text
    Data() {
        platform::Log::SetMuted(true);
        core::Catalogues::Load(engine.dataDir);
        for (const char* folder : {"ui", "prefabs"})
            for (const auto& e : fs::directory_iterator(fs::path(engine.dataDir) / folder)) {
                std::ifstream in(e.path(), std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                shipped[std::string(folder) + "/" + e.path().filename().string()] = text.str();
            }
    }
};

bool NamesOneOf(const std::string& message, const std::set<std::string>& files) {
    for (const auto& f : files)
        if (message.find(f) != std::string::npos) return true;
    return false;
}

/// No "include" is left where a widget or an object stands: in `ui`, each value of `uiTemplates`
/// and `templates`, each element of `objects`, and each element of `children` below those.
void CheckPlace(const json& node) {
    if (!node.is_object()) return;
    fuzz::Require(!node.contains("include"), "no include is left after expansion");
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& child : *it) CheckPlace(child);
}

void CheckExpanded(const json& scene) {
    if (auto it = scene.find("ui"); it != scene.end()) CheckPlace(*it);
    for (const char* key : {"uiTemplates", "templates"})
        if (auto it = scene.find(key); it != scene.end() && it->is_object())
            for (const auto& v : *it) CheckPlace(v);
    if (auto it = scene.find("objects"); it != scene.end() && it->is_array())
        for (const auto& v : *it) CheckPlace(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the engine must not outlive, at exit, the scene registry it unregisters from.
    static Data& d = *new Data;
    platform::Log::Clear();
    std::map<std::string, std::string> files;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* name : kFiles) {
        const size_t cut = rest.find("\n--\n");
        files[name] = std::string(rest.substr(0, cut));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 4);
    }
    std::set<std::string> read;
    const platform::scenefile::ReadText reader = [&](const std::string& path) -> std::optional<std::string> {
        read.insert(path);
        if (auto it = files.find(path); it != files.end()) return it->second;
        if (auto it = d.shipped.find(path); it != d.shipped.end()) return it->second;
        return std::nullopt;
    };

    json expanded;
    try {
        expanded = platform::scenefile::Expand(kFiles[0], reader);
    } catch (const std::runtime_error& e) {
        fuzz::Require(NamesOneOf(e.what(), read), "an error of a scene file names a file it read");
        return 0;
    }
    const auto& sources = expanded.at(platform::scenefile::kSourcesKey);
    fuzz::Require(sources.is_array() && !sources.empty() && sources[0].at("file") == kFiles[0] &&
                      sources[0].at("at") == "",
                  "the first source is the scene itself");
    for (const auto& s : sources) {
        fuzz::Require(read.count(s.at("file").get<std::string>()) == 1, "every source is a file that was read");
        fuzz::Require(platform::scenefile::SourceOf(expanded, s.at("at").get<std::string>()) == s.at("file"),
                      "a part is said to come from the file that wrote it");
    }
    CheckExpanded(expanded);

    platform::Scene scene("fuzz");
    scene.SetChecks(platform::Checks::Collect);
    try {
        scene.Build(expanded);
    } catch (const std::runtime_error& e) {
        fuzz::Require(NamesOneOf(e.what(), read), "a fault that stops the build names its file");
    }
    for (const auto& p : scene.problems()) {
        const size_t colon = p.find(": ");
        fuzz::Require(colon != std::string::npos && read.count(p.substr(0, colon)) == 1,
                      "every fault the build finds starts with the file it is in");
    }
    return 0;
}

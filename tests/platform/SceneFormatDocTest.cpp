// The docs against the tree: the widget table of docs/scene-format.md may neither name a key the
// parser refuses nor leave out a key that the game's own scene and window files use, and the
// README's layout block names every folder there is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/SceneFile.h"
#include "platform/ui/Widget.h"

using nlohmann::json;

namespace {

const std::filesystem::path kData = RPG_DEFAULT_DATA_DIR;

// The keys in the first column of the table under "### Widget keys".
std::set<std::string> DocumentedWidgetKeys() {
    std::ifstream in(kData.parent_path() / "docs" / "scene-format.md");
    std::set<std::string> keys;
    std::string line;
    bool inSection = false;
    const std::regex key("`([A-Za-z]+)`");
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) inSection = line == "### Widget keys";
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        const std::string first = line.substr(1, line.find('|', 1) - 1);
        for (std::sregex_iterator it(first.begin(), first.end(), key), end; it != end; ++it) keys.insert((*it)[1]);
    }
    return keys;
}

// Every key of every widget in the shipped scenes, with their includes in place.
std::set<std::string> KeysUsedByShippedWidgets() {
    std::set<std::string> used;
    std::function<void(const json&)> walk = [&](const json& w) {
        if (!w.is_object()) return;
        for (auto it = w.begin(); it != w.end(); ++it) used.insert(it.key());
        if (auto c = w.find("children"); c != w.end() && c->is_array())
            for (const auto& child : *c) walk(child);
    };
    for (const auto& e : std::filesystem::directory_iterator(kData / "scenes")) {
        if (e.path().extension() != ".json") continue;
        const json d = platform::scenefile::Load(kData.string(), "scenes/" + e.path().filename().string());
        if (d.contains("ui")) walk(d["ui"]);
        if (d.contains("uiTemplates"))
            for (const auto& t : d["uiTemplates"]) walk(t);
    }
    return used;
}

}  // namespace

TEST(SceneFormatDoc, EveryDocumentedWidgetKeyIsOneTheParserTakes) {
    const auto keys = DocumentedWidgetKeys();
    ASSERT_GT(keys.size(), 20u) << "the widget table was not found in docs/scene-format.md";
    for (const auto& k : keys) {
        // A sample value of the wrong kind may be refused, but never as an unknown key.
        try {
            platform::ui::Widget::FromJson(json{{"name", "W"}, {k, json()}});
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).find("unknown key"), std::string::npos) << k << ": " << e.what();
        }
    }
    // The check itself must be able to fail.
    EXPECT_THROW(platform::ui::Widget::FromJson(json{{"name", "W"}, {"colour", "#FFFFFF"}}), std::exception);
}

TEST(SceneFormatDoc, EveryWidgetKeyTheGameUsesIsDocumented) {
    const auto documented = DocumentedWidgetKeys();
    for (const auto& k : KeysUsedByShippedWidgets()) EXPECT_TRUE(documented.count(k)) << "undocumented widget key " << k;
}

TEST(ReadmeLayout, NamesEveryFolder) {
    // The layout block of the README: its lines' first words ("src/battle/", "  ui/", "tools/").
    const std::filesystem::path root = kData.parent_path();
    std::ifstream in(root / "README.md");
    std::set<std::string> named;
    std::string line;
    bool inLayout = false, inBlock = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inLayout = line == "## Layout of the code";
        if (!inLayout) continue;
        if (line.rfind("```", 0) == 0) {
            inBlock = !inBlock;
            continue;
        }
        std::istringstream words(line);
        std::string first;
        if (inBlock && words >> first && first.back() == '/') named.insert(first);
    }
    ASSERT_FALSE(named.empty()) << "no layout block in README.md";
    auto folders = [](const std::filesystem::path& dir) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (e.is_directory() && n[0] != '.' && n.rfind("build", 0) != 0) out.push_back(n);
        }
        return out;
    };
    for (const auto& top : folders(root)) {
        if (top == "src") {
            for (const auto& layer : folders(root / "src")) {
                EXPECT_TRUE(named.count("src/" + layer + "/")) << "src/" << layer << " is not in the README's layout";
                for (const auto& sub : folders(root / "src" / layer))
                    EXPECT_TRUE(named.count(sub + "/")) << "src/" << layer << "/" << sub << " is not in the README's layout";
            }
        } else {
            EXPECT_TRUE(named.count(top + "/")) << top << " is not in the README's layout";
        }
    }
    for (const auto& sub : folders(root / "data"))
        EXPECT_TRUE(named.count(sub + "/")) << "data/" << sub << " is not in the README's layout";
}

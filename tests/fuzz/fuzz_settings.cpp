// The settings files on any text. The first byte chooses the file the rest becomes:
//   0: the game's own settings (settings.json in the data folder): each page address is either
//      a web address or empty, a file with no problem gives both, and there is always a first
//      scene;
//   1: the player's settings (settings.json in the save folder), as the cloud settings read it
//      and as the engine reads it: a value of the wrong kind takes its default and is reported,
//      the volume is always a loudness from 0 to 1, and setting the volume writes the file back
//      with every other key it had unchanged.
// The files are written to a folder under TMPDIR (scripts/fuzz.sh points it at memory).
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "core/AppConfig.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path Folder() { return fs::temp_directory_path() / ("rpg_fuzz_settings_" + std::to_string(::getpid())); }

struct World {
    platform::Engine engine;
    fs::path dir = Folder();
    World() {
        platform::Log::SetMuted(true);
        fs::create_directories(dir);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Folder(), ec);
        });
    }
};

void Write(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void BuildSettings(const World& w, const std::string& text) {
    std::string problem;
    const auto s = core::AppConfig::ReadBuildSettings(w.dir.string(), problem);
    for (const std::string* url : {&s.privacyPolicyUrl, &s.termsUrl})
        fuzz::Require(url->empty() || core::AppConfig::IsWebAddress(*url), "a page address is a web address or none");
    if (problem.empty())
        fuzz::Require(!s.privacyPolicyUrl.empty() && !s.termsUrl.empty(), "a sound file gives both pages");
    fuzz::Require(!s.firstScene.empty(), "there is always a first scene");
    const json file = json::parse(text, nullptr, false);
    if (!file.is_object()) fuzz::Require(!problem.empty(), "a file that is not a settings object is reported");
}

void PlayerSettings(World& w, const std::string& text) {
    std::string problem;
    const auto s = core::AppConfig::ReadPlayerSettings(w.dir.string(), problem);
    const json file = json::parse(text, nullptr, false);
    if (!file.is_object()) {
        fuzz::Require(!problem.empty(), "a file that is not a settings object is reported");
        fuzz::Require(s.cloudFolder.empty() && s.cloudEnabled, "a broken file gives the defaults");
    } else {
        const auto enabled = file.find("cloudEnabled");
        if (enabled != file.end() && !enabled->is_boolean())
            fuzz::Require(s.cloudEnabled && !problem.empty(), "a switch that is not true or false is reported and on");
        if (enabled != file.end() && enabled->is_boolean())
            fuzz::Require(s.cloudEnabled == enabled->get<bool>(), "a switch is read as it is");
    }

    // The engine's reading of the same file, and a change written back.
    w.engine.saveDir = "";
    w.engine.settings();  // forget the last input's file
    w.engine.saveDir = w.dir.string();
    const float volume = w.engine.SettingsVolume();
    fuzz::Require(std::isfinite(volume) && volume >= 0.f && volume <= 1.f, "the volume is a loudness from 0 to 1");
    fuzz::Require(w.engine.settings().Set("volume", 0.25, "How loud."), "the settings file can be written");
    const json again = json::parse(std::ifstream(w.dir / platform::SettingsFile::kFileName), nullptr, false);
    fuzz::Require(again.is_object() && again.value("volume", -1.0) == 0.25, "the volume is written");
    if (file.is_object())
        for (auto it = file.begin(); it != file.end(); ++it) {
            if (it.key() == "volume") continue;
            if (it.key() == "about" && it->is_object()) {
                json about = *it;
                about["volume"] = "How loud.";
                fuzz::Require(again.at("about") == about, "the notes are kept, the volume's added");
                continue;
            }
            // A key the JSON library read twice keeps its last value, as the reader does.
            fuzz::Require(again.contains(it.key()) && again.at(it.key()) == file.at(it.key()),
                          "every other key is written back unchanged");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the engine must not outlive, at exit, the scene registry it unregisters from.
    static World& w = *new World;
    platform::Log::Clear();
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const fs::path file = w.dir / core::AppConfig::kFileName;
    Write(file, text);
    if (data[0] % 2 == 0)
        BuildSettings(w, text);
    else
        PlayerSettings(w, text);
    return 0;
}

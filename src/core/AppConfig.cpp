/*
 * Turns two small JSON files of the same name into settings: one in the data directory for the
 * build, one in the save directory for the player. Reading does not stop at a bad field: that
 * field keeps its default, a message is added to `problem`, and the remaining fields are still
 * read. Build settings are cached per data directory, while player settings are read from disk at
 * each call. At startup, ApplyCloudSettings reads the player's file, creates it if absent, works
 * out the folder and hands the result to the cloud save.
 */
#include "core/AppConfig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/CloudSave.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace core {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A settings file is a few lines; anything this large is not one.
constexpr std::size_t kMaxSettingsBytes = 64u << 10;

// Keyed by the directory text exactly as passed, so two spellings of one directory get separate
// entries.
std::map<std::string, BuildSettings>& Cache() {
    static std::map<std::string, BuildSettings> cache;
    return cache;
}

/// Parses a settings file; false with `problem` when it cannot be read or is not a JSON object.
bool ReadObject(const std::string& path, json& out, std::string& problem) {
    std::string text, error;
    if (!platform::ReadWholeFile(path, kMaxSettingsBytes, text, error)) {
        problem = path + " cannot be read: " + error;
        return false;
    }
    // The false argument turns parse exceptions off: malformed text comes back as a discarded
    // value and is reported like any other problem.
    out = json::parse(text, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        problem = path + " is not a JSON object";
        return false;
    }
    return true;
}

// Joins messages with "; ", so two bad fields read as one line in the log.
void Append(std::string& problem, const std::string& more) {
    problem += (problem.empty() ? "" : "; ") + more;
}

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Spaces, control characters, backslashes and bytes outside ASCII are not in the list and so are
// refused.
bool IsUrlChar(char c) {
    if (IsHostChar(c)) return true;
    // The rest of RFC 3986's characters, less the quote, which no page address of ours needs.
    static const std::string kOthers = "_~:/?#[]@!$&()*+,;=%";
    return kOthers.find(c) != std::string::npos;
}

}  // namespace

// The scheme is compared case-sensitively and must be written in lower case.
bool AppConfig::IsWebAddress(const std::string& url) {
    std::size_t start = 0;
    if (url.rfind("https://", 0) == 0)
        start = 8;
    else if (url.rfind("http://", 0) == 0)
        start = 7;
    else
        return false;
    std::size_t hostEnd = start;
    while (hostEnd < url.size() && IsHostChar(url[hostEnd])) ++hostEnd;
    // A host name, ending where the path, query or port begins.
    if (hostEnd == start || url[start] == '.' || url[start] == '-') return false;
    // Reaching the end of the text is fine, so a bare host passes; an underscore or '@' straight
    // after the host is refused.
    if (hostEnd < url.size() && url[hostEnd] != '/' && url[hostEnd] != ':' && url[hostEnd] != '?' &&
        url[hostEnd] != '#')
        return false;
    // The scan above stopped at the end of the host, so the rest of the text is checked only here.
    for (char c : url)
        if (!IsUrlChar(c)) return false;
    return true;
}

BuildSettings AppConfig::ReadBuildSettings(const std::string& dataDir, std::string& problem) {
    problem.clear();
    BuildSettings settings;
    json file;
    if (!ReadObject((fs::path(dataDir) / kFileName).string(), file, problem)) return settings;
    // The type is tested before get, which throws on a value that is not a string.
    auto address = [&](const char* key, std::string& out) {
        auto it = file.find(key);
        if (it == file.end()) {
            Append(problem, std::string("no ") + key + " is given");
        } else if (!it->is_string() || !IsWebAddress(it->get<std::string>())) {
            Append(problem, std::string(key) + " is not a web address");
        } else {
            out = it->get<std::string>();
        }
    };
    address("privacyPolicyUrl", settings.privacyPolicyUrl);
    address("termsUrl", settings.termsUrl);
    // Unlike the two addresses, this key is optional: its absence is not reported.
    if (auto it = file.find("firstScene"); it != file.end()) {
        if (it->is_string() && !it->get<std::string>().empty())
            settings.firstScene = it->get<std::string>();
        else
            Append(problem, "firstScene is not a scene name");
    }
    return settings;
}

// A failed read is cached too, so its problem is logged once per directory until ClearCache. The
// returned reference survives later insertions, because map elements do not move.
const BuildSettings& AppConfig::Build(const std::string& dataDir) {
    auto& cache = Cache();
    if (auto it = cache.find(dataDir); it != cache.end()) return it->second;
    std::string problem;
    BuildSettings settings = ReadBuildSettings(dataDir, problem);
    if (!problem.empty()) platform::Log::Write("Game settings: " + problem);
    return cache.emplace(dataDir, std::move(settings)).first->second;
}

const BuildSettings& AppConfig::Build() {
    return Build(platform::Engine::Exists() ? platform::Engine::Get().dataDir : std::string(RPG_DEFAULT_DATA_DIR));
}

// References handed out by Build become invalid here.
void AppConfig::ClearCache() { Cache().clear(); }

PlayerSettings AppConfig::ReadPlayerSettings(const std::string& saveDir, std::string& problem) {
    problem.clear();
    PlayerSettings settings;
    const std::string path = (fs::path(saveDir) / kFileName).string();
    std::error_code ec;
    // A missing file is normal and gives the defaults with no problem set. The error code overload
    // keeps a failing lookup from throwing.
    if (!fs::exists(path, ec)) return settings;
    json file;
    if (!ReadObject(path, file, problem)) return settings;
    if (auto it = file.find("cloudFolder"); it != file.end()) {
        if (it->is_string())
            settings.cloudFolder = it->get<std::string>();
        else
            Append(problem, "cloudFolder in " + path + " is not a text");
    }
    if (auto it = file.find("cloudEnabled"); it != file.end()) {
        if (it->is_boolean())
            settings.cloudEnabled = it->get<bool>();
        else
            Append(problem, "cloudEnabled in " + path + " is not true or false");
    }
    return settings;
}

// An existing file is left untouched and counts as success, so the player's edits are kept.
bool AppConfig::WriteDefaultPlayerSettings(const std::string& saveDir) {
    const std::string path = (fs::path(saveDir) / kFileName).string();
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    PlayerSettings defaults;
    // The ordered type keeps the keys as inserted; plain json would sort cloudEnabled before
    // cloudFolder. ReadPlayerSettings ignores "about", which is there for whoever opens the file.
    nlohmann::ordered_json file;
    file["about"] = {
        {"cloudFolder", "The folder that stands for your cloud save, for example one your own sync tool "
                        "keeps. Empty: the folder \"cloud\" next to this file."},
        {"cloudEnabled", "false plays without the cloud, as a phone without network."}};
    file["cloudFolder"] = defaults.cloudFolder;
    file["cloudEnabled"] = defaults.cloudEnabled;
    auto result = platform::WriteFileSafely(path, file.dump(2) + "\n");
    if (!result.ok) platform::Log::Write("The settings file " + path + " cannot be written: " + result.error);
    return result.ok;
}

// The command line wins over the settings file, and a relative folder is taken from the save
// directory, not the working directory.
std::string AppConfig::CloudFolder(const PlayerSettings& settings, const std::string& saveDir,
                                   const std::string& commandLineCloudDir) {
    if (!commandLineCloudDir.empty()) return commandLineCloudDir;
    const std::string& folder = settings.cloudFolder;
    if (folder.empty()) return "";
    if (folder == "~" || folder.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        // "~/saves" drops two characters and appends "saves"; "~" drops one and appends nothing.
        // The slash has to go, since appending an absolute path would replace the home directory.
        if (home && *home) return (fs::path(home) / folder.substr(folder.size() > 1 ? 2 : 1)).string();
    }
    fs::path p(folder);
    return p.is_absolute() ? folder : (fs::path(saveDir) / p).string();
}

PlayerSettings AppConfig::ApplyCloudSettings(platform::CloudSave& cloud, const std::string& saveDir,
                                             const std::string& commandLineCloudDir) {
    std::string problem;
    PlayerSettings settings = ReadPlayerSettings(saveDir, problem);
    if (!problem.empty())
        platform::Log::Write("Player settings: " + problem + "; the default is used instead");
    else
        WriteDefaultPlayerSettings(saveDir);
    cloud.SetFolder(CloudFolder(settings, saveDir, commandLineCloudDir));
    // A folder given on the command line does not switch the cloud on; only cloudEnabled decides
    // that.
    cloud.SetEnabled(settings.cloudEnabled);
    platform::Log::Write(settings.cloudEnabled ? "Cloud folder: " + cloud.Folder()
                                               : std::string("The cloud is switched off in the settings"));
    return settings;
}

}  // namespace core

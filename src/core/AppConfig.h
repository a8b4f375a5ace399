#pragma once
#include <string>

namespace platform {
class CloudSave;
}

namespace core {

/// Settings the game ships with: `settings.json` in the game's data folder.
struct BuildSettings {
    /// The two pages the privacy screen links to. "" when the file does not give a usable
    /// address: the link button then opens nothing.
    std::string privacyPolicyUrl;
    std::string termsUrl;
    /// The scene the app opens first.
    std::string firstScene = "Logo";
};

/// The player's own settings: `settings.json` in the save folder.
struct PlayerSettings {
    /// The folder that stands for the player's cloud; "" means `<save folder>/cloud`.
    /// A relative path is taken from the save folder; "~/" stands for the home folder.
    std::string cloudFolder;
    /// Off makes every sign-in fail, as on a phone without network.
    bool cloudEnabled = true;
};

/// Reading the two settings files and applying them at start-up. Main thread only.
class AppConfig {
public:
    static constexpr const char* kFileName = "settings.json";

    /// The build settings of a data folder, read at first use and kept. A missing or broken
    /// file, or an address that is not a plain web address, is logged and left empty.
    static const BuildSettings& Build(const std::string& dataDir);
    /// The build settings of the running engine's data folder.
    static const BuildSettings& Build();
    /// Reads the build settings without keeping them; `problem` says what was wrong ("" if
    /// nothing).
    static BuildSettings ReadBuildSettings(const std::string& dataDir, std::string& problem);

    /// Reads the player's settings of a save folder. A missing file gives the defaults; a
    /// broken file, or a value of the wrong kind, is reported in `problem` and that value (or
    /// the whole file) takes its default. The file is never rewritten here.
    static PlayerSettings ReadPlayerSettings(const std::string& saveDir, std::string& problem);
    /// Writes a file with the defaults and a note on each setting, when the save folder has
    /// none yet, so that a player can find and change them. Returns whether a file exists now.
    static bool WriteDefaultPlayerSettings(const std::string& saveDir);
    /// The folder to use for the cloud: the command line's when given, otherwise the file's
    /// (resolved against the save folder); "" means the cloud service's default.
    static std::string CloudFolder(const PlayerSettings& settings, const std::string& saveDir,
                                   const std::string& commandLineCloudDir);

    /// Start-up, after the save store has opened its folder: reads (or first writes) the
    /// player's settings and points the cloud service at the chosen folder, switched on or off.
    /// `--cloud-dir` (commandLineCloudDir, "" when not given) wins over the file's folder.
    static PlayerSettings ApplyCloudSettings(platform::CloudSave& cloud, const std::string& saveDir,
                                             const std::string& commandLineCloudDir);

    /// True for an address the browser may be asked to open: "https://" or "http://", a host
    /// name, and nothing but the characters of a web address (no spaces, quotes or controls).
    static bool IsWebAddress(const std::string& url);

    /// Forgets the kept build settings (tests that change the data folder's file).
    static void ClearCache();
};

}  // namespace core

#pragma once
#include <cstdint>
#include <string>

namespace app {

/// What the command line asked for.
struct Options {
    std::string saveDir;
    std::string dataDir;
    std::string cloudDir;
    uint64_t seed = 0;
    bool seedGiven = false;  ///< any number, 0 included, fixes the seed
    bool headless = false;
    std::string script;
    std::string screenshot;
    bool printStore = false;
    std::string listWidgets;  ///< a scene whose widgets to print
    bool autoplay = false;
    double duration = 0;
    std::string firstScene;
    bool verbose = false;
};

/// Exit codes of the program besides 0 (success) and 1 (a script's expectation failed or an
/// autoplayed battle got stuck).
constexpr int kExitUsage = 2;        ///< a malformed command line, script or game data
constexpr int kExitNotSaved = 3;     ///< the run ended and its progress could not be saved

/// "" when the options make sense together; otherwise what is wrong, for the player.
std::string CheckOptions(const Options& opt);

/// Sets up the engine and the game's services and runs until the player quits, the script
/// ends or the duration is over. Returns the process exit code.
int Run(const Options& opt);

}  // namespace app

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
    bool seedGiven = false;
    bool headless = false;
    std::string script;
    std::string screenshot;
    bool printStore = false;
    bool autoplay = false;
    double duration = 0;
    std::string firstScene;
};

/// Sets up the engine and the game's services and runs until the player quits, the script
/// ends or the duration is over. Returns the process exit code.
int Run(const Options& opt);

}  // namespace app

// Checks the game data (catalogues, scenes, maps) against what the rules expect of them, and
// opens every scene headless through the wake-up of its components to find faults of its data.
// Usage: validate_data [DATA_DIR]   (default: the source tree's data folder)
// Prints one line per problem and exits 1 when there is any, 0 when the data are sound.
#include <cstdio>
#include <string>

#include "core/Validator.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
        std::fprintf(stderr, "usage: %s [DATA_DIR]\n", argv[0]);
        return 2;
    }
    const std::string dataDir = argc == 2 ? argv[1] : RPG_DEFAULT_DATA_DIR;
    // What the scenes' components write to the log while they wake is not a finding.
    platform::Log::SetMuted(true);
    const auto problems = core::Validator::CheckDataDir(dataDir);
    for (const auto& line : problems) std::printf("%s\n", line.c_str());
    if (!problems.empty()) {
        std::fprintf(stderr, "%zu problem(s) in %s\n", problems.size(), dataDir.c_str());
        return 1;
    }
    std::printf("%s: the data are sound\n", dataDir.c_str());
    return 0;
}

// savekill: the helper of the save crash test. It saves the store over and over so that a test
// can kill it at any moment and check that the next start still finds a whole save.
//
//   savekill DIR              opens the save folder DIR and saves in a loop, raising Coins by
//                             one each time (from the value it loaded), until it is killed
//                             (it gives up by itself after a minute)
//   savekill --check DIR      opens DIR and prints "coins N"; exit 0 when the save was read
//                             cleanly, 3 when the start reported a problem
//   savekill --delays N SEED  prints N waits in seconds (one a line, 0.001 to 0.040), drawn
//                             from the game's random source, for the shell version of the test
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/SaveStore.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: savekill DIR | savekill --check DIR | savekill --delays N SEED\n");
    return 2;
}

int SaveForever(const std::string& dir) {
    platform::CloudSave cloud;  // never signed in: this is about the local copy only
    core::SaveStore store(cloud);
    if (!store.Open(dir)) {
        std::fprintf(stderr, "savekill: %s\n", store.StartupProblem().c_str());
        return 3;
    }
    // A save of a realistic size, so that a kill often lands in the middle of a write.
    std::string bands;
    for (int i = 0; i < 400; ++i) bands += std::to_string(i % 7) + ";";
    store.SetString("EnemyPawns", bands);
    store.SetString("EnemySpawnTime", bands);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int coins = store.GetInt("Coins") + 1; std::chrono::steady_clock::now() < giveUp;
         ++coins) {
        store.SetInt("Coins", coins);
        store.SetInt("GlobalTime", coins * 3);
        store.Save();
        if (!store.LastSaveSucceeded()) return 4;
    }
    return 0;
}

int Check(const std::string& dir) {
    platform::CloudSave cloud;
    core::SaveStore store(cloud);
    const bool clean = store.Open(dir);
    std::printf("coins %d\n", store.GetInt("Coins"));
    return clean ? 0 : 3;
}

int Delays(int count, unsigned long long seed) {
    platform::Random::Seed(seed);
    for (int i = 0; i < count; ++i)
        std::printf("%.6f\n", platform::Random::Range(1000, 40001) / 1e6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::Log::SetMuted(false);
    if (argc == 2 && argv[1][0] != '-') return SaveForever(argv[1]);
    if (argc == 3 && std::string(argv[1]) == "--check") return Check(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--delays")
        return Delays(std::atoi(argv[2]), std::strtoull(argv[3], nullptr, 10));
    return Usage();
}

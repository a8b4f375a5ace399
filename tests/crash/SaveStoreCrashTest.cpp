// Kills a program in the middle of its saves, again and again, and checks that every next start
// finds a whole save that is never older than one seen before.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/SaveStore.h"
#include "platform/CloudSave.h"
#include "platform/Random.h"

namespace {
namespace fs = std::filesystem;

/// The savekill tool: RPG_TOOLS_DIR when set, else beside this test program or the game
/// (tools are built into the root of the build folder).
fs::path FindSaveKill() {
    std::vector<fs::path> places;
    if (const char* dir = std::getenv("RPG_TOOLS_DIR")) places.emplace_back(dir);
    std::error_code ec;
    places.push_back(fs::read_symlink("/proc/self/exe", ec).parent_path());
    places.push_back(fs::path(RPG_BINARY).parent_path());
    for (const auto& p : places)
        if (!p.empty() && fs::exists(p / "savekill", ec)) return p / "savekill";
    return {};
}

pid_t Start(const fs::path& program, const std::string& dir) {
    // Everything exec needs is ready before the fork: the child only calls async-safe functions.
    std::string programText = program.string();
    std::vector<char*> argv = {programText.data(), const_cast<char*>(dir.c_str()), nullptr};
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that died
        if (::getppid() != parent) ::_exit(127);
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

TEST(SaveStoreCrash, AKilledSaveAlwaysLeavesAWholeSave) {
    const fs::path tool = FindSaveKill();
    ASSERT_FALSE(tool.empty()) << "savekill is not built: build every target, or set "
                                  "RPG_TOOLS_DIR to the folder that holds it";
    char pattern[] = "/tmp/rpg-crash-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);

    platform::Random::Seed(20240611);
    int seen = 0;
    for (int kill = 0; kill < 30; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        std::error_code ec;
        const auto before = fs::last_write_time(dir / core::SaveStore::kFileName, ec);
        const pid_t pid = Start(tool, dir.string());
        ASSERT_GT(pid, 0);
        // The kill must land inside the save loop, however slowly the tool starts (sanitizer
        // builds take a while): wait for this run's first save, then kill at a random moment.
        for (int waited = 0; waited < 10000; ++waited) {
            auto now = fs::last_write_time(dir / core::SaveStore::kFileName, ec);
            if (!ec && now != before) break;
            ::usleep(1000);
        }
        ::usleep(static_cast<useconds_t>(platform::Random::Range(0, 20001)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "savekill stopped by itself, status " << status;

        platform::CloudSave cloud;
        core::SaveStore store(cloud);
        EXPECT_TRUE(store.Open(dir.string()));
        EXPECT_EQ(store.StartupProblem(), "");
        EXPECT_GE(store.GetInt("Coins"), seen) << "an older save came back";
        seen = store.GetInt("Coins");
        if (seen > 0) {
            EXPECT_EQ(store.GetInt("GlobalTime"), seen * 3) << "a mixed save";
        }

        // The backup is a whole save too.
        if (fs::exists(dir / core::SaveStore::kBackupName)) {
            std::ifstream in(dir / core::SaveStore::kBackupName);
            std::stringstream text;
            text << in.rdbuf();
            auto backup = nlohmann::json::parse(text.str(), nullptr, false);
            ASSERT_FALSE(backup.is_discarded());
            EXPECT_LE(backup["keys"]["Coins"]["v"].get<int>(), seen);
        }
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_NE(e.path().filename().string().rfind("save.broken", 0), 0u) << e.path();
    }
    EXPECT_GT(seen, 0) << "no save ever completed between the kills";
    fs::remove_all(dir);
}

}  // namespace

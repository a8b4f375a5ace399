// The automatic player of the game binary: from a fresh save it plays the training course as a
// new player does and goes on into the open world; a hero that makes no progress fails the run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "TempFiles.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int rc = -1;
    std::string output;
};

Outcome RunGame(const fs::path& dir, const std::string& env, const std::string& args) {
    const fs::path out = dir / "out.txt";
    const std::string cmd = "cd " + dir.string() + " && " + env + " " + RPG_BINARY + " " + args + " > " + out.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testfiles::ReadFile(out)};
}

/// The number after `what` in the output ("battles 3"), or -1.
int Count(const std::string& text, const std::string& what) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(what + " (\\d+)"))) return -1;
    return std::stoi(m[1].str());
}

}  // namespace

TEST(Autoplay, PlaysTheCourseFromAFreshSaveIntoTheOpenWorld) {
    testfiles::TempFolder dir("autoplay-course");
    const Outcome run = RunGame(dir.path, "RPG_AUTOPLAY_WORLD_BATTLES=1 RPG_AUTOPLAY_SCALE=20",
                            "--headless --autoplay --seed 5 --save-dir save --duration 1800");
    ASSERT_EQ(run.rc, 0) << run.output;
    EXPECT_EQ(run.output.find("stuck"), std::string::npos) << run.output;
    // The summary: the course finished, and one battle of the world after the course's two.
    EXPECT_EQ(Count(run.output, "course stage"), 10) << run.output;
    EXPECT_GE(Count(run.output, "battles"), 3) << run.output;
    EXPECT_GE(Count(run.output, "won"), 2) << run.output;
    // A player walks there: the hero was never set down beside a goal he could not reach.
    EXPECT_EQ(Count(run.output, "set down"), 0) << run.output;

    const Outcome store = RunGame(dir.path, "", "--print-store --save-dir save");
    ASSERT_EQ(store.rc, 0) << store.output;
    const auto json = nlohmann::json::parse(store.output.substr(store.output.find('{')));
    EXPECT_EQ(json["Training"], 10);
    // The course's two battles were counted on the map (the world's ends the run at its result).
    EXPECT_GE(json["LogMatches"].get<int>(), 2);
    // The course's sword and army were taken up through the hero's windows.
    EXPECT_EQ(json["TrainingWeaponEquiped"], true);
    EXPECT_EQ(json["TrainingPawnsEquiped"], true);
}

TEST(Autoplay, WalksIntoTheForestByTheFordOnceTheBridgeHasFallen) {
    testfiles::TempFolder dir("autoplay-ford");
    // With seed 1 the world's first walk to the next zone comes a few minutes after the course,
    // whose end the old bridge falls at: the way east is the ford. The fallen bridge closes its
    // gap with a collider of its own, not with map cells; a way over the planks ends at it.
    const Outcome run = RunGame(dir.path, "RPG_AUTOPLAY_SCALE=20", "--headless --autoplay --seed 1 --save-dir save --duration 420");
    ASSERT_EQ(run.rc, 0) << run.output;
    EXPECT_GE(Count(run.output, "zones visited"), 2) << run.output;
    EXPECT_EQ(Count(run.output, "set down"), 0) << run.output;
}

TEST(Autoplay, FightsTheBandsItsArmyCanBeatAndWinsThem) {
    testfiles::TempFolder dir("autoplay-odds");
    // Past the course the hero walks every zone in turn, and the bands beyond the forest outclass
    // a new army many times over. A player turns away from them: each band fought was rated at
    // most 1.2 of the army's strength by the battle preview (above it the map warns of a much
    // stronger band), and most battles are won. (Three battles: the walk through every zone before
    // them is long, and the suite runs under the sanitizers too.)
    const Outcome run = RunGame(dir.path, "RPG_AUTOPLAY_SKIP_COURSE=1 RPG_AUTOPLAY_WORLD_BATTLES=3 RPG_AUTOPLAY_SCALE=20",
                                "--headless --autoplay --seed 1 --save-dir save --duration 3600");
    ASSERT_EQ(run.rc, 0) << run.output;
    const std::regex line(R"(battle \d+: (\w+),[^\n]*ratio ([0-9.]+|inf|nan))");
    int battles = 0, won = 0;
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), line); it != std::sregex_iterator(); ++it) {
        ++battles;
        won += (*it)[1] == "won";
        EXPECT_LE(std::stof((*it)[2].str()), 1.2f) << it->str();
    }
    EXPECT_EQ(battles, 3) << run.output;
    EXPECT_GE(won, 2) << run.output;
    EXPECT_GE(Count(run.output, "zones visited"), 2) << run.output;
}

TEST(Autoplay, AHeroWithoutProgressFailsTheRun) {
    testfiles::TempFolder dir("autoplay-stuck");
    // Nothing can be done within two seconds of play (the logo and the privacy screen take longer).
    const Outcome run = RunGame(dir.path, "RPG_AUTOPLAY_NO_PROGRESS=2", "--headless --autoplay --seed 1 --save-dir save --duration 60");
    EXPECT_EQ(run.rc, 1) << run.output;
    EXPECT_NE(run.output.find("stuck: no progress for 2 s"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("STUCK"), std::string::npos) << run.output;
}

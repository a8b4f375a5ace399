// Session scripts: parsing errors name their line; a failed expectation stops the run with 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/ui/Widget.h"

using namespace platform;
using namespace platform::headless;

TEST(ScriptParse, MalformedLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
    };
    for (Case c : {Case{"wait 1\nfly 2\n", 2}, Case{"# note\n\nwait soon\n", 3}, Case{"tap\n", 1},
                   Case{"expect text A \"unclosed\n", 1}, Case{"wait 1\nexpect colour A red\n", 2},
                   Case{"drag 1 2 3 4\n", 1}, Case{"wait 1\nwait nan\n", 2}, Case{"wait inf\n", 1},
                   Case{"press 1e999 2\n", 1}}) {
        SCOPED_TRACE(c.text);
        try {
            ParseScript(c.text);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_FALSE(e.message.empty());
        }
    }
    auto lines = ParseScript("  # comment\nexpect text Title \"Two words\"\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].number, 2);
    EXPECT_EQ(lines[0].args.back(), "Two words");
}

TEST(ScriptRun, FailedExpectationStopsAndNamesTheLine) {
    Log::SetMuted(true);
    Engine engine;
    nlohmann::json d = {{"ui", {{"name", "Canvas"}, {"type", "panel"}, {"children", {{{"name", "Title"}, {"type", "text"}, {"text", "Hello"}}}}}}};
    engine.OpenScene("S", d);
    std::map<std::string, std::string> store{{"Coins", "5"}};
    ScriptHooks hooks;
    hooks.getKey = [&](const std::string& k) -> std::optional<std::string> {
        auto it = store.find(k);
        if (it == store.end()) return std::nullopt;
        return it->second;
    };
    ScriptRunner runner(engine, hooks);
    EXPECT_EQ(runner.Run(ParseScript("expect scene S\nexpect text Title \"Hello\"\nexpect key Coins 5\n")), 0);
    EXPECT_EQ(runner.Run(ParseScript("wait 0.1\nexpect key Coins 6\nexpect scene S\n")), 1);
    EXPECT_NE(runner.failure().find("line 2"), std::string::npos);
    EXPECT_NE(runner.failure().find("Coins = 5"), std::string::npos);
    EXPECT_EQ(runner.Run(ParseScript("expect hidden Title\n")), 1);
    EXPECT_EQ(runner.Run(ParseScript("tap Nowhere\n")), 1);
}

TEST(ScriptRun, GameBinaryExitCodes) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "rpg_script_test";
    fs::create_directories(dir);
    auto run = [&](const std::string& script) {
        fs::path file = dir / "s.rpgs";
        std::ofstream(file) << script;
        std::string cmd = std::string(RPG_BINARY) + " --headless --seed 1 --save-dir " + (dir / "save").string() +
                          " --script " + file.string() + " > " + (dir / "out.txt").string() + " 2>&1";
        int status = std::system(cmd.c_str());
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(run("scene Demo\nexpect scene Demo\n"), 0);
    EXPECT_EQ(run("scene Demo\nexpect scene Elsewhere\n"), 1);
    EXPECT_EQ(run("scene Demo\nbogus 1\n"), 2);
    std::ifstream out(dir / "out.txt");
    std::string text((std::istreambuf_iterator<char>(out)), {});
    EXPECT_NE(text.find(":2:"), std::string::npos) << text;
}

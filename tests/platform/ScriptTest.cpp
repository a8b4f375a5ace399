// Session scripts and the game's command line: malformed lines name their line and exit 2, a
// failed expectation stops the run with 1, and every odd input is a clear error or does the
// sound thing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "TempFiles.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/ui/Widget.h"

using namespace platform;
using namespace platform::headless;
namespace fs = std::filesystem;

namespace {

/// The rules the game gives the parser: two store keys and two scenes exist.
ScriptRules SmallGame() {
    ScriptRules rules;
    rules.isKey = [](const std::string& k) { return k == "Coins" || k == "Sounds"; };
    rules.isScene = [](const std::string& s) { return s == "Map" || s == "Logo"; };
    return rules;
}

}  // namespace

TEST(ScriptParse, MalformedLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;  // a piece of the message
    };
    const Case cases[] = {
        {"wait 1\nfly 2\n", 2, "unknown command \"fly\""},
        {"# note\n\nwait soon\n", 3, "not a number"},
        {"tap\n", 1, "tap PATH"},
        {"expect text A \"unclosed\n", 1, "unclosed quote"},
        {"wait 1\nexpect colour A red\n", 2, "unknown expectation"},
        {"drag 1 2 3 4\n", 1, "drag X1 Y1 X2 Y2 SECONDS"},
        {"wait 1\nwait nan\n", 2, "not a number"},
        {"wait inf\n", 1, "not a number"},
        {"press 1e999 2\n", 1, "not a number"},
        // A trailing comment is a comment, so the count that is wrong is the real one.
        {"wait # how long?\n", 1, "wait SECONDS"},
        // Times: never negative, never so long that the run cannot end.
        {"wait -5\n", 1, "negative"},
        {"wait 1e12\n", 1, "too long"},
        {"key Space -1\n", 1, "negative"},
        {"drag 1 2 3 4 7200\n", 1, "too long"},
        // Keys the game does not know are not taken silently.
        {"key Upp 1\n", 1, "unknown key \"Upp\""},
        {"key F13 1\n", 1, "Escape"},
        // A key or scene that does not exist is a typo, not a failed expectation.
        {"expect key Coins 5\nexpect key Coin 5\n", 2, "no store key named \"Coin\""},
        {"set Gold 5\n", 1, "no store key named \"Gold\""},
        {"scene Mpa\n", 1, "no scene named \"Mpa\""},
        {"expect scene ../Map\n", 1, "no scene named"},
        // A byte-order mark is skipped at the start only.
        {"\xEF\xBB\xBFwait 1\n\xEF\xBB\xBFwait 1\n", 2, "unknown command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseScript(c.text, SmallGame());
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_NE(e.message.find(c.says), std::string::npos) << e.message;
        }
    }
}

TEST(ScriptParse, CommentsMarksAndKeyNamesAreReadAsMeant) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::vector<std::string>> lines;  // command then arguments, per line kept
    };
    const Case cases[] = {
        {"trailing comment", "wait 1 # a second\n", {{"wait", "1"}}},
        {"comment with a lone quote", "# the \"Fight! button\nwait 2\n", {{"wait", "2"}}},
        {"indented comment with a lone quote", "   # don't \" tap\n", {}},
        {"# inside quotes is text", "expect text Title \"#1 \\\"best\\\"\" # but this is not\n",
         {{"expect", "text", "Title", "#1 \"best\""}}},
        {"# inside a word is part of it", "tap Card#2\n", {{"tap", "Card#2"}}},
        {"byte-order mark, Windows line ends", "\xEF\xBB\xBFwait 1\r\nwait 2\r\n", {{"wait", "1"}, {"wait", "2"}}},
        {"key names in any case", "key escape 0.2\nkey UP 1\nkey w 0\nkey backSpace 0.1\n",
         {{"key", "Escape", "0.2"}, {"key", "Up", "1"}, {"key", "W", "0"}, {"key", "Backspace", "0.1"}}},
        {"the longest wait", "wait 3600\n", {{"wait", "3600"}}},
        {"keys and scenes that exist", "set Coins 5\nexpect key Sounds true\nscene Logo\n",
         {{"set", "Coins", "5"}, {"expect", "key", "Sounds", "true"}, {"scene", "Logo"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<std::string>> got;
        for (const auto& l : ParseScript(c.text, SmallGame())) {
            got.push_back({l.command});
            got.back().insert(got.back().end(), l.args.begin(), l.args.end());
        }
        EXPECT_EQ(got, c.lines);
    }
}

TEST(ScriptParse, AHugeBadLineIsNotEchoedWhole) {
    const std::string huge(50u << 20, 'x'), long_(1u << 20, '7');
    for (const std::string& text : {huge + "\n", "wait " + long_ + "x\n", "key " + long_ + " 1\n"}) {
        try {
            ParseScript(text);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_LT(e.message.size(), 400u);
            EXPECT_NE(e.message.find(" bytes)"), std::string::npos) << e.message;
        }
    }
    // Cut on a character boundary: the message stays UTF-8.
    EXPECT_EQ(Excerpt(std::string(79, 'a') + "\xC3\xA9tail"), std::string(79, 'a') + "... (85 bytes)");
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
    // A long text that fails is cut in the report.
    EXPECT_EQ(runner.Run(ParseScript("expect text Title \"" + std::string(100000, 'y') + "\"\n")), 1);
    EXPECT_LT(runner.failure().size(), 1000u);
    Log::SetMuted(false);
}

// ---------------------------------------------------------------------------------------------
// The game binary

namespace {

struct Outcome {
    int rc = -1;
    std::string output;  // stdout and stderr
};

/// Runs the game with these arguments in `dir` (the working folder), with a script when given.
Outcome RunGame(const fs::path& dir, const std::string& args, const std::string& script = "") {
    if (!script.empty()) testfiles::WriteFile(dir / "s.rpgs", script);
    const fs::path out = dir / "out.txt";
    const std::string cmd = "cd " + dir.string() + " && " + RPG_BINARY + " " + args + " > " + out.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testfiles::ReadFile(out)};
}

}  // namespace

TEST(GameBinary, TheCommandLineAndScriptsAsACarefulTool) {
    struct Case {
        const char* what;
        std::string args;  // after the binary; "s.rpgs" is the script, run in a fresh folder
        std::string script;
        int rc;
        const char* says;  // a piece of the output ("" for none)
        std::function<void(const fs::path& dir)> check;
    };
    const std::string play = "--headless --seed 1 --save-dir save --script s.rpgs";
    const Case cases[] = {
        {"a script that passes", play, "scene Demo\nexpect scene Demo # there\n", 0, "", nullptr},
        {"a failed expectation", play, "scene Demo\nexpect scene Map\n", 1, "expected: scene Map", nullptr},
        {"an unknown command names its line", play, "scene Demo\nbogus 1\n", 2, "s.rpgs:2: unknown command", nullptr},
        {"a key that does not exist is malformed", play, "expect key Coinz 0\n", 2, "no store key named \"Coinz\"", nullptr},
        {"a scene that does not exist", play, "scene Nowhere\n", 2, "no scene named", nullptr},
        {"a script that is not there", "--headless --save-dir save --script missing.rpgs", "", 2, "no script file", nullptr},
        {"a negative duration", "--headless --save-dir save --duration -3", "", 2, "--duration", nullptr},
        {"a duration beside a script", play + " --duration 5", "wait 1\n", 2, "--duration", nullptr},
        {"a screenshot without a script", "--headless --save-dir save --duration 1 --screenshot x.png", "", 2,
         "--screenshot needs --script", [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "x.png")); }},
        {"headless with nothing to run", "--headless --save-dir save", "", 2, "--headless needs", nullptr},
        {"an unknown first scene", "--headless --save-dir save --duration 1 --scene ../../etc", "", 2, "no scene named", nullptr},
        {"a seed of 0 is a seed", "--headless --seed 0 --save-dir save --duration 0.5", "", 0, "", nullptr},
        // The end picture goes where it is asked, the script's own beside it, folders made.
        {"screenshots and their folders", play + " --screenshot shots/deep/end.png",
         "scene Demo\nscreenshot mid.png\nscreenshot more/other.png\n", 0, "",
         [](const fs::path& dir) {
             EXPECT_TRUE(fs::exists(dir / "shots/deep/end.png"));
             EXPECT_TRUE(fs::exists(dir / "shots/deep/mid.png"));
             EXPECT_TRUE(fs::exists(dir / "shots/deep/more/other.png"));
             EXPECT_FALSE(fs::exists(dir / "shots/deep/shots"));
         }},
        // The end of a script session is the app quitting: the battle saves what it holds.
        {"the end of a script saves", play, "set Coins 77\nscene matchScene\nwait 0.5\nset Coins 78\n", 0, "",
         [](const fs::path& dir) {
             auto printed = RunGame(dir, "--print-store --save-dir save");
             EXPECT_NE(printed.output.find("\"Coins\": 78"), std::string::npos) << printed.output;
         }},
        // Reading the store touches nothing: no folder made, a damaged save left where it is.
        {"printing a store that is not there", "--print-store --save-dir none/here", "", 0, "\"Coins\": 0",
         [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "none")); }},
        {"listing a scene's widgets", "--list-widgets Privacy --save-dir none", "", 0, "AcceptButton\tbutton",
         [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "none")); }},
        {"listing a scene that does not exist", "--list-widgets Nowhere --save-dir none", "", 2, "no scene named", nullptr},
        // Battle moves are for developers: a normal run does not print them.
        {"a quiet battle", play, "set Training 10\nset Slot_1_Id 1\nset Slot_1_quant 5\nset Enemy_Slot_1_id 5\n"
         "set Enemy_Slot_1_quant 3\nset LastAutoBattle true\nscene matchScene\nwait 1.5\ntap StartButton\nwait 20\n", 0, "",
         [](const fs::path& dir) {
             const std::string out = testfiles::ReadFile(dir / "out.txt");
             EXPECT_EQ(out.find(" aims at "), std::string::npos) << out;
             EXPECT_EQ(out.find("Cloud load failed"), std::string::npos) << out;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::TempFolder dir("rpg-cli");
        const Outcome o = RunGame(dir.path, c.args, c.script);
        EXPECT_EQ(o.rc, c.rc) << o.output;
        if (*c.says) {
            EXPECT_NE(o.output.find(c.says), std::string::npos) << o.output;
        }
        if (c.check) c.check(dir.path);
    }
}

TEST(GameBinary, SeedZeroFixesTheBattleLikeAnyOtherSeed) {
    // The same auto-battle twice with --seed 0: the same losses and kills both times.
    const std::string battle =
        "set Training 10\nset AttackedEnemyLvl 3\nset LastAutoBattle true\nset LastTimeScale 3\n"
        "set Slot_1_Id 1\nset Slot_1_quant 10\nset Slot_2_Id 4\nset Slot_2_quant 8\n"
        "set Enemy_Slot_1_id 9\nset Enemy_Slot_1_quant 6\nset Enemy_Slot_2_id 17\nset Enemy_Slot_2_quant 5\n"
        "scene matchScene\nwait 1.5\ntap StartButton\nwait 25\n";
    std::vector<std::string> outcomes;
    for (int run = 0; run < 2; ++run) {
        testfiles::TempFolder dir("rpg-cli");
        ASSERT_EQ(RunGame(dir.path, "--headless --seed 0 --save-dir save --script s.rpgs", battle).rc, 0);
        const std::string store = RunGame(dir.path, "--print-store --save-dir save").output;
        std::string outcome;
        std::istringstream lines(store);
        for (std::string line; std::getline(lines, line);)
            if (line.find("_quant") != std::string::npos || line.find("\"Log") != std::string::npos) outcome += line;
        outcomes.push_back(outcome);
    }
    EXPECT_FALSE(outcomes[0].empty());
    EXPECT_EQ(outcomes[0], outcomes[1]);
}

TEST(GameBinary, PrintingTheStoreLeavesADamagedSaveWhereItIs) {
    testfiles::TempFolder dir("rpg-cli");
    fs::create_directories(dir.path / "save");
    testfiles::WriteFile(dir.path / "save" / "save.json", "{\"format\": 1, \"keys\": {\"Co");
    const Outcome o = RunGame(dir.path, "--print-store --save-dir save");
    EXPECT_EQ(o.rc, 0) << o.output;
    EXPECT_NE(o.output.find("could not be read"), std::string::npos) << o.output;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path / "save")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"save.json"});
    EXPECT_EQ(testfiles::ReadFile(dir.path / "save" / "save.json"), "{\"format\": 1, \"keys\": {\"Co");
}

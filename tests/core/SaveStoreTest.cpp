#include "core/SaveStore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <sys/wait.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "TempFiles.h"
#include "core/SaveNotice.h"
#include "platform/CloudSave.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/ui/Widget.h"

namespace {
namespace fs = std::filesystem;
using core::SaveStore;
using Json = nlohmann::ordered_json;

struct TempFolder : testfiles::TempFolder {
    TempFolder() : testfiles::TempFolder("rpg-store") {}
};
using testfiles::ReadFile;
using testfiles::WriteFile;

std::vector<fs::path> BrokenFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("save.broken-", 0) == 0) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

/// A store on its own cloud service, so tests never touch the game's instances.
struct Device {
    platform::CloudSave cloud;
    SaveStore store{cloud};
};

/// A save as the tests of the file itself want it: written, and what came of it known.
void SaveAndWait(SaveStore& store) {
    store.Save();
    store.WaitForWrites();
}

// ---------------------------------------------------------------------------------------------
// The key table

TEST(SaveStoreKeys, TableHas83UniqueKeysAndAFreshStoreReadsTheDefaults) {
    const auto& keys = SaveStore::Keys();
    ASSERT_EQ(keys.size(), 83u);
    std::set<std::string> names;
    for (const auto& k : keys) {
        names.insert(k.name);
        EXPECT_EQ(SaveStore::FindKey(k.name), &k) << k.name;
    }
    EXPECT_EQ(names.size(), 83u);
    EXPECT_STREQ(keys.front().name, "Slot_1_quant");
    EXPECT_STREQ(keys.back().name, "TrainingPawnsEquiped");

    Device d;
    const std::vector<std::pair<std::string, std::string>> defaults = {
        {"Sounds", "true"},        {"Vibration", "true"},       {"HealthVisible", "true"},
        {"PawnsVisible", "true"},  {"LastTimeScale", "1"},      {"PlayerChaged", "1"},
        {"QuestsAcceptedOnLvl", "1"}, {"Coins", "0"},           {"Training", "0"},
        {"Slot_1_quant", "0"},     {"Enemy_Slot_3_id", "0"},    {"GoogleSign", "false"},
        {"PrivacyAccept", "false"}, {"MatchRestarted", "false"}, {"AttackedEnemyId", "0"},
    };
    for (const auto& [key, text] : defaults) EXPECT_EQ(d.store.GetAsText(key), text) << key;

    const std::set<std::string> zeroTexts = {"Inventory_Id", "Inventory_Value", "Equiped_id",
                                             "Equiped_value", "ReserveId", "ReserveValue"};
    for (const auto& k : keys) {
        EXPECT_EQ(d.store.WriteTime(k.name), 0) << k.name;
        if (k.type == core::KeyType::String) {
            EXPECT_EQ(d.store.GetString(k.name), zeroTexts.count(k.name) ? "0" : "") << k.name;
        }
    }
}

TEST(SaveStoreKeys, UnknownNamesAndWrongTypesAreProgrammingErrors) {
    Device d;
    EXPECT_THROW(d.store.GetInt("Gold"), std::logic_error);
    EXPECT_THROW(d.store.SetBool("coins", true), std::logic_error);  // names are exact
    EXPECT_THROW(d.store.GetInt("Sounds"), std::logic_error);
    EXPECT_THROW(d.store.SetString("Coins", "5"), std::logic_error);
    EXPECT_THROW(d.store.GetBool("Inventory_Id"), std::logic_error);
    EXPECT_EQ(SaveStore::FindKey("Gold"), nullptr);
    // Scripts get an answer instead of an exception.
    EXPECT_FALSE(d.store.SetFromText("Gold", "5"));
    EXPECT_EQ(d.store.GetAsText("Gold"), "");
}

TEST(SaveStoreKeys, ScriptTextIsConvertedToTheKeyType) {
    struct Case {
        const char* key;
        const char* text;
        bool accepted;
        const char* readBack;  // the key's text afterwards
    };
    const Case cases[] = {
        {"Coins", "12", true, "12"},
        {"Coins", "-3", true, "-3"},
        {"Coins", "2147483647", true, "2147483647"},
        {"Coins", "2147483648", false, "0"},
        {"Coins", "12x", false, "0"},
        {"Coins", "", false, "0"},
        {"Coins", " 1", false, "0"},
        {"Sounds", "false", true, "false"},
        {"Sounds", "0", false, "true"},
        {"Sounds", "True", false, "true"},
        {"playerPosStrFirstLoc", "12.5;-3", true, "12.5;-3"},
        {"EnemyIsDead", "", true, ""},
    };
    for (const auto& c : cases) {
        Device d;
        EXPECT_EQ(d.store.SetFromText(c.key, c.text), c.accepted) << c.key << "=" << c.text;
        EXPECT_EQ(d.store.GetAsText(c.key), c.readBack) << c.key << "=" << c.text;
        EXPECT_EQ(d.store.WriteTime(c.key) != 0, c.accepted) << "a refused text writes nothing";
    }
}

TEST(SaveStoreKeys, ToJsonListsEveryKeyInOrderWithTypedValues) {
    Device d;
    d.store.SetInt("Coins", 250);
    d.store.SetBool("Sounds", false);
    d.store.SetString("ReserveId", "3;4;");
    Json j = d.store.ToJson();
    ASSERT_EQ(j.size(), 83u);
    std::size_t i = 0;
    for (const auto& [name, value] : j.items()) EXPECT_EQ(name, SaveStore::Keys()[i++].name);
    EXPECT_EQ(j["Coins"], 250);
    EXPECT_EQ(j["Sounds"], false);
    EXPECT_EQ(j["ReserveId"], "3;4;");
    EXPECT_TRUE(j["Training"].is_number_integer());
    EXPECT_TRUE(j["GoogleSign"].is_boolean());
    EXPECT_TRUE(j["EnemyIsDead"].is_string());
}

TEST(SaveStoreKeys, WriteTimesFollowTheWallClockAndEachWriteIsLaterThanTheLast) {
    Device d;
    const int64_t before = NowMs();
    d.store.SetInt("Crystal", 1);
    EXPECT_GE(d.store.WriteTime("Crystal"), before);
    EXPECT_LE(d.store.WriteTime("Crystal"), NowMs());
    // Far more writes than milliseconds pass: a later write must still carry a later time.
    int64_t last = 0;
    for (int i = 0; i < 200; ++i) {
        d.store.SetInt("Coins", i);
        EXPECT_GT(d.store.WriteTime("Coins"), last);
        last = d.store.WriteTime("Coins");
    }
    EXPECT_LE(last, NowMs() + 200);
}

// ---------------------------------------------------------------------------------------------
// The local copy

TEST(SaveStoreFile, SavedValuesAndWriteTimesSurviveARestart) {
    TempFolder dir;
    int64_t coinsWritten = 0;
    {
        Device d;
        EXPECT_TRUE(d.store.Open(dir.str()));
        d.store.SetInt("Coins", 12);
        d.store.SetBool("Sounds", false);
        d.store.SetString("EnemyIsDead", "1;0;1;");
        d.store.SetInt("AttackedEnemyId", -1);
        coinsWritten = d.store.WriteTime("Coins");
        SaveAndWait(d.store);
        EXPECT_TRUE(d.store.LastSaveSucceeded());
    }
    Json file = Json::parse(ReadFile(dir.path / "save.json"));
    EXPECT_EQ(file["format"], 1);
    EXPECT_EQ(file["game"], RPG_VERSION);
    EXPECT_EQ(file["keys"].size(), 83u);
    EXPECT_EQ(file["keys"]["Coins"]["v"], 12);
    EXPECT_EQ(file["keys"]["Coins"]["t"], coinsWritten);
    EXPECT_EQ(file["keys"]["Training"]["t"], 0);

    Device again;
    EXPECT_TRUE(again.store.Open(dir.str()));
    EXPECT_EQ(again.store.StartupProblem(), "");
    EXPECT_EQ(again.store.GetInt("Coins"), 12);
    EXPECT_FALSE(again.store.GetBool("Sounds"));
    EXPECT_EQ(again.store.GetString("EnemyIsDead"), "1;0;1;");
    EXPECT_EQ(again.store.GetInt("AttackedEnemyId"), -1);
    EXPECT_EQ(again.store.WriteTime("Coins"), coinsWritten);
    EXPECT_EQ(again.store.GetInt("PlayerChaged"), 1);
    Device third;
    EXPECT_TRUE(third.store.Open(dir.str()));
    EXPECT_TRUE(third.store.SameAs(again.store));
    // A write after the restart is later than every write before it.
    again.store.SetInt("Crystal", 1);
    EXPECT_GT(again.store.WriteTime("Crystal"), coinsWritten);
    EXPECT_FALSE(third.store.SameAs(again.store));
}

TEST(SaveStoreFile, TheSaveTextIsTheDocumentLaidOutAsTheFileAlwaysHadIt) {
    // Values that need escaping or sit at the edges of their type: the text written straight
    // from the store must be byte for byte the dump of the document.
    const char* texts[] = {"", "1;2;3;", "quote \" and \\ backslash", "tab\tnew\nline\r\b\f",
                           "\x01\x1f control \x7f", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x90\x89"};
    for (const char* text : texts) {
        Device d;
        d.store.SetString("EnemyPawns", text);
        d.store.SetInt("Coins", std::numeric_limits<int>::min());
        d.store.SetInt("Crystal", std::numeric_limits<int>::max());
        d.store.SetBool("Sounds", false);
        std::string out = "left over from the last save";
        d.store.SerialiseDocument(out);
        EXPECT_EQ(out, d.store.ToDocument().dump(1, '\t')) << text;
    }
}

TEST(SaveStoreFile, EveryWayAValueChangesReachesTheNextSaveText) {
    // The text of a save is put together from each key's entry as it was laid out last time: a
    // change that did not mark its key would leave the old value in the file. One store goes
    // through every way its values change, saving after each; the file must always be the whole
    // document laid out afresh.
    TempFolder dir, other;
    {
        Device elsewhere;  // a save of another device, read in by Open
        elsewhere.store.Open(other.str());
        elsewhere.store.SetInt("Coins", 900);
        elsewhere.store.SetString("EnemyLvls", "3;3;4;");
        SaveAndWait(elsewhere.store);
    }
    Device cloud;  // a copy written later than everything in the store: merged key by key
    cloud.store.SetString("AcceptedQuests", "7;8;");
    cloud.store.SetBool("Vibration", false);

    Device d;
    d.store.Open(dir.str());
    struct Step {
        const char* what;
        std::function<void(SaveStore&)> change;
    };
    const Step steps[] = {
        {"the first save", [](SaveStore&) {}},
        {"a number", [](SaveStore& s) { s.SetInt("Coins", 41); }},
        {"the same number again (only its write time changes)", [](SaveStore& s) { s.SetInt("Coins", 41); }},
        {"the first key and the last", [](SaveStore& s) {
             s.SetInt("Slot_1_quant", -7);
             s.SetBool("TrainingPawnsEquiped", true);
         }},
        {"a flag", [](SaveStore& s) { s.SetBool("Sounds", false); }},
        {"a list grown", [](SaveStore& s) { s.SetString("EnemyIsDead", std::string(3000, '1') + ";"); }},
        {"the list shrunk", [](SaveStore& s) { s.SetString("EnemyIsDead", "0;"); }},
        {"a text with escapes", [](SaveStore& s) { s.SetString("playerPosStrFirstLoc", "a\"b\\c\td\x01"); }},
        {"a text that is not UTF-8", [](SaveStore& s) { s.SetString("playerPosStrFirstLoc", "1;\xff;"); }},
        {"a text emptied", [](SaveStore& s) { s.SetString("playerPosStrFirstLoc", ""); }},
        {"a script's set", [](SaveStore& s) { ASSERT_TRUE(s.SetFromText("Crystal", "-2147483648")); }},
        {"a refused script set", [](SaveStore& s) { ASSERT_FALSE(s.SetFromText("Crystal", "x")); }},
        {"the cloud copy merged", [&](SaveStore& s) { ASSERT_TRUE(s.MergeDocument(cloud.store.ToDocument())); }},
        {"every key back to its default", [](SaveStore& s) { s.ResetToDefaults(); }},
        {"another save folder opened", [&](SaveStore& s) { ASSERT_TRUE(s.Open(other.str())); }},
        {"a change after the open", [](SaveStore& s) { s.SetString("EnemyLvls", "5;"); }},
    };
    std::string text;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(d.store);
        SaveAndWait(d.store);
        ASSERT_TRUE(d.store.LastSaveSucceeded());
        const std::string whole = d.store.ToDocument().dump(1, '\t', false, Json::error_handler_t::replace);
        d.store.SerialiseDocument(text);
        EXPECT_EQ(text, whole);
        EXPECT_EQ(ReadFile(fs::path(d.store.SaveDir()) / "save.json"), whole);
    }
    EXPECT_EQ(d.store.GetInt("Coins"), 900) << "the last folder's save was read";
}

TEST(SaveStoreFile, TextThatIsNotUtf8StillSavesAndUploads) {
    // A script or a damaged list may put any bytes into a text key; the save must not fail
    // (it used to throw out of Save()). The bad bytes are written as U+FFFD, the rest is kept.
    TempFolder dir;
    {
        Device d;
        d.store.Open(dir.str());
        d.cloud.SetFolder((dir.path / "cloud").string());
        ASSERT_TRUE(d.cloud.SignIn(false));
        d.store.SetString("EnemyPawns", "1;\xff;2\xc3;");
        d.store.SetInt("Coins", 4);
        ASSERT_NO_THROW(d.store.Save());
        d.store.WaitForWrites();
        EXPECT_TRUE(d.store.LastSaveSucceeded());
        d.cloud.WaitIdle();
    }
    for (const fs::path& file : {dir.path / "save.json", dir.path / "cloud" / "cloud-save.json"}) {
        Json doc = Json::parse(ReadFile(file));
        EXPECT_EQ(doc["keys"]["EnemyPawns"]["v"], "1;\xef\xbf\xbd;2\xef\xbf\xbd;") << file;
        EXPECT_EQ(doc["keys"]["Coins"]["v"], 4) << file;
    }
    Device again;
    EXPECT_TRUE(again.store.Open(dir.str()));
    EXPECT_EQ(again.store.GetInt("Coins"), 4);
}

TEST(SaveStoreFile, AStoreOnOtherFileCallsKeepsItsFolderAndItsCopiesThereAlone) {
    // Everything the store does with its folder goes through its file calls: making the folder,
    // asking for its copies, making it again when it went away while the game ran.
    TempFolder disk;
    const std::string dir = (disk.path / "in-memory" / "save").string();
    platform::MemoryFiles files;
    for (const bool here : {false, true}) {
        SCOPED_TRACE(here ? "written on the saving thread" : "written by the writer thread");
        files.Clear();
        Device d;
        d.store.SetFileCalls(&files);
        d.store.SetWriteOnCallerThread(here);
        ASSERT_TRUE(d.store.Open(dir));
        EXPECT_EQ(files.List((disk.path / "in-memory").string()), std::vector<std::string>{"save"});
        d.store.SetInt("Coins", 5);
        SaveAndWait(d.store);
        d.store.SetInt("Coins", 6);
        SaveAndWait(d.store);
        EXPECT_FALSE(fs::exists(disk.path / "in-memory")) << "nothing reached the disk";

        Device again;
        again.store.SetFileCalls(&files);
        ASSERT_TRUE(again.store.Open(dir));
        EXPECT_EQ(again.store.GetInt("Coins"), 6) << "the save there is found";
        files.Unlink((dir + "/save.json").c_str());
        EXPECT_TRUE(again.store.Open(dir));
        EXPECT_EQ(again.store.GetInt("Coins"), 5) << "and without it, its backup";

        files.Clear();  // the folder went away
        d.store.SetInt("Coins", 7);
        SaveAndWait(d.store);
        EXPECT_TRUE(d.store.LastSaveSucceeded());
        ASSERT_TRUE(again.store.Open(dir));
        EXPECT_EQ(again.store.GetInt("Coins"), 7);
    }
}

TEST(SaveStoreFile, AWriteWithoutSaveIsLostOnRestart) {
    TempFolder dir;
    {
        Device d;
        d.store.Open(dir.str());
        d.store.SetInt("Coins", 5);
        d.store.Save();
        d.store.SetInt("Coins", 99);
        d.store.SetInt("Training", 4);
    }
    Device again;
    again.store.Open(dir.str());
    EXPECT_EQ(again.store.GetInt("Coins"), 5);
    EXPECT_EQ(again.store.GetInt("Training"), 0);
}

TEST(SaveStoreFile, ThePreviousSaveIsKeptAsTheBackup) {
    TempFolder dir;
    Device d;
    d.store.Open(dir.str());
    d.store.SetInt("Coins", 1);
    SaveAndWait(d.store);
    d.store.SetInt("Coins", 2);
    SaveAndWait(d.store);
    EXPECT_EQ(Json::parse(ReadFile(dir.path / "save.json"))["keys"]["Coins"]["v"], 2);
    EXPECT_EQ(Json::parse(ReadFile(dir.path / "save.json.bak"))["keys"]["Coins"]["v"], 1);
    EXPECT_FALSE(fs::exists(dir.path / "save.json.tmp"));
    EXPECT_FALSE(fs::exists(dir.path / "save.json.bak.tmp"));
}

TEST(SaveStoreFile, EverySaveKeepsThePreviousOneAsTheBackupWhileTheOldestIsRecycled) {
    TempFolder dir;
    Device d;
    d.store.Open(dir.str());
    for (int coins = 1; coins <= 5; ++coins) {
        d.store.SetInt("Coins", coins);
        SaveAndWait(d.store);
        ASSERT_TRUE(d.store.LastSaveSucceeded());
        EXPECT_EQ(Json::parse(ReadFile(dir.path / "save.json"))["keys"]["Coins"]["v"], coins);
        if (coins > 1) {
            EXPECT_EQ(Json::parse(ReadFile(dir.path / "save.json.bak"))["keys"]["Coins"]["v"], coins - 1);
        }
        EXPECT_FALSE(fs::exists(dir.path / "save.json.tmp"));
        EXPECT_FALSE(fs::exists(dir.path / "save.json.bak.tmp"));
    }
}

TEST(SaveStoreFile, TheBackupIsWrittenOverOnlyWhenItIsAFileOfItsOwnBesideTheSave) {
    // The oldest copy is reused for the next save's temporary file, except where that would
    // write over something that must be kept.
    enum class Setup { BackupIsTheSave, OnlyTheBackupIsLeft, BackupIsALink };
    for (Setup setup : {Setup::BackupIsTheSave, Setup::OnlyTheBackupIsLeft, Setup::BackupIsALink}) {
        SCOPED_TRACE(static_cast<int>(setup));
        TempFolder dir;
        const fs::path main = dir.path / "save.json";
        const fs::path backup = dir.path / "save.json.bak";
        const fs::path outside = dir.path / "keep.txt";
        {
            Device d;
            d.store.Open(dir.str());
            for (int coins : {1, 2}) {
                d.store.SetInt("Coins", coins);
                SaveAndWait(d.store);
            }
        }
        switch (setup) {
            case Setup::BackupIsTheSave:  // a save cut off right after linking the backup
                fs::remove(backup);
                fs::create_hard_link(main, backup);
                break;
            case Setup::OnlyTheBackupIsLeft:  // the save is lost; the backup is all there is
                fs::remove(main);
                break;
            case Setup::BackupIsALink:
                WriteFile(outside, "not a save");
                fs::remove(backup);
                fs::create_symlink(outside, backup);
                break;
        }
        Device d;
        d.store.Open(dir.str());
        const int loaded = d.store.GetInt("Coins");
        d.store.SetInt("Coins", 10);
        SaveAndWait(d.store);
        ASSERT_TRUE(d.store.LastSaveSucceeded());
        EXPECT_EQ(Json::parse(ReadFile(main))["keys"]["Coins"]["v"], 10);
        switch (setup) {
            case Setup::BackupIsTheSave:  // the save it was read from is the backup now
                EXPECT_EQ(Json::parse(ReadFile(backup))["keys"]["Coins"]["v"], loaded);
                EXPECT_EQ(loaded, 2);
                break;
            case Setup::OnlyTheBackupIsLeft:  // the only copy there was stays as it was
                EXPECT_EQ(loaded, 1);
                EXPECT_EQ(Json::parse(ReadFile(backup))["keys"]["Coins"]["v"], 1);
                break;
            case Setup::BackupIsALink:  // what the link pointed at is never written
                EXPECT_EQ(ReadFile(outside), "not a save");
                EXPECT_EQ(Json::parse(ReadFile(backup))["keys"]["Coins"]["v"], 2);
                break;
        }
    }
}

TEST(SaveStoreFile, AFailedSaveKeepsThePreviousOneAndIsRetriedByTheNextSave) {
    TempFolder dir;
    Device d;
    d.store.Open(dir.str());
    d.store.SetInt("Coins", 1);
    SaveAndWait(d.store);
    // Something in the way of the temporary file: the save cannot be written.
    fs::create_directories(dir.path / "save.json.tmp" / "blocker");
    platform::Log::Clear();
    d.store.SetInt("Coins", 2);
    SaveAndWait(d.store);
    EXPECT_FALSE(d.store.LastSaveSucceeded());
    EXPECT_TRUE(platform::Log::Contains("Saving failed"));
    EXPECT_EQ(Json::parse(ReadFile(dir.path / "save.json"))["keys"]["Coins"]["v"], 1);

    fs::remove_all(dir.path / "save.json.tmp");
    SaveAndWait(d.store);  // nothing written in between: the earlier change still has to reach disk
    EXPECT_TRUE(d.store.LastSaveSucceeded());
    Device again;
    again.store.Open(dir.str());
    EXPECT_EQ(again.store.GetInt("Coins"), 2);
}

TEST(SaveStoreFile, AnUnreadableSaveIsSetAsideAndTheGameStillStarts) {
    // A good save with Coins 7, as written by the game.
    TempFolder source;
    {
        Device d;
        d.store.Open(source.str());
        d.store.SetInt("Coins", 7);
        SaveAndWait(d.store);
    }
    const std::string good = ReadFile(source.path / "save.json");
    platform::Random::Seed(4242);
    std::string noise;
    for (int i = 0; i < 3000; ++i) noise += static_cast<char>(platform::Random::Range(0, 256));

    enum class Backup { None, Good, Damaged };
    struct Case {
        const char* what;
        std::optional<std::string> main;  // nullopt: no save.json at all
        Backup backup;
        int coins;               // after the start
        std::size_t broken;      // files set aside
        const char* ending;      // of the startup message; "" for none
    };
    const Case cases[] = {
        {"random bytes, backup", noise, Backup::Good, 7, 1, "; the backup was loaded."},
        {"random bytes, no backup", noise, Backup::None, 0, 1, "; the game started fresh."},
        {"cut short", good.substr(0, good.size() / 2), Backup::Good, 7, 1,
         "; the backup was loaded."},
        {"empty file", std::string(), Backup::None, 0, 1, "; the game started fresh."},
        {"not a save object", std::string("[1,2,3]"), Backup::Good, 7, 1,
         "; the backup was loaded."},
        {"no keys", std::string(R"({"format":1,"keys":[]})"), Backup::None, 0, 1,
         "; the game started fresh."},
        {"newer format", std::string(R"({"format":2,"keys":{}})"), Backup::Good, 7, 1,
         "; the backup was loaded."},
        {"backup damaged too", noise, Backup::Damaged, 0, 2, "; the game started fresh."},
        {"only a damaged backup", std::nullopt, Backup::Damaged, 0, 1,
         "; the game started fresh."},
        {"only a good backup", std::nullopt, Backup::Good, 7, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        if (c.main) WriteFile(dir.path / "save.json", *c.main);
        if (c.backup == Backup::Good) WriteFile(dir.path / "save.json.bak", good);
        if (c.backup == Backup::Damaged) WriteFile(dir.path / "save.json.bak", "{\"form");

        platform::Log::Clear();
        Device d;
        EXPECT_EQ(d.store.Open(dir.str()), c.broken == 0);
        EXPECT_EQ(d.store.GetInt("Coins"), c.coins);
        const auto broken = BrokenFiles(dir.path);
        ASSERT_EQ(broken.size(), c.broken);
        if (c.broken == 0) {
            EXPECT_EQ(d.store.StartupProblem(), "");
            continue;
        }
        // The message names the file the player's save now sits in, which still holds it.
        const std::string& message = d.store.StartupProblem();
        const std::string start = "Your save could not be read; it was kept as ";
        ASSERT_EQ(message.rfind(start, 0), 0u) << message;
        ASSERT_TRUE(message.ends_with(c.ending)) << message;
        const fs::path kept = dir.path / message.substr(start.size(), message.size() -
                                                        start.size() - strlen(c.ending));
        EXPECT_EQ(ReadFile(kept), c.main ? *c.main : std::string("{\"form"));
        EXPECT_EQ(kept.extension(), ".json");
        EXPECT_TRUE(platform::Log::Contains(d.store.StartupProblem()));
        EXPECT_FALSE(fs::exists(dir.path / "save.json"));

        // Playing on writes a new save beside the damaged one.
        d.store.SetInt("Training", 3);
        SaveAndWait(d.store);
        d.store.SetInt("Training", 4);
        SaveAndWait(d.store);
        EXPECT_EQ(BrokenFiles(dir.path).size(), c.broken);
        EXPECT_EQ(ReadFile(kept), c.main ? *c.main : std::string("{\"form"));
        Device again;
        EXPECT_TRUE(again.store.Open(dir.str()));
        EXPECT_EQ(again.store.GetInt("Training"), 4);
        EXPECT_EQ(again.store.GetInt("Coins"), c.coins);
    }
}

TEST(SaveStoreFile, ASecondDamagedSaveNeverReplacesTheFirst) {
    TempFolder dir;
    WriteFile(dir.path / "save.json", "first damage");
    Device d;
    d.store.Open(dir.str());
    WriteFile(dir.path / "save.json", "second damage");  // within the same second, usually
    Device again;
    again.store.Open(dir.str());
    const auto broken = BrokenFiles(dir.path);
    ASSERT_EQ(broken.size(), 2u);
    std::set<std::string> contents = {ReadFile(broken[0]), ReadFile(broken[1])};
    EXPECT_EQ(contents, (std::set<std::string>{"first damage", "second damage"}));
    EXPECT_NE(d.store.StartupProblem(), again.store.StartupProblem());
}

TEST(SaveStoreFile, ValuesThatDoNotFitTheirKeyTakeTheirDefaultAndTheRestIsKept) {
    TempFolder dir;
    WriteFile(dir.path / "save.json", R"({"format":1,"game":"0.0.1","keys":{
        "Coins":{"v":"12","t":5},
        "Crystal":{"v":1.5,"t":5},
        "Training":{"v":4294967296,"t":5},
        "LogWins":{"v":-2147483649,"t":5},
        "Sounds":{"v":0,"t":5},
        "EnemyIsDead":{"v":5,"t":5},
        "Zone":{"t":5},
        "LogMatches":42,
        "Slot_1_Id":{"v":3,"t":5},
        "Slot_1_quant":{"v":-2147483648,"t":6},
        "ReserveId":{"v":"2;","t":7},
        "Vibration":{"v":false,"t":8},
        "GlobalTime":{"v":9,"t":"soon"},
        "Gold":{"v":5,"t":9}
    }})");
    platform::Log::Clear();
    Device d;
    EXPECT_TRUE(d.store.Open(dir.str()));
    EXPECT_EQ(d.store.StartupProblem(), "");
    EXPECT_TRUE(BrokenFiles(dir.path).empty());

    for (const char* key : {"Coins", "Crystal", "Training", "LogWins", "Zone", "LogMatches"})
        EXPECT_EQ(d.store.GetInt(key), 0) << key;
    EXPECT_TRUE(d.store.GetBool("Sounds"));
    EXPECT_EQ(d.store.GetString("EnemyIsDead"), "");
    EXPECT_TRUE(platform::Log::Contains("Coins, Crystal, Training, LogWins, Sounds, EnemyIsDead"));

    EXPECT_EQ(d.store.GetInt("Slot_1_Id"), 3);
    EXPECT_EQ(d.store.GetInt("Slot_1_quant"), -2147483648);
    EXPECT_EQ(d.store.GetString("ReserveId"), "2;");
    EXPECT_FALSE(d.store.GetBool("Vibration"));
    EXPECT_EQ(d.store.WriteTime("Vibration"), 8);
    EXPECT_EQ(d.store.GetInt("GlobalTime"), 9);  // the value is sound; its time is not
    EXPECT_EQ(d.store.WriteTime("GlobalTime"), 0);

    // The repaired store is what the next save writes.
    SaveAndWait(d.store);
    EXPECT_EQ(Json::parse(ReadFile(dir.path / "save.json"))["keys"]["Coins"]["v"], 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Saves that fail: faults put into the file system calls, and the notice on screen

namespace faults {

/// The system's file calls, with one of them failing while `call` is set: every time it is made
/// (as a full disk or a folder that cannot be written keeps failing). A failing write first
/// writes half of what it is given, as a disk that fills up does.
struct FaultyFiles : platform::FileCalls {
    std::string call;  // "" for none
    int code = 0;
    std::atomic<int> writes = 0;  // writes asked for, failing or not (counted on the writer thread)
    bool Fails(const char* name) {
        if (call != name) return false;
        errno = code;
        return true;
    }
    int Open(const char* path, int flags, unsigned mode) override {
        return Fails("open") ? -1 : FileCalls::Open(path, flags, mode);
    }
    long Write(int fd, const void* data, std::size_t size) override {
        ++writes;
        if (call == "write" && size > 1) {
            FileCalls::Write(fd, data, size / 2);
            errno = code;
            return -1;
        }
        return FileCalls::Write(fd, data, size);
    }
    int Fsync(int fd) override { return Fails("fsync") ? -1 : FileCalls::Fsync(fd); }
    int Close(int fd) override {
        const int rc = FileCalls::Close(fd);  // the descriptor is gone either way
        return Fails("close") ? -1 : rc;
    }
    int Rename(const char* from, const char* to) override {
        return Fails("rename") ? -1 : FileCalls::Rename(from, to);
    }
    int Link(const char* from, const char* to) override {
        return Fails("link") ? -1 : FileCalls::Link(from, to);
    }
};

int CoinsOnDisk(const fs::path& dir) {
    Device d;
    d.store.Open(dir.string());
    return d.store.GetInt("Coins");
}

}  // namespace faults

TEST(SaveStoreFaults, ASaveThatFailsAnywhereIsReportedAsFailedAndLosesNothing) {
    struct Case {
        const char* what;
        const char* call;
        int code;
        bool saves;         // the save succeeds all the same
        const char* cause;  // what the notice says
    };
    const Case cases[] = {
        {"a full disk", "write", ENOSPC, false, "the disk is full"},
        {"a full quota", "write", EDQUOT, false, "the disk is full"},
        {"a flush that fails", "fsync", EIO, false, "the disk reported an error"},
        {"a folder the game may not write in", "open", EACCES, false, "not allowed to write"},
        {"a disk that can only be read", "open", EROFS, false, "can only be read"},
        {"a rename that fails", "rename", EIO, false, "the disk reported an error"},
        {"a close that fails", "close", EIO, false, "the disk reported an error"},
        {"a file system without hard links", "link", EPERM, true, ""},
    };
    // The same with the writes made on the thread that saves (the fuzzers and tests).
    for (const bool here : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (here ? ", written on the saving thread" : ""));
            TempFolder dir;
            faults::FaultyFiles files;
            Device d;
            d.store.SetFileCalls(&files);
            d.store.SetWriteOnCallerThread(here);
            d.store.Open(dir.str());
            d.store.SetInt("Coins", 1);
            SaveAndWait(d.store);
            d.store.SetInt("Coins", 2);
            SaveAndWait(d.store);  // the save of 1 is the backup now
            ASSERT_TRUE(d.store.LastSaveSucceeded());
            ASSERT_EQ(d.store.SaveProblem(), "");

            files.call = c.call;
            files.code = c.code;
            d.store.SetInt("Coins", 3);
            SaveAndWait(d.store);
            EXPECT_EQ(d.store.LastSaveSucceeded(), c.saves);
            EXPECT_EQ(faults::CoinsOnDisk(dir.path), c.saves ? 3 : 2);
            EXPECT_FALSE(fs::exists(dir.path / "save.json.tmp"));
            EXPECT_TRUE(fs::exists(dir.path / "save.json.bak")) << "the backup is kept";
            if (c.saves) continue;
            EXPECT_NE(d.store.SaveProblem().find(c.cause), std::string::npos) << d.store.SaveProblem();
            EXPECT_NE(d.store.SaveProblem().find(dir.str()), std::string::npos) << "where";
            EXPECT_NE(d.store.SaveProblem().find("keeps trying"), std::string::npos);
            // Still failing: tried again, still reported.
            d.store.RetryFailedSave();
            d.store.WaitForWrites();
            EXPECT_FALSE(d.store.LastSaveSucceeded());

            files.call.clear();  // space freed, the folder made writable again
            // Back to the writer thread, which has never run yet, for the retry.
            if (here) d.store.SetWriteOnCallerThread(false);
            d.store.RetryFailedSave();
            d.store.WaitForWrites();
            EXPECT_TRUE(d.store.LastSaveSucceeded());
            EXPECT_EQ(d.store.SaveProblem(), "");
            EXPECT_EQ(faults::CoinsOnDisk(dir.path), 3);
        }
}

TEST(SaveStoreFaults, TheRetryWritesTheSaveThatFailedAndTheNextSaveTheRest) {
    TempFolder dir;
    faults::FaultyFiles files;
    Device d;
    d.store.SetFileCalls(&files);
    d.store.Open(dir.str());
    files.call = "write";
    files.code = ENOSPC;
    d.store.SetInt("Coins", 5);
    SaveAndWait(d.store);
    d.store.SetInt("Crystal", 9);  // written after the failed save, not yet saved by the game
    files.call.clear();
    d.store.RetryFailedSave();
    d.store.WaitForWrites();
    ASSERT_TRUE(d.store.LastSaveSucceeded());
    {
        Device after;
        after.store.Open(dir.str());
        EXPECT_EQ(after.store.GetInt("Coins"), 5);
        EXPECT_EQ(after.store.GetInt("Crystal"), 0) << "what the game asked to save, no more";
    }
    SaveAndWait(d.store);
    Device after;
    after.store.Open(dir.str());
    EXPECT_EQ(after.store.GetInt("Crystal"), 9);
}

// ---------------------------------------------------------------------------------------------
// The writer thread: saves written off the main thread, merged while one is being written

namespace writer {

/// The system's file calls, where the making of each temporary file can be held up at a gate
/// (a slow disk) and made to fail or not, save by save, in the order planned.
struct GatedFiles : platform::FileCalls {
    std::string target;  ///< a rename onto this path is one save written

    int Open(const char* path, int flags, unsigned mode) override {
        if (std::string_view(path).ends_with(".tmp")) {
            std::unique_lock lock(mutex_);
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !holding_; });
            --held_;
            const bool fail = !plan_.empty() && plan_.front();
            if (!plan_.empty()) plan_.pop_front();
            if (fail) {
                errno = ENOSPC;
                return -1;
            }
        }
        return FileCalls::Open(path, flags, mode);
    }
    int Rename(const char* from, const char* to) override {
        {
            std::lock_guard lock(mutex_);
            if (target == to) ++renames_;
        }
        return FileCalls::Rename(from, to);
    }

    /// From now on every save waits at the gate; `fails` says, save by save, which fail.
    void Hold(std::deque<bool> fails = {}) {
        std::lock_guard lock(mutex_);
        holding_ = true;
        plan_ = std::move(fails);
    }
    void WaitUntilASaveIsHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_ > 0; });
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    int Renames() {
        std::lock_guard lock(mutex_);
        return renames_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    int held_ = 0;
    int renames_ = 0;
    std::deque<bool> plan_;
};

std::string Fnv1a(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3u;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace writer

TEST(SaveStoreWriter, SavesThatArriveDuringAWriteMergeIntoTheNewestAndItsOutcomeIsTheOneReported) {
    struct Case {
        bool firstFails, newestFails;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string("first ") + (c.firstFails ? "fails" : "written") + ", newest " +
                     (c.newestFails ? "fails" : "written"));
        platform::Log::SetMuted(true);
        TempFolder dir;
        writer::GatedFiles files;
        files.target = (dir.path / "save.json").string();
        Device d;
        d.store.SetFileCalls(&files);
        d.store.Open(dir.str());
        d.store.SetWriteJournal((dir.path / "journal").string());

        files.Hold({c.firstFails, c.newestFails});
        d.store.SetInt("Coins", 1);
        d.store.Save();
        files.WaitUntilASaveIsHeld();
        // The disk is slow: these saves come while the first is still being written, and the
        // main thread never waits for it. Each also changes a key of its own.
        const char* ownKeys[] = {"Crystal", "Experience", "EnemyLvls", "Sounds"};
        for (int coins = 2; coins <= 5; ++coins) {
            d.store.SetInt("Coins", coins);
            ASSERT_TRUE(d.store.SetFromText(ownKeys[coins - 2], coins == 5 ? "false" : std::to_string(coins)));
            d.store.Save();
        }
        files.Release();
        d.store.WaitForWrites();

        const auto counts = d.store.Counts();
        EXPECT_EQ(counts.saves, 5u);
        EXPECT_EQ(counts.merged, 3u) << "saves 2 to 4 were replaced by 5 before they were written";
        EXPECT_EQ(counts.writes, 2u);
        EXPECT_EQ(files.Renames(), int(!c.firstFails) + int(!c.newestFails));
        EXPECT_EQ(faults::CoinsOnDisk(dir.path), c.newestFails ? (c.firstFails ? 0 : 1) : 5);
        // What is reported is what came of the newest save: an earlier success never hides its
        // failure, and an earlier failure is over once it is written.
        EXPECT_EQ(d.store.LastSaveSucceeded(), !c.newestFails);
        EXPECT_EQ(d.store.SaveProblem().find("the disk is full") != std::string::npos, c.newestFails);

        // The journal numbers the saves as they were asked for, and names the text each wrote.
        const auto journal = writer::Lines(ReadFile(dir.path / "journal"));
        ASSERT_EQ(journal.size(), 4u);
        EXPECT_EQ(journal[0].substr(0, 8), "begin 1 ");
        EXPECT_EQ(journal[1], c.firstFails ? "done 1 failed" : "done 1 ok");
        EXPECT_EQ(journal[3], c.newestFails ? "done 5 failed" : "done 5 ok");
        if (!c.newestFails) {
            EXPECT_EQ(ReadFile(dir.path / "save.json"), d.store.ToDocument().dump(1, '\t'))
                << "the newest save holds the changes of the saves merged into it";
            EXPECT_EQ(journal[2], "begin 5 " + writer::Fnv1a(ReadFile(dir.path / "save.json")));
            if (!c.firstFails) {
                EXPECT_EQ(journal[0], "begin 1 " + writer::Fnv1a(ReadFile(dir.path / "save.json.bak")));
            }
            continue;
        }
        // A failed newest save is written by the next save, even with nothing changed since.
        SaveAndWait(d.store);
        EXPECT_TRUE(d.store.LastSaveSucceeded());
        EXPECT_EQ(d.store.SaveProblem(), "");
        EXPECT_EQ(faults::CoinsOnDisk(dir.path), 5);
    }
    platform::Log::SetMuted(false);
}

TEST(SaveStoreWriter, TheFileOnlyEverGoesForwardAndIsAlwaysWhole) {
    TempFolder dir;
    Device d;
    d.store.Open(dir.str());
    d.store.SetFlushToDisk(false);  // as many writes as can be while the saves pour in
    const fs::path file = dir.path / "save.json";
    int seen = 0;
    constexpr int kSaves = 300;
    for (int coins = 1; coins <= kSaves; ++coins) {
        d.store.SetInt("Coins", coins);
        d.store.Save();
        std::error_code ec;
        if (!fs::exists(file, ec)) continue;
        const Json doc = Json::parse(ReadFile(file), nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "a save read half written after save " << coins;
        const int onDisk = doc["keys"]["Coins"]["v"];
        ASSERT_GE(onDisk, seen) << "an older save came back";
        ASSERT_LE(onDisk, coins);
        seen = onDisk;
    }
    d.store.WaitForWrites();
    EXPECT_EQ(faults::CoinsOnDisk(dir.path), kSaves) << "the newest save is the one that stays";
    const auto counts = d.store.Counts();
    EXPECT_EQ(counts.saves, uint64_t(kSaves));
    EXPECT_EQ(counts.writes + counts.merged, counts.saves);
    EXPECT_EQ(counts.failed, 0u);
}

TEST(SaveStoreWriter, AStoreThatGoesWithAWriteUnderWayFinishesItAndTheSaveWaiting) {
    TempFolder dir;
    writer::GatedFiles files;
    {
        auto d = std::make_unique<Device>();
        d->store.SetFileCalls(&files);
        d->store.Open(dir.str());
        files.Hold();
        d->store.SetInt("Coins", 1);
        d->store.Save();
        files.WaitUntilASaveIsHeld();
        d->store.SetInt("Coins", 2);
        d->store.Save();  // waiting behind the write under way
        // The game quits now; the disk catches up while the store is going.
        std::thread disk([&] { files.Release(); });
        d.reset();
        disk.join();
    }
    EXPECT_EQ(faults::CoinsOnDisk(dir.path), 2);
    EXPECT_FALSE(fs::exists(dir.path / "save.json.tmp"));
}

TEST(SaveNotice, ShowsInEverySceneWhileTheSavesFailIsRetriedAndGoesOnceOneSucceeds) {
    platform::Log::SetMuted(true);
    TempFolder dir;
    faults::FaultyFiles files;
    Device d;
    d.store.SetFileCalls(&files);
    d.store.Open(dir.str());
    platform::Engine engine;
    core::SaveNotice notice(d.store);
    engine.onSceneOpened = [&](platform::Scene& s) { notice.Attach(s); };
    engine.onFrameStart = [&] { notice.Update(engine.scene(), engine.time.unscaledTime); };
    const nlohmann::json scene = {
        {"ui", {{"name", "Canvas"}, {"type", "panel"}, {"children", {{{"name", "Window"}, {"type", "panel"}}}}}}};
    const auto frames = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) engine.Frame(1.f / 60);
    };
    const auto shown = [&] {
        const auto* w = engine.scene()->Widget(core::SaveNotice::kName);
        return w && w->VisibleInTree();
    };
    engine.OpenScene("First", scene);
    frames(0.1);
    EXPECT_FALSE(shown()) << "nothing failed";

    files.call = "write";
    files.code = ENOSPC;
    d.store.SetInt("Coins", 4);
    SaveAndWait(d.store);
    frames(0.1);
    ASSERT_TRUE(shown());
    const std::string text = engine.scene()->Widget(core::SaveNotice::kTextName)->text;
    EXPECT_NE(text.find("the disk is full"), std::string::npos) << text;
    EXPECT_NE(text.find(dir.str()), std::string::npos) << text;
    // Drawn above everything, windows opened later included, and never in the way of a press.
    auto& root = engine.scene()->ui();
    root.AddChild(std::make_unique<platform::ui::Widget>()).name = "LateWindow";
    frames(0.1);
    EXPECT_EQ(root.children.back()->name, core::SaveNotice::kName);
    platform::ui::Canvas::Layout(root);
    EXPECT_FALSE(platform::ui::Canvas::IsPointerOverUi(root, root.children.back()->rect.Centre()));

    // Another scene shows it too; the save is tried again every few seconds.
    engine.OpenScene("Second", scene);
    frames(0.1);
    EXPECT_TRUE(shown());
    const int writes = files.writes;
    frames(core::SaveNotice::kRetrySeconds + 0.2);
    d.store.WaitForWrites();
    EXPECT_GT(files.writes, writes) << "tried again";
    frames(0.1);
    EXPECT_TRUE(shown()) << "still failing";
    EXPECT_FALSE(d.store.LastSaveSucceeded());

    files.call.clear();
    frames(core::SaveNotice::kRetrySeconds + 0.2);
    d.store.WaitForWrites();
    frames(0.1);  // the writer's answer reaches the notice in the next frame
    EXPECT_FALSE(shown());
    EXPECT_TRUE(d.store.LastSaveSucceeded());
    EXPECT_EQ(faults::CoinsOnDisk(dir.path), 4);
    platform::Log::SetMuted(false);
}

TEST(SaveNotice, ASaveFolderThatIsAFileShowsTheNoticeAndTheRunDoesNotEndAsSaved) {
    TempFolder dir;
    WriteFile(dir.path / "save", "a file where the save folder should be");
    WriteFile(dir.path / "s.rpgs",
              "wait 3.5\nexpect scene Privacy\nexpect hidden SaveNotice\ntap AcceptButton\nwait 4\n"
              "expect scene Map\nexpect shown SaveNotice\nscene matchScene\nwait 0.5\nexpect shown SaveNotice\n");
    const std::string cmd = std::string(RPG_BINARY) + " --headless --seed 1 --save-dir " + (dir.path / "save").string() +
                            " --script " + (dir.path / "s.rpgs").string() + " > " + (dir.path / "out.txt").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string out = ReadFile(dir.path / "out.txt");
    EXPECT_EQ(WEXITSTATUS(status), 3) << out;
    EXPECT_NE(out.find("the save folder is a file, not a folder"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(dir.path / "save"), "a file where the save folder should be");
}

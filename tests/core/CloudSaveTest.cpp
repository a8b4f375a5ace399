/*
 * Checks the cloud service, which keeps one JSON copy of the save in a folder, both by itself and
 * joined to a SaveStore. Requests are made first and their results reach the handlers only in
 * Pump, so the tests ask, pump and then look at what was recorded. The merge tests let stores
 * share a folder: saving uploads the document, loading merges it key by key according to write
 * times. Transfers need a sign-in first. The store's own reader is compared with the JSON library,
 * and one test starts the game itself.
 */
#include "platform/CloudSave.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "TempFiles.h"
#include "core/SaveStore.h"
#include "platform/CloudDocument.h"
#include "platform/Log.h"

namespace {
namespace fs = std::filesystem;
using core::SaveStore;
using platform::CloudSave;
using Json = nlohmann::ordered_json;

struct TempFolder : testfiles::TempFolder {
    TempFolder() : testfiles::TempFolder("rpg-cloud") {}
};
using testfiles::ReadFile;
using testfiles::WriteFile;

/// Everything the service reported, in delivery order.
struct Recorder {
    std::vector<std::string> events;
    Json lastLoaded;
    // The handlers keep a pointer to this object, so a Recorder must stay where it was built and
    // be alive at each Pump that delivers to it.
    explicit Recorder(CloudSave& cloud) {
        cloud.onInitialised.Add([this] { events.push_back("initialised"); });
        cloud.onLoaded.Add([this](bool ok, const CloudSave::Copy* copy) {
            events.push_back(ok ? "loaded" : "load failed");
            // A failed load and a cloud without a copy both deliver a null pointer. dynamic_cast
            // turns null into null, so lastLoaded is then reset to a null document and cannot keep
            // the result of an earlier load.
            auto* read = dynamic_cast<const CloudSave::DocumentCopy*>(copy);
            lastLoaded = read ? read->document : Json();
        });
        cloud.onUploaded.Add(
            [this](bool ok) { events.push_back(ok ? "uploaded" : "upload failed"); });
    }
};

// ---------------------------------------------------------------------------------------------
// The reader of the copies

/// What a reading of a save document's text gave: the copy counts only when it was read.
struct Reading {
    core::SaveCopy::Outcome outcome;
    std::string why;
    core::SaveCopy copy;
    bool operator==(const Reading& o) const {
        // The reason is compared along with the outcome, so two readers that refuse the same text
        // for different causes count as different.
        return outcome == o.outcome && why == o.why &&
               (outcome != core::SaveCopy::Outcome::Read || copy == o.copy);
    }
};

Reading ReadStraight(const std::string& text) {
    Reading r;
    r.outcome = r.copy.ReadText(text, r.why);
    return r;
}

/// The same text read by the JSON library into a document, and the document into a copy.
Reading ReadThroughLibrary(const std::string& text) {
    Reading r;
    // With exceptions switched off, parse marks bad text as discarded instead of throwing. That
    // becomes NotJson with an empty why, so the store's reader must leave why empty for such texts
    // too.
    const Json document = Json::parse(text, nullptr, false);
    r.outcome = document.is_discarded() ? core::SaveCopy::Outcome::NotJson
                                        : r.copy.ReadDocument(document, r.why);
    return r;
}

// No expected results are listed, as the library's reading is the reference. A new piece or text
// can be added without working out what it should give.
TEST(CloudSaveJson, TheStoresReaderReadsWhatTheJsonLibraryReads) {
    // The edges of the plain reader (where it must hand over to the library) and texts that are
    // not JSON at all, each put in every place of a save document where it changes what is read.
    const std::string pieces[] = {
        "-12", "0", "-0", "1", "2147483647", "2147483648", "-2147483648", "-2147483649",
        "123456789012345678", "1234567890123456789", "18446744073709551615",
        "18446744073709551616", "-9223372036854775808", "9007199254740992", "9007199254740993",
        "1.5", "2e3", "1e999", "-", "01", "true", "false", "null", "{}", "[]", "[1 2]", "tru",
        "nul", "", "\"\"", "\"1;2;\"", "\"a\\\"b\\n\\/\"", "\"\\u00e9\"", "\"caf\xc3\xa9\"",
        "\"bad \xff\"", "\"tab\there\"", "{\"v\": 1, \"v\": 2}", "{\"t\": 1}", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"};
    // Whole documents for what a single piece cannot show: keys given twice, a byte order mark,
    // spaces and further text after the end, missing and surplus commas. With equal keys the
    // library lets the later one win, even when the later is unusable and the earlier was sound.
    // The first text is read again at the end of the test and has to stay first.
    std::vector<std::string> texts = {
        R"({"format": 1, "game": "0.1.0", "keys": {"Coins": {"v": -12, "t": 1798001281339}, "Inventory_Id": {"v": "1;2;", "t": 0}}})",
        R"({"format": 1, "keys": {"Coins": {"v": 1, "t": 5}, "Coins": {"v": 2, "t": 6}}})",
        R"({"format": 1, "keys": {"Coins": 3, "Crystal": {"v": 1}, "Coins": {"v": 2, "t": 6}}})",
        R"({"format": 1, "keys": {"Coins": {"v": 2, "t": 6}, "Sounds": {"v": true}, "Coins": "x"}})",
        R"({"format": 1, "format": 2, "keys": {}})", R"({"keys": {}, "format": 1, "keys": []})",
        R"({"format": 1, "keys": {"Coins": {"v": 1, "t": 5, "v": "x"}, "Crystal": 3, "Sounds": {}}})",
        R"({"format": 1, "keys": {"Co\/ins": {"v": 1, "t": 5}, "Coins": {"v": 2, "t": 5}}})",
        "\xef\xbb\xbf{\"format\": 1, \"keys\": {}}", " {\"format\": 1, \"keys\": {}} \r\n\t", "{\"format\": 1, \"keys\": {}} {}",
        R"({"format": 1, "keys": {},})", R"({"format": 1 "keys": {}})", "[1, 2, 3]", "\"save\"", "", "{{{{"};
    // Each piece yields 17 texts: five placed at document level, then four for each of three keys.
    // The empty piece leaves a gap that breaks the JSON, while the piece 1 gives a sound document
    // in the same place, so one template covers both results.
    for (const std::string& piece : pieces) {
        texts.push_back(piece);
        texts.push_back(R"({"format": )" + piece + R"(, "keys": {"Coins": {"v": 1, "t": 5}}})");
        texts.push_back(R"({"format": 1, "keys": )" + piece + "}");
        texts.push_back(R"({"format": 1, "odd": )" + piece + R"(, "keys": {"Sounds": {"v": false, "t": 5}}})");
        texts.push_back(R"({"format": 1, "keys": {"Unknown": )" + piece + R"(, "Coins": {"v": 1, "t": 5}}})");
        // One key for each kind of value, a number, a flag and a text, since the same piece may
        // fit one kind and not another.
        for (const char* key : {"Coins", "Sounds", "Inventory_Id"}) {
            texts.push_back(R"({"format": 1, "keys": {")" + std::string(key) + R"(": )" + piece + "}}");
            texts.push_back(R"({"format": 1, "keys": {")" + std::string(key) + R"(": {"v": )" + piece + R"(, "t": 7}}})");
            // Here the piece is the write time and stands before the value, so the reader may not
            // count on the order of the two fields.
            texts.push_back(R"({"format": 1, "keys": {")" + std::string(key) + R"(": {"t": )" + piece + R"(, "v": 7, "x": 1}}})");
            texts.push_back(R"({"format": 1, "keys": {")" + std::string(key) + R"(": {"v": "7", "odd": )" + piece + R"(, "t": 7}}})");
        }
    }
    for (const std::string& text : texts) {
        const Reading straight = ReadStraight(text);
        EXPECT_EQ(straight, ReadThroughLibrary(text)) << text;
    }
    // A sound one is read, values, write times and all.
    const Reading sound = ReadStraight(texts[0]);
    // Agreement alone would also hold if both readers refused everything, so one document is
    // checked against known values.
    ASSERT_EQ(sound.outcome, core::SaveCopy::Outcome::Read);
    // FindKey points into the array behind Keys, and the copy's entries follow the same order, so
    // the distance from the first key is the index of the entry.
    const auto coins = static_cast<size_t>(SaveStore::FindKey("Coins") - &SaveStore::Keys()[0]);
    EXPECT_TRUE(sound.copy.entries[coins].fits);
    EXPECT_EQ(sound.copy.entries[coins].number, -12);
    EXPECT_EQ(sound.copy.entries[coins].writtenAt, 1798001281339);
}

// ---------------------------------------------------------------------------------------------
// The service

TEST(CloudSave, SignInNeedsAFolderThatExistsOrCanBeMadeAndIsWritable) {
    // Holds one plain file, which blocks a folder from being made below it or in its place.
    TempFolder root;
    WriteFile(root.path / "a-file", "x");
    struct Case {
        const char* what;
        std::string folder;
        bool enabled;
        bool signedIn;
    };
    const Case cases[] = {
        {"existing folder", root.str(), true, true},
        {"missing folders are made", (root.path / "new" / "cloud").string(), true, true},
        {"below a plain file", (root.path / "a-file" / "cloud").string(), true, false},
        {"a plain file", (root.path / "a-file").string(), true, false},
        {"no folder", "", true, false},
        {"service switched off", root.str(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CloudSave cloud;
        cloud.SetFolder(c.folder);
        cloud.SetEnabled(c.enabled);
        // The result of the call and the state kept afterwards must agree, also when the sign-in
        // fails.
        EXPECT_EQ(cloud.SignIn(false), c.signedIn);
        EXPECT_EQ(cloud.IsSignedIn(), c.signedIn);
    }
    // The sign-in with the existing folder must not leave its probe file behind among the player's
    // files.
    EXPECT_FALSE(fs::exists(root.path / ".signin-probe"));

    // Switching the service off signs the player out; a new folder needs a new sign-in.
    CloudSave cloud;
    cloud.SetFolder(root.str());
    ASSERT_TRUE(cloud.SignIn(false));
    cloud.SetEnabled(false);
    EXPECT_FALSE(cloud.IsSignedIn());
    cloud.SetEnabled(true);
    // The player has to be signed in again before the folder changes; otherwise the last check
    // would hold because of the switching off and say nothing about the folder.
    ASSERT_TRUE(cloud.SignIn(false));
    cloud.SetFolder((root.path / "other").string());
    EXPECT_FALSE(cloud.IsSignedIn());
}

TEST(CloudSave, EventsArriveInALaterFrameInTheOrderAskedFor) {
    TempFolder root;
    CloudSave cloud;
    cloud.SetFolder(root.str());
    Recorder r(cloud);
    // A handler that asks again while an event is delivered: that answer is for the next frame.
    bool askedAgain = false;
    cloud.onLoaded.Add([&](bool, const CloudSave::Copy*) {
        // Asks only once. Without the flag each answer would request the next, and the count of
        // events would never settle.
        if (!askedAgain) cloud.RequestLoad();
        askedAgain = true;
    });

    cloud.Initialise();  // signs in and loads: there is no cloud copy yet, nothing to merge
    // The sign-in takes effect at once, but its events wait for Pump, so code that runs right
    // after Initialise has not been called back yet.
    EXPECT_TRUE(cloud.IsSignedIn());
    EXPECT_TRUE(r.events.empty());
    cloud.Pump();
    // One Pump is expected to deliver the load's result, so it has to wait for transfers asked for
    // before it and not just collect those already finished.
    EXPECT_EQ(r.events, (std::vector<std::string>{"initialised", "loaded"}));
    cloud.Pump();
    // The third event answers the request made inside the handler. It was not added to the
    // delivery in progress, which could otherwise go on without end.
    EXPECT_EQ(r.events.size(), 3u);
    cloud.Pump();
    // Nothing is outstanding any more, and a Pump without requests reports nothing.
    EXPECT_EQ(r.events.size(), 3u);

    // Sign-in failure still reports a load, as the loading screen waits for one.
    CloudSave off;
    off.SetFolder(root.str());
    off.SetEnabled(false);
    Recorder offEvents(off);
    off.Initialise();
    EXPECT_TRUE(offEvents.events.empty());
    off.Pump();
    // The handlers get the same two events as after a good sign-in, only with a failed load, so
    // whoever waits for a load is not left waiting.
    EXPECT_EQ(offEvents.events, (std::vector<std::string>{"initialised", "load failed"}));
}

TEST(CloudSave, AnUploadedDocumentIsWhatTheNextLoadReturns) {
    TempFolder root;
    CloudSave cloud;
    cloud.SetFolder(root.str());
    Recorder r(cloud);
    EXPECT_FALSE(cloud.Upload(Json{{"a", 0}}));  // not signed in: nothing happens
    ASSERT_TRUE(cloud.SignIn(false));
    EXPECT_TRUE(cloud.Upload(Json{{"a", 1}}));
    EXPECT_TRUE(cloud.Upload(Json{{"a", 2}}));  // may replace the one still waiting
    cloud.RequestLoad();
    cloud.Pump();
    ASSERT_FALSE(r.events.empty());
    // Only the last event is checked. Depending on how far the first upload had got when the
    // second came, one or two "uploaded" events may precede it.
    EXPECT_EQ(r.events.back(), "loaded");
    EXPECT_EQ(r.lastLoaded, (Json{{"a", 2}}));
    EXPECT_EQ(Json::parse(ReadFile(cloud.CopyPath())), (Json{{"a", 2}}));
    // The copy is written under a temporary name first; after a finished upload nothing may remain
    // there.
    EXPECT_FALSE(fs::exists(cloud.CopyPath() + ".tmp"));
}

TEST(CloudSave, OnTheCallersThreadATransferIsDoneBeforeTheCallReturnsAndReportedInTheNextPump) {
    // Every file call notes the thread it was made on.
    struct Files : platform::MemoryFiles {
        std::set<std::thread::id> threads;
        int Open(const char* path, int flags, unsigned mode) override {
            threads.insert(std::this_thread::get_id());
            return MemoryFiles::Open(path, flags, mode);
        }
    } files;
    CloudSave cloud;
    // The file calls are replaced before the sign-in, so that it already works on the files in
    // memory. The object is declared before the service and therefore destroyed after it, which
    // keeps the pointer valid for the service's whole life.
    cloud.SetFileCalls(&files);
    cloud.SetFolder("/cloud");
    cloud.SetRunOnCallerThread(true);
    Recorder r(cloud);
    ASSERT_TRUE(cloud.SignIn(false));
    const std::string copy = "/cloud/" + std::string(CloudSave::kCopyFileName);
    // Two uploads in a row, each found in the file straight after its call. On the service's own
    // thread the second might have replaced the first.
    for (int a : {1, 2}) {
        ASSERT_TRUE(cloud.Upload(Json{{"a", a}}));
        ASSERT_TRUE(files.Get(copy).has_value());  // written already, none replaced while waiting
        EXPECT_EQ(Json::parse(*files.Get(copy)), (Json{{"a", a}}));
    }
    cloud.RequestLoad();
    EXPECT_TRUE(r.events.empty());  // never inside the call
    cloud.Pump();
    // The full list can be compared here because each upload was carried out and reported by
    // itself.
    EXPECT_EQ(r.events, (std::vector<std::string>{"uploaded", "uploaded", "loaded"}));
    EXPECT_EQ(r.lastLoaded, (Json{{"a", 2}}));
    // Covers the sign-in, both uploads and the load: a single file call made on another thread
    // would add a second id.
    EXPECT_EQ(files.threads, (std::set<std::thread::id>{std::this_thread::get_id()}));

    // Back to the service's thread: the transfers go on as before.
    cloud.SetRunOnCallerThread(false);
    ASSERT_TRUE(cloud.Upload(Json{{"a", 3}}));
    cloud.RequestLoad();
    cloud.Pump();
    EXPECT_EQ(r.events.back(), "loaded");
    EXPECT_EQ(r.lastLoaded, (Json{{"a", 3}}));
    // This thread and the service's own. A count of one would mean that the switch back had no
    // effect.
    EXPECT_EQ(files.threads.size(), 2u);
}

TEST(CloudSave, ACopyThatCannotBeHadIsAFailedLoad) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& copy)> arrange;
        bool signIn;
    };
    // The last case puts sound JSON in place, so only the missing sign-in can make it fail.
    const Case cases[] = {
        {"not JSON", [](const fs::path& p) { WriteFile(p, "\x01\xff garbage"); }, true},
        {"cut short", [](const fs::path& p) { WriteFile(p, R"({"format":1,"keys":{"Co)"); },
         true},
        {"a folder in its place", [](const fs::path& p) { fs::create_directories(p); }, true},
        {"signed out", [](const fs::path& p) { WriteFile(p, "{}"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        CloudSave cloud;
        cloud.SetFolder(root.str());
        Recorder r(cloud);
        c.arrange(root.path / CloudSave::kCopyFileName);
        if (c.signIn) {
            ASSERT_TRUE(cloud.SignIn(false));
        }
        cloud.RequestLoad();
        cloud.Pump();
        EXPECT_EQ(r.events, (std::vector<std::string>{"load failed"}));
        // A failed load must not pass on a partly read document.
        EXPECT_TRUE(r.lastLoaded.is_null());
    }
}

TEST(CloudSave, AReachableFolderWithoutACopyIsASignInWithNothingToMerge) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> arrange;  // after the sign-in
        bool signIn;
        const char* event;
    };
    // A missing copy is a success only while the folder itself can be reached. If the folder has
    // gone, reporting an empty cloud would hide that the player's copy is merely out of reach.
    const Case cases[] = {
        {"a new player's folder", [](const fs::path&) {}, true, "loaded"},
        {"signed out", [](const fs::path&) {}, false, "load failed"},
        {"the folder gone since the sign-in", [](const fs::path& f) { fs::remove_all(f); }, true, "load failed"},
        {"a file in the folder's place", [](const fs::path& f) { fs::remove_all(f); WriteFile(f, "x"); }, true,
         "load failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        const fs::path folder = root.path / "cloud";
        CloudSave cloud;
        cloud.SetFolder(folder.string());
        Recorder r(cloud);
        // Starts as some address that is not null and is never followed. If the handler were not
        // called the pointer would keep it, and the check for null would fail.
        const CloudSave::Copy* delivered = reinterpret_cast<const CloudSave::Copy*>(&r);
        cloud.onLoaded.Add([&](bool, const CloudSave::Copy* copy) { delivered = copy; });
        if (c.signIn) {
            ASSERT_TRUE(cloud.SignIn(false));
        }
        // Done after the sign-in, so the service still counts as signed in and has to notice the
        // change during the load itself.
        c.arrange(folder);
        cloud.RequestLoad();
        cloud.Pump();
        EXPECT_EQ(r.events, (std::vector<std::string>{c.event}));
        EXPECT_EQ(delivered, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// The store and its cloud copy

/// A device: a store with its save folder and its cloud service on a shared cloud folder.
struct Device {
    TempFolder saves;
    CloudSave cloud;
    // The store refers to the service, so cloud must be declared above it: members are built in
    // this order and destroyed in reverse, and the store never outlives its service.
    SaveStore store{cloud};
    std::vector<bool> loads;  // what store.onLoaded reported

    explicit Device(const std::string& cloudFolder) {
        // The folder is chosen before Open, which would otherwise set the default one inside this
        // device's own save folder and leave the devices without a shared copy.
        cloud.SetFolder(cloudFolder);
        store.Open(saves.str());
        store.onLoaded = [this](bool ok) { loads.push_back(ok); };
    }
    Json CloudCopy() const { return Json::parse(ReadFile(cloud.CopyPath())); }
};

TEST(CloudMerge, TheLaterWriteOfEachKeyWinsInBothDirections) {
    TempFolder cloudFolder;
    Device phone(cloudFolder.str());
    ASSERT_TRUE(phone.cloud.SignIn(false));
    phone.store.SetInt("Coins", 5);
    phone.store.SetInt("Crystal", 1);
    phone.store.Save();  // the cloud copy is made here
    // Finishes the upload, so that the second device finds the copy when it loads.
    phone.cloud.Pump();

    // Another device writes Crystal later and uploads.
    Device tablet(cloudFolder.str());
    ASSERT_TRUE(tablet.cloud.SignIn(false));
    tablet.store.Load();
    tablet.cloud.Pump();
    ASSERT_EQ(tablet.loads, std::vector<bool>{true});
    EXPECT_EQ(tablet.store.GetInt("Coins"), 5);
    tablet.store.SetInt("Crystal", 40);
    tablet.store.Save();
    tablet.cloud.Pump();

    // Meanwhile the phone wrote Coins, after the copy it loads now was made.
    phone.store.SetInt("Coins", 9);
    phone.store.Load();
    EXPECT_TRUE(phone.loads.empty()) << "the load completes in a later frame";
    phone.cloud.Pump();
    ASSERT_EQ(phone.loads, std::vector<bool>{true});
    EXPECT_EQ(phone.store.GetInt("Coins"), 9);     // written here later: kept
    EXPECT_EQ(phone.store.GetInt("Crystal"), 40);  // written there later: taken
    // A merged key keeps the time of its original write. Stamped with the time of the merge, it
    // would look newer than the tablet's own value and could beat a write made there in between.
    EXPECT_EQ(phone.store.WriteTime("Crystal"), tablet.store.WriteTime("Crystal"));
    EXPECT_EQ(phone.store.GetInt("PlayerChaged"), 1);

    // The phone's newer Coins goes up with its next save, even with nothing written since.
    phone.store.Save();
    phone.cloud.Pump();
    EXPECT_EQ(phone.CloudCopy()["keys"]["Coins"]["v"], 9);
    // The whole document goes up, so the tablet's Crystal stays in the cloud only because the
    // phone took it over first.
    EXPECT_EQ(phone.CloudCopy()["keys"]["Crystal"]["v"], 40);
}

TEST(CloudMerge, AKeyFromACloudClockAheadIsStillBeatenByALaterLocalWrite) {
    TempFolder cloudFolder;
    Device d(cloudFolder.str());
    ASSERT_TRUE(d.cloud.SignIn(false));
    Json copy = d.store.ToDocument();
    const int64_t ahead = d.store.WriteTime("Coins") + 1;
    copy["keys"]["PlayerChaged"] = {{"v", 3}, {"t", int64_t(4102444800000)}};  // year 2100
    // A write time far beyond the present, as from a device whose clock runs ahead: 4102444800000
    // milliseconds are the start of 2100, and the present key's time is added to that.
    copy["keys"]["Coins"] = {{"v", 70}, {"t", ahead + 4102444800000}};
    EXPECT_TRUE(d.store.MergeDocument(copy));
    EXPECT_EQ(d.store.GetInt("PlayerChaged"), 3);
    d.store.SetInt("Coins", 71);  // written after the merge on this device: must win later
    // The device's clock alone would give a time long before that of the 70 just merged. A new
    // write therefore has to be stamped later than the time the key already holds, whatever the
    // clock says.
    EXPECT_GT(d.store.WriteTime("Coins"), ahead + 4102444800000);
    // The same copy arrives again, as it would from a cloud not yet updated. Its 70 must not come
    // back, and the document still counts as read.
    EXPECT_TRUE(d.store.MergeDocument(copy));
    EXPECT_EQ(d.store.GetInt("Coins"), 71);
}

TEST(CloudMerge, ACloudCopyThatIsNotASaveChangesNothing) {
    struct Case {
        const char* what;
        std::string copy;
        bool loaded;  // what store.onLoaded reports
    };
    // The write times of 99999999999999 are later than any local one, so an entry taken by mistake
    // would win and show in the comparison. In the last case the document is sound and the load
    // succeeds, although its entries are dropped: a text for a number, a number for a flag and an
    // unknown key.
    const Case cases[] = {
        {"missing: a new player's cloud", "", true},
        {"not JSON", "{{{{", false},
        {"no keys", R"({"format":1})", false},
        {"keys not an object", R"({"format":1,"keys":[1]})", false},
        {"newer format", R"({"format":9,"keys":{"Coins":{"v":1,"t":99999999999999}}})", false},
        {"only entries that do not fit",
         R"({"format":1,"keys":{"Coins":{"v":"lots","t":99999999999999},"Sounds":{"v":1,"t":99999999999999},"Gold":{"v":1,"t":99999999999999}}})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder cloudFolder;
        Device d(cloudFolder.str());
        d.store.SetInt("Coins", 3);
        const Json before = d.store.ToDocument();
        ASSERT_TRUE(d.cloud.SignIn(false));
        // An empty text stands for no file at all, not for an empty file.
        if (!c.copy.empty()) WriteFile(d.cloud.CopyPath(), c.copy);
        d.store.Load();
        d.cloud.Pump();
        EXPECT_EQ(d.loads, std::vector<bool>{c.loaded});
        // Compares whole documents, so a change to a key other than Coins would show as well.
        EXPECT_EQ(d.store.ToDocument(), before);
    }
}

TEST(CloudMerge, ALoadAskedForBeforeTheStoreWasBoundIsStillMerged) {
    TempFolder cloudFolder;
    {
        Device other(cloudFolder.str());
        ASSERT_TRUE(other.cloud.SignIn(false));
        other.store.SetInt("Coins", 12);
        other.store.Save();
        // Waits for the upload to reach the folder without delivering events, since only the file
        // matters once this device is gone.
        other.cloud.WaitIdle();
    }
    CloudSave cloud;
    cloud.SetFolder(cloudFolder.str());
    cloud.Initialise();  // signs in and loads before any store reads the service's copies
    // The load has been requested but its event is not delivered until Pump. The store registers
    // with the service when it is built, so it is in time as long as it exists before that call.
    SaveStore store(cloud);
    std::vector<bool> loads;
    store.onLoaded = [&](bool ok) { loads.push_back(ok); };
    cloud.Pump();
    EXPECT_EQ(loads, std::vector<bool>{true});
    EXPECT_EQ(store.GetInt("Coins"), 12);
}

TEST(CloudMerge, SaveUploadsOnlyWhenSignedInAndSomethingChanged) {
    TempFolder cloudFolder;
    Device d(cloudFolder.str());
    d.store.SetInt("Coins", 1);
    d.store.Save();
    d.cloud.Pump();
    EXPECT_FALSE(fs::exists(d.cloud.CopyPath())) << "not signed in";
    // The local save is written in the background as well, so its file may not exist yet when Save
    // returns.
    d.store.WaitForWrites();
    EXPECT_TRUE(fs::exists(d.saves.path / "save.json")) << "the local copy is written anyway";

    ASSERT_TRUE(d.cloud.SignIn(false));
    // Nothing has been set since the previous Save. The store must track what has been uploaded
    // apart from what has been written locally, or this call would find nothing to do.
    d.store.Save();  // changed since the last upload (there was none)
    d.cloud.Pump();
    EXPECT_EQ(d.CloudCopy()["keys"]["Coins"]["v"], 1);

    // With the file removed, a needless second upload would show by the copy coming back.
    fs::remove(d.cloud.CopyPath());
    d.store.Save();
    d.cloud.Pump();
    EXPECT_FALSE(fs::exists(d.cloud.CopyPath())) << "nothing changed since the upload";

    d.store.SetBool("GoogleSign", true);
    d.store.Save();
    d.cloud.Pump();
    EXPECT_EQ(d.CloudCopy()["keys"]["GoogleSign"]["v"], true);
}

TEST(CloudMerge, AFailedUploadIsRetriedByTheNextSave) {
    TempFolder cloudFolder;
    Device d(cloudFolder.str());
    ASSERT_TRUE(d.cloud.SignIn(false));
    // The cloud copy cannot be replaced: its temporary name is taken by a folder.
    fs::create_directories(d.cloud.CopyPath() + ".tmp/blocker");
    bool failed = false;
    // Once set, the flag stays set, so a later success cannot hide the failure.
    d.cloud.onUploaded.Add([&](bool ok) { failed = failed || !ok; });
    d.store.SetInt("Coins", 8);
    d.store.Save();
    d.cloud.Pump();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(fs::exists(d.cloud.CopyPath()));

    fs::remove_all(d.cloud.CopyPath() + ".tmp");
    // No key is written between the two saves, so the upload happens only if the failed one left
    // the store marked as still to be uploaded.
    d.store.Save();
    d.cloud.Pump();
    EXPECT_EQ(d.CloudCopy()["keys"]["Coins"]["v"], 8);
}

TEST(CloudFirstStarts, ANewPlayerSeesThePrivacyScreenOnlyOnTheFirstStart) {
    // Three starts of the game on one save folder with the default cloud folder inside it,
    // which is empty at the first start as a new account's cloud is.
    TempFolder dir;
    // Writes the script to a file and returns the game's exit code, or -1 when it did not exit
    // normally. The expect lines in the script do the checking, so the test itself sees only
    // whether the code is 0. All starts share one save folder, which carries the state from one to
    // the next.
    const auto start = [&](const std::string& script) {
        WriteFile(dir.path / "start.rpgs", script);
        const std::string cmd = std::string(RPG_BINARY) + " --headless --seed 3 --save-dir " +
                                (dir.path / "save").string() + " --script " + (dir.path / "start.rpgs").string() +
                                " > " + (dir.path / "out.txt").string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Accepting must lead on to the map and store both keys; the later starts depend on that saved
    // state.
    EXPECT_EQ(start("wait 3.5\nexpect scene Privacy\ntap AcceptButton\nwait 0.1\nexpect scene LoadScene\n"
                    "wait 4\nexpect scene Map\nexpect key GoogleSign true\nexpect key PrivacyAccept true\n"),
              0)
        << ReadFile(dir.path / "out.txt");
    EXPECT_TRUE(fs::exists(dir.path / "save" / "cloud" / CloudSave::kCopyFileName)) << "the first save went up";
    // The later scripts tap nothing, so LoadScene can only be reached if the privacy screen is
    // passed over. The third start shows that the second did not undo the stored answer.
    for (int again = 2; again <= 3; ++again) {
        SCOPED_TRACE(again);
        EXPECT_EQ(start("wait 3.5\nexpect scene LoadScene\nwait 4\nexpect scene Map\nexpect key GoogleSign true\n"), 0)
            << ReadFile(dir.path / "out.txt");
    }
}

TEST(CloudMerge, TheDefaultCloudFolderIsInsideTheSaveFolder) {
    TempFolder saves;
    CloudSave cloud;
    SaveStore store(cloud);
    store.Open(saves.str());
    EXPECT_EQ(fs::path(cloud.Folder()), saves.path / "cloud");
    cloud.SetFolder((saves.path / "chosen").string());
    // Opening fills in a folder only where none was chosen. Replacing it here would move the
    // player's cloud copy without notice each time a save folder is opened.
    store.Open(saves.str());  // a chosen folder stays chosen
    EXPECT_EQ(fs::path(cloud.Folder()), saves.path / "chosen");
}

}  // namespace

#include "platform/CloudSave.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempFiles.h"
#include "core/SaveStore.h"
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
    explicit Recorder(CloudSave& cloud) {
        cloud.onInitialised.Add([this] { events.push_back("initialised"); });
        cloud.onLoaded.Add([this](bool ok, const Json& doc) {
            events.push_back(ok ? "loaded" : "load failed");
            lastLoaded = doc;
        });
        cloud.onUploaded.Add(
            [this](bool ok) { events.push_back(ok ? "uploaded" : "upload failed"); });
    }
};

// ---------------------------------------------------------------------------------------------
// The JSON reader of the copies

/// Equal values of the same kinds all the way down (the library's == calls 5 and 5u equal).
bool Same(const Json& a, const Json& b) {
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !Same(*i, *j)) return false;
        return true;
    }
    if (a.is_array()) {
        for (size_t k = 0; k < a.size(); ++k)
            if (!Same(a[k], b[k])) return false;
        return true;
    }
    return a == b;
}

TEST(CloudSaveJson, TheReaderReadsWhatTheJsonLibraryReads) {
    // Our own plain files, the edges of the plain reader (where it must hand over to the
    // library), and texts that are not JSON at all.
    const char* texts[] = {
        R"({"format": 1, "keys": {"Coins": {"v": -12, "t": 1798001281339}, "Ids": {"v": "1;2;", "t": 0}}})",
        " [1, 0, -0, 123456789012345678, true, false, null, {}, [], \"a\\\"b\\n\"] \r\n\t",
        "18446744073709551615", "1234567890123456789", "-9223372036854775808", "1.5", "2e3", "-",
        "01", "\"\\u00e9\\/\"", "\"caf\xc3\xa9\"", "\"bad \xff\"", "\xef\xbb\xbf{}",
        R"({"a": 1, "a": 2, "b": 3})", R"({"a": 1,})", "[1 2]", "{\"a\" 1}", "tru", "nul", "",
        "{} {}", "\"tab\there\"", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"};
    for (const char* text : texts) {
        const Json ours = platform::ParseJsonDocument(text);
        const Json library = Json::parse(text, nullptr, false);
        ASSERT_EQ(ours.is_discarded(), library.is_discarded()) << text;
        if (!library.is_discarded()) {
            EXPECT_TRUE(Same(ours, library)) << text;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The service

TEST(CloudSave, SignInNeedsAFolderThatExistsOrCanBeMadeAndIsWritable) {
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
        EXPECT_EQ(cloud.SignIn(false), c.signedIn);
        EXPECT_EQ(cloud.IsSignedIn(), c.signedIn);
    }
    EXPECT_FALSE(fs::exists(root.path / ".signin-probe"));

    // Switching the service off signs the player out; a new folder needs a new sign-in.
    CloudSave cloud;
    cloud.SetFolder(root.str());
    ASSERT_TRUE(cloud.SignIn(false));
    cloud.SetEnabled(false);
    EXPECT_FALSE(cloud.IsSignedIn());
    cloud.SetEnabled(true);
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
    cloud.onLoaded.Add([&](bool, const Json&) {
        if (!askedAgain) cloud.RequestLoad();
        askedAgain = true;
    });

    cloud.Initialise();  // signs in and loads: there is no cloud copy yet
    EXPECT_TRUE(cloud.IsSignedIn());
    EXPECT_TRUE(r.events.empty());
    cloud.Pump();
    EXPECT_EQ(r.events, (std::vector<std::string>{"initialised", "load failed"}));
    cloud.Pump();
    EXPECT_EQ(r.events.size(), 3u);
    cloud.Pump();
    EXPECT_EQ(r.events.size(), 3u);

    // Sign-in failure still reports a load, as the loading screen waits for one.
    CloudSave off;
    off.SetFolder(root.str());
    off.SetEnabled(false);
    Recorder offEvents(off);
    off.Initialise();
    EXPECT_TRUE(offEvents.events.empty());
    off.Pump();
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
    EXPECT_EQ(r.events.back(), "loaded");
    EXPECT_EQ(r.lastLoaded, (Json{{"a", 2}}));
    EXPECT_EQ(Json::parse(ReadFile(cloud.CopyPath())), (Json{{"a", 2}}));
    EXPECT_FALSE(fs::exists(cloud.CopyPath() + ".tmp"));
}

TEST(CloudSave, ACopyThatCannotBeHadIsAFailedLoad) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& copy)> arrange;
        bool signIn;
    };
    const Case cases[] = {
        {"no copy", [](const fs::path&) {}, true},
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
        EXPECT_TRUE(r.lastLoaded.is_null());
    }
}

// ---------------------------------------------------------------------------------------------
// The store and its cloud copy

/// A device: a store with its save folder and its cloud service on a shared cloud folder.
struct Device {
    TempFolder saves;
    CloudSave cloud;
    SaveStore store{cloud};
    std::vector<bool> loads;  // what store.onLoaded reported

    explicit Device(const std::string& cloudFolder) {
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
    EXPECT_EQ(phone.store.WriteTime("Crystal"), tablet.store.WriteTime("Crystal"));
    EXPECT_EQ(phone.store.GetInt("PlayerChaged"), 1);

    // The phone's newer Coins goes up with its next save, even with nothing written since.
    phone.store.Save();
    phone.cloud.Pump();
    EXPECT_EQ(phone.CloudCopy()["keys"]["Coins"]["v"], 9);
    EXPECT_EQ(phone.CloudCopy()["keys"]["Crystal"]["v"], 40);
}

TEST(CloudMerge, AKeyFromACloudClockAheadIsStillBeatenByALaterLocalWrite) {
    TempFolder cloudFolder;
    Device d(cloudFolder.str());
    ASSERT_TRUE(d.cloud.SignIn(false));
    Json copy = d.store.ToDocument();
    const int64_t ahead = d.store.WriteTime("Coins") + 1;
    copy["keys"]["PlayerChaged"] = {{"v", 3}, {"t", int64_t(4102444800000)}};  // year 2100
    copy["keys"]["Coins"] = {{"v", 70}, {"t", ahead + 4102444800000}};
    EXPECT_TRUE(d.store.MergeDocument(copy));
    EXPECT_EQ(d.store.GetInt("PlayerChaged"), 3);
    d.store.SetInt("Coins", 71);  // written after the merge on this device: must win later
    EXPECT_GT(d.store.WriteTime("Coins"), ahead + 4102444800000);
    EXPECT_TRUE(d.store.MergeDocument(copy));
    EXPECT_EQ(d.store.GetInt("Coins"), 71);
}

TEST(CloudMerge, ACloudCopyThatIsNotASaveChangesNothing) {
    struct Case {
        const char* what;
        std::string copy;
        bool loaded;  // what store.onLoaded reports
    };
    const Case cases[] = {
        {"missing", "", false},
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
        if (!c.copy.empty()) WriteFile(d.cloud.CopyPath(), c.copy);
        d.store.Load();
        d.cloud.Pump();
        EXPECT_EQ(d.loads, std::vector<bool>{c.loaded});
        EXPECT_EQ(d.store.ToDocument(), before);
    }
}

TEST(CloudMerge, SaveUploadsOnlyWhenSignedInAndSomethingChanged) {
    TempFolder cloudFolder;
    Device d(cloudFolder.str());
    d.store.SetInt("Coins", 1);
    d.store.Save();
    d.cloud.Pump();
    EXPECT_FALSE(fs::exists(d.cloud.CopyPath())) << "not signed in";
    EXPECT_TRUE(fs::exists(d.saves.path / "save.json")) << "the local copy is written anyway";

    ASSERT_TRUE(d.cloud.SignIn(false));
    d.store.Save();  // changed since the last upload (there was none)
    d.cloud.Pump();
    EXPECT_EQ(d.CloudCopy()["keys"]["Coins"]["v"], 1);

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
    d.cloud.onUploaded.Add([&](bool ok) { failed = failed || !ok; });
    d.store.SetInt("Coins", 8);
    d.store.Save();
    d.cloud.Pump();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(fs::exists(d.cloud.CopyPath()));

    fs::remove_all(d.cloud.CopyPath() + ".tmp");
    d.store.Save();
    d.cloud.Pump();
    EXPECT_EQ(d.CloudCopy()["keys"]["Coins"]["v"], 8);
}

TEST(CloudMerge, TheDefaultCloudFolderIsInsideTheSaveFolder) {
    TempFolder saves;
    CloudSave cloud;
    SaveStore store(cloud);
    store.Open(saves.str());
    EXPECT_EQ(fs::path(cloud.Folder()), saves.path / "cloud");
    cloud.SetFolder((saves.path / "chosen").string());
    store.Open(saves.str());  // a chosen folder stays chosen
    EXPECT_EQ(fs::path(cloud.Folder()), saves.path / "chosen");
}

}  // namespace

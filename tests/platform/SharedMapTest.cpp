// Maps shared by everyone who opens them: read once, and read again as soon as the map's file,
// one of its tile sets' files or one of their pictures is not as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "TempFiles.h"
#include "platform/TiledMap.h"

namespace {

namespace fs = std::filesystem;
using platform::TiledMap;

class SharedMap : public ::testing::Test {
protected:
    void SetUp() override {
        TiledMap::ForgetShared();
        for (const char* f : {"small.tmj", "sheet.png", "tall.tsj", "tall.png"})
            fs::copy_file(fs::path(RPG_TEST_FIXTURES) / "maps" / f, dir.path / f);
    }
    void TearDown() override { TiledMap::ForgetShared(); }

    /// The shared map of `file` in the folder, counting the times it is read.
    std::shared_ptr<const TiledMap> Open(const std::string& file = "small.tmj") {
        return TiledMap::Shared((dir.path / file).string(), 1.f, [this](const nlohmann::json&) { ++reads; });
    }
    /// The file's write time a second later, its content as it was.
    void Touch(const char* file) const {
        const fs::path p = dir.path / file;
        fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(1));
    }
    void Append(const char* file, const char* text) const {
        testfiles::WriteFile(dir.path / file, testfiles::ReadFile(dir.path / file) + text);
    }

    testfiles::TempFolder dir{"rpg-shared-map"};
    int reads = 0;
};

TEST_F(SharedMap, ReadOnceWhileItsFilesStayAsTheyWere) {
    const struct {
        const char* what;
        std::function<void()> change;
        bool readAgain;
    } cases[] = {
        {"nothing changed", [] {}, false},
        {"the map's file rewritten", [this] { Append("small.tmj", "\n"); }, true},
        {"the map's file touched", [this] { Touch("small.tmj"); }, true},
        {"a tile set's file", [this] { Append("tall.tsj", " "); }, true},
        {"the map's own sheet picture", [this] { Touch("sheet.png"); }, true},
        {"a tile set's picture", [this] { Touch("tall.png"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TiledMap::ForgetShared();
        reads = 0;
        const auto first = Open();
        c.change();
        const auto second = Open();
        EXPECT_EQ(reads, c.readAgain ? 2 : 1);
        EXPECT_EQ(first == second, !c.readAgain);
        EXPECT_EQ(second->width(), first->width());
    }
    // The same file however its path is spelled.
    reads = 0;
    EXPECT_EQ(Open("./small.tmj"), Open());
    EXPECT_EQ(reads, 0);
    // Another world size of a pixel is another map.
    EXPECT_NE(TiledMap::Shared((dir.path / "small.tmj").string(), 2.f), Open());
}

TEST_F(SharedMap, ARefusedMapIsNotKept) {
    const std::string good = testfiles::ReadFile(dir.path / "small.tmj");
    testfiles::WriteFile(dir.path / "small.tmj", good.substr(0, good.size() / 2));
    EXPECT_THROW(Open(), platform::TiledMapError);
    testfiles::WriteFile(dir.path / "small.tmj", good);
    const auto map = Open();
    EXPECT_GT(map->width(), 0);
    EXPECT_EQ(Open(), map);
    EXPECT_EQ(reads, 1) << "the broken file was not even JSON; the mended one was read once";
}

}  // namespace

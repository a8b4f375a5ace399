// The file system in memory against the real one: the same calls on both, in a fresh folder,
// give the same results, errnos and files, so that what a fuzzer or a test finds with it holds
// on a disk as well.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "platform/CloudSave.h"

namespace {

/// One call made on both file systems, with the folder's path in front of every name.
struct Step {
    // Goes into SCOPED_TRACE, so a mismatch in the loop names the step that caused it.
    const char* what;
    // The result is a long so that byte counts and plain 0 or -1 answers share one type; a
    // negative one makes the test compare errno as well. fds belongs to one file system and grows
    // as files are opened on it.
    std::function<long(platform::FileCalls&, const std::string& root, std::vector<int>& fds)> call;
};

// Keeps a descriptor only when the open worked, so fds.back() stays the last file opened, even
// after opens that fail. Later steps reach that file without knowing its number.
long Opened(int fd, std::vector<int>& fds) {
    if (fd >= 0) fds.push_back(fd);
    return fd >= 0 ? 0 : -1;  // descriptors differ between the two: compare success only
}

}  // namespace

TEST(MemoryFiles, AnswersEveryCallAsTheSystemDoes) {
    using F = platform::FileCalls;
    using S = const std::string&;
    // The steps tell one story and must stay in this order, since they run on the files that
    // earlier ones left. Closing does not take a descriptor out of fds, so "close it twice" closes
    // the same number again, and after "rename the folder" the names start with /e instead of /d.
    const std::vector<Step> steps = {
        {"mkdir a folder", [](F& f, S r, auto&) { return f.Mkdir((r + "/d").c_str(), 0755); }},
        {"mkdir it again", [](F& f, S r, auto&) { return f.Mkdir((r + "/d").c_str(), 0755); }},
        {"mkdir below a missing folder", [](F& f, S r, auto&) { return f.Mkdir((r + "/x/y").c_str(), 0755); }},
        {"open a missing file", [](F& f, S r, auto& fds) { return Opened(f.Open((r + "/d/f").c_str(), O_RDONLY, 0), fds); }},
        {"create a file", [](F& f, S r, auto& fds) { return Opened(f.Open((r + "/d/f").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), fds); }},
        {"write to it", [](F& f, S, auto& fds) { return f.Write(fds.back(), "hello", 5); }},
        {"read from a write-only file", [](F& f, S, auto& fds) {
             char b[4];
             // The descriptor was opened with O_WRONLY, so both file systems have to refuse this
             // read.
             return f.Read(fds.back(), b, sizeof b);
         }},
        {"truncate it", [](F& f, S, auto& fds) { return static_cast<long>(f.Ftruncate(fds.back(), 3)); }},
        {"flush it", [](F& f, S, auto& fds) { return static_cast<long>(f.Fsync(fds.back())); }},
        {"close it", [](F& f, S, auto& fds) { return static_cast<long>(f.Close(fds.back())); }},
        {"close it twice", [](F& f, S, auto& fds) { return static_cast<long>(f.Close(fds.back())); }},
        {"create it exclusively", [](F& f, S r, auto& fds) { return Opened(f.Open((r + "/d/f").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644), fds); }},
        {"open the folder for writing", [](F& f, S r, auto& fds) { return Opened(f.Open((r + "/d").c_str(), O_WRONLY, 0), fds); }},
        {"open a file as a folder", [](F& f, S r, auto& fds) { return Opened(f.Open((r + "/d/f").c_str(), O_RDONLY | O_DIRECTORY, 0), fds); }},
        {"create below a file", [](F& f, S r, auto& fds) { return Opened(f.Open((r + "/d/f/g").c_str(), O_WRONLY | O_CREAT, 0644), fds); }},
        {"link it", [](F& f, S r, auto&) { return static_cast<long>(f.Link((r + "/d/f").c_str(), (r + "/d/g").c_str())); }},
        {"link onto a name in use", [](F& f, S r, auto&) { return static_cast<long>(f.Link((r + "/d/f").c_str(), (r + "/d/g").c_str())); }},
        {"link a folder", [](F& f, S r, auto&) { return static_cast<long>(f.Link((r + "/d").c_str(), (r + "/e").c_str())); }},
        {"rename onto its other name", [](F& f, S r, auto&) { return static_cast<long>(f.Rename((r + "/d/f").c_str(), (r + "/d/g").c_str())); }},
        {"rename a file onto a folder", [](F& f, S r, auto&) { return static_cast<long>(f.Rename((r + "/d/f").c_str(), r.c_str())); }},
        {"rename a missing file", [](F& f, S r, auto&) { return static_cast<long>(f.Rename((r + "/d/none").c_str(), (r + "/d/h").c_str())); }},
        {"rename the folder", [](F& f, S r, auto&) { return static_cast<long>(f.Rename((r + "/d").c_str(), (r + "/e").c_str())); }},
        {"unlink a folder", [](F& f, S r, auto&) { return static_cast<long>(f.Unlink((r + "/e").c_str())); }},
        {"unlink one name", [](F& f, S r, auto&) { return static_cast<long>(f.Unlink((r + "/e/f").c_str())); }},
        {"unlink it again", [](F& f, S r, auto&) { return static_cast<long>(f.Unlink((r + "/e/f").c_str())); }},
        {"read the other name", [](F& f, S r, auto& fds) { return Opened(f.Open((r + "/e/g").c_str(), O_RDONLY, 0), fds); }},
        {"read past the end", [](F& f, S, auto& fds) {
             // Eight bytes are more than the three the truncate left, so one read takes the whole
             // file and the next finds its end and gets 0.
             char b[8];
             return f.Read(fds.back(), b, sizeof b) * 100 + f.Read(fds.back(), b, sizeof b);
         }},
        {"its size and names", [](F& f, S, auto& fds) {
             platform::FileInfo info;
             const long rc = f.Fstat(fds.back(), info);
             // Packs four answers into one number. Three bytes, one remaining name and a regular
             // file give 0 * 1000 + 3 * 10 + 1 + 100 = 131; the other name was unlinked before
             // this step.
             return rc * 1000 + info.size * 10 + static_cast<long>(info.links) + (info.regular ? 100 : 0);
         }},
        {"stat below a file", [](F& f, S r, auto&) {
             platform::FileInfo info;
             // /e/g is a file, so nothing can lie below it and the lookup fails; the step compares
             // the errno and never looks at info.
             return static_cast<long>(f.Stat((r + "/e/g/x").c_str(), info));
         }},
    };
    testfiles::TempFolder disk("rpg-memfiles");
    platform::MemoryFiles memory;
    std::string error;
    // The memory starts empty while the disk already has the temporary folder, so the same path is
    // built here first. Without it the first mkdir would fail in memory for want of a parent.
    ASSERT_TRUE(platform::MakeFolders(disk.str(), error, memory)) << error;
    std::vector<int> diskFds, memoryFds;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        errno = 0;
        const long onDisk = s.call(platform::FileCalls::System(), disk.str(), diskFds);
        // Copied before the next call can overwrite it, and taken only from a failure, since a
        // call that succeeds leaves errno without meaning.
        const int diskErrno = onDisk < 0 ? errno : 0;
        errno = 0;
        const long inMemory = s.call(memory, disk.str(), memoryFds);
        const int memoryErrno = inMemory < 0 ? errno : 0;
        EXPECT_EQ(inMemory, onDisk);
        EXPECT_EQ(memoryErrno, diskErrno) << std::strerror(memoryErrno) << " / " << std::strerror(diskErrno);
    }
    // "hello" was cut to three bytes, so both sides should hold "hel", found under the second name
    // in the renamed folder.
    EXPECT_EQ(memory.Get(disk.str() + "/e/g"), testfiles::ReadFile(disk.path / "e/g"));
    EXPECT_EQ(memory.List(disk.str() + "/e"), std::vector<std::string>{"g"});
}

TEST(MemoryFiles, ASafeWriteLeavesTheSameFilesAsOnDisk) {
    testfiles::TempFolder disk("rpg-memfiles");
    platform::MemoryFiles memory;
    std::string error;
    ASSERT_TRUE(platform::MakeFolders(disk.str(), error, memory));
    const std::string path = disk.str() + "/save.json";
    // The first round finds no earlier file to back up. "third" is shorter than the text it
    // replaces, so a tail left over from the longer one would show.
    for (const char* text : {"first", "second, longer", "third"}) {
        platform::SafeWriteOptions onDisk, inMemory;
        onDisk.backupPath = inMemory.backupPath = path + ".bak";
        // Only this set of options points at the memory; the other keeps its default and writes to
        // the real folder.
        inMemory.files = &memory;
        ASSERT_TRUE(platform::WriteFileSafely(path, text, onDisk).ok);
        ASSERT_TRUE(platform::WriteFileSafely(path, text, inMemory).ok);
    }
    // The list has to match exactly, so a helper file left behind by the write would fail here.
    EXPECT_EQ(memory.List(disk.str()), (std::vector<std::string>{"save.json", "save.json.bak"}));
    EXPECT_EQ(memory.Get(path), "third");
    EXPECT_EQ(memory.Get(path + ".bak"), testfiles::ReadFile(disk.path / "save.json.bak"));
    EXPECT_EQ(memory.OpenCount(), 0u);
}

TEST(MemoryFiles, ANameIsTheSameFileHoweverItIsSpelled) {
    platform::MemoryFiles memory;
    // No folder is made beforehand: Put brings /saves and /saves/slot into being along with the
    // file, as the List and Mkdir checks below rely on.
    memory.Put("/saves/slot/save.json", "kept");
    // /saves/other does not exist, so its spelling works only if ".." simply drops the part before
    // it.
    for (const char* name : {"/saves/slot/save.json", "saves/slot/save.json", "//saves///slot/save.json",
                             "/saves/./slot/./save.json", "/saves/other/../slot/save.json",
                             "/../../saves/slot/save.json"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(memory.Get(name), "kept");
        platform::FileInfo info;
        EXPECT_EQ(memory.Stat(name, info), 0);
        EXPECT_TRUE(info.regular);
    }
    // Names that differ by a part are other files; ".." above the top stays at the top.
    for (const char* name : {"/saves/save.json", "/saves/slot/save.json.bak", "/saves/slot/../save.json", "/save.json"})
        EXPECT_EQ(memory.Get(name), std::nullopt) << name;
    EXPECT_EQ(memory.List("/.."), std::vector<std::string>{"saves"});
    EXPECT_EQ(memory.List("saves/slot/."), std::vector<std::string>{"save.json"});
    // The name comes down to /saves, which is there already, so the call must fail rather than
    // make a folder called "..".
    EXPECT_EQ(memory.Mkdir("/saves/slot/..", 0755), -1);
    EXPECT_EQ(errno, EEXIST);
}

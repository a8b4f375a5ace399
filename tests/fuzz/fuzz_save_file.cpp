// The local save reader: any bytes as the save, as its backup or as both open to a store of the
// right shape; a copy that cannot be read is set aside and reported rather than lost or
// overwritten; and whatever was read saves and reads back to the same values.
//
// The first byte chooses where the rest goes: 0 the save, 1 the backup (no save), 2 both (the
// rest cut in two). The save folder lives in memory: no input touches the disk.
#include <array>
#include <string>

#include "FuzzCheck.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"

namespace {

/// A save folder (in memory) and the names of its two copies in it.
struct Folder {
    std::string dir, main, backup;
    explicit Folder(const std::string& path)
        : dir(path), main(path + "/" + core::SaveStore::kFileName), backup(path + "/" + core::SaveStore::kBackupName) {}
};

/// The save folders, one for each place the input can go, and one to read a save back in.
struct Folders {
    platform::MemoryFiles files;
    platform::CloudSave cloud;  // never signed in: nothing is uploaded
    // Two stores for every input (Open starts each afresh); both write their saves on this
    // thread, so that no input waits for a writer thread.
    core::SaveStore store{cloud};
    core::SaveStore again{cloud};
    std::array<Folder, 3> byMode{Folder("/save"), Folder("/backup"), Folder("/both")};
    Folder readBack{"/again"};
    Folders() {
        platform::Log::SetMuted(true);
        cloud.SetFileCalls(&files);
        store.SetFileCalls(&files);
        again.SetFileCalls(&files);
        store.SetWriteOnCallerThread(true);
        again.SetWriteOnCallerThread(true);
    }
};

int BrokenCount(const platform::MemoryFiles& files, const Folder& folder) {
    int n = 0;
    for (const auto& name : files.List(folder.dir))
        if (name.rfind(core::SaveStore::kBrokenStem, 0) == 0) ++n;
    return n;
}

/// Moves the copies of one folder into another (the read-back folder).
void MoveCopies(platform::MemoryFiles& files, const Folder& from, const Folder& to) {
    std::string error;
    fuzz::Require(platform::MakeFolders(to.dir, error, files), "the read-back folder can be made");
    for (auto copy : {&Folder::main, &Folder::backup}) {
        files.Unlink((to.*copy).c_str());
        files.Rename((from.*copy).c_str(), (to.*copy).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: its cloud thread must not be joined while the process's statics go.
    static Folders& f = *new Folders;
    platform::Log::Clear();  // the log keeps every line: one input's lines at a time
    if (size < 1) return 0;
    const int mode = data[0] % 3;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Folder& dir = f.byMode[static_cast<size_t>(mode)];
    f.files.Clear();
    const std::string& main = dir.main;
    if (mode == 0) f.files.Put(main, rest);
    if (mode == 1) f.files.Put(dir.backup, rest);
    if (mode == 2) {
        f.files.Put(main, rest.substr(0, rest.size() / 2));
        f.files.Put(dir.backup, rest.substr(rest.size() / 2));
    }

    core::SaveStore& store = f.store;
    const bool clean = store.Open(dir.dir);
    fuzz::CheckStoreShape(store);
    fuzz::Require(clean == store.StartupProblem().empty(), "a problem is reported exactly when there is one");
    if (!clean) fuzz::Require(BrokenCount(f.files, dir) >= 1, "a copy that cannot be read is kept aside");
    // Nothing the player had is gone: each copy is still there, or was read, or was set aside.
    if (mode != 1 && !f.files.Get(main)) fuzz::Require(!clean, "a save is never removed quietly");

    // Whatever was read saves and reads back to the same values.
    const int broken = BrokenCount(f.files, dir);
    store.SetInt("Coins", store.GetInt("Coins") + 1);
    store.Save();
    store.WaitForWrites();  // written already: nothing to wait for
    fuzz::Require(store.LastSaveSucceeded(), "a save into a usable folder succeeds");
    fuzz::Require(f.files.Get(main).has_value(), "a save leaves the save file");
    fuzz::Require(BrokenCount(f.files, dir) == broken, "a save we wrote is never set aside");
    MoveCopies(f.files, dir, f.readBack);
    core::SaveStore& again = f.again;
    fuzz::Require(again.Open(f.readBack.dir), "a save we wrote reads back cleanly");
    fuzz::Require(again.SameAs(store), "a save reads back to the same values and write times");
    fuzz::Require(BrokenCount(f.files, f.readBack) == 0, "a save we wrote is never set aside");
    fuzz::Require(f.files.OpenCount() == 0, "every file opened is closed");
    // The input's files go with it: what one input made is never left for the next to free.
    f.files.Clear();
    platform::Log::Clear();
    return 0;
}

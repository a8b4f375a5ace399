// The local save reader: any bytes on disk, as the save, as its backup or as both, open to a
// store of the right shape; a copy that cannot be read is set aside and reported rather than
// lost or overwritten; and whatever was read saves and reads back to the same values.
//
// The first byte chooses where the rest goes: 0 the save, 1 the backup (no save), 2 both (the
// rest cut in two).
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FuzzCheck.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int BrokenCount(const fs::path& dir) {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(core::SaveStore::kBrokenStem, 0) == 0) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = fs::temp_directory_path() / ("rpg_fuzz_save_" + std::to_string(::getpid()));
    platform::Log::SetMuted(true);
    platform::Log::Clear();  // the log keeps every line: one input's lines at a time
    if (size < 1) return 0;
    const int mode = data[0] % 3;
    ++data;
    --size;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path main = dir / core::SaveStore::kFileName;
    const fs::path backup = dir / core::SaveStore::kBackupName;
    if (mode == 0) Write(main, data, size);
    if (mode == 1) Write(backup, data, size);
    if (mode == 2) {
        Write(main, data, size / 2);
        Write(backup, data + size / 2, size - size / 2);
    }

    platform::CloudSave cloud;
    core::SaveStore store(cloud);
    store.SetFlushToDisk(false);
    const bool clean = store.Open(dir.string());
    fuzz::CheckStoreShape(store);
    fuzz::Require(clean == store.StartupProblem().empty(), "a problem is reported exactly when there is one");
    if (!clean) fuzz::Require(BrokenCount(dir) >= 1, "a copy that cannot be read is kept aside");
    // Nothing the player had is gone: each copy is still there, or was read, or was set aside.
    if (mode != 1 && !fs::exists(main)) fuzz::Require(!clean, "a save is never removed quietly");

    // Whatever was read saves and reads back to the same values.
    const int broken = BrokenCount(dir);
    store.SetInt("Coins", store.GetInt("Coins") + 1);
    store.Save();
    fuzz::Require(store.LastSaveSucceeded(), "a save into a usable folder succeeds");
    core::SaveStore again(cloud);
    again.SetFlushToDisk(false);
    fuzz::Require(again.Open(dir.string()), "a save we wrote reads back cleanly");
    fuzz::Require(again.ToJson() == store.ToJson(), "a save reads back to the same values");
    fuzz::Require(BrokenCount(dir) == broken, "a save we wrote is never set aside");
    return 0;
}

// The local save reader: any bytes on disk open to a store of the right shape, and a damaged
// file is set aside rather than lost.
#include <filesystem>
#include <fstream>

#include "FuzzCheck.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = fs::temp_directory_path() / ("rpg_fuzz_save_" + std::to_string(::getpid()));
    platform::Log::SetMuted(true);
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::ofstream out(dir / core::SaveStore::kFileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::CloudSave cloud;
    core::SaveStore store(cloud);
    store.SetFlushToDisk(false);
    bool clean = store.Open(dir.string());
    fuzz::CheckStoreShape(store);
    if (!clean) {
        // The damaged copy must still be on disk under another name.
        bool kept = false;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(core::SaveStore::kBrokenStem, 0) == 0) kept = true;
        fuzz::Require(kept, "a damaged save is kept aside");
        fuzz::Require(!store.StartupProblem().empty(), "a damaged save is reported");
    }
    // Whatever was read saves and reads back to the same values.
    store.Save();
    core::SaveStore again(cloud);
    again.SetFlushToDisk(false);
    fuzz::Require(again.Open(dir.string()), "a save we wrote reads back cleanly");
    fuzz::Require(again.ToJson() == store.ToJson(), "a save reads back to the same values");
    return 0;
}

// The cloud copy reader and the per-key merge. The input is the cloud copy's file: it is read
// by the cloud service as the game reads it and merged key by key. Whatever it holds, the store
// keeps its key table; a copy that is refused changes nothing; a write time never goes back; a
// value changes only together with a later write time; and merging the same copy again changes
// nothing more. The cloud folder lives in memory: no input touches the disk.
#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"

namespace {

constexpr const char* kFolder = "/cloud";

std::vector<int64_t> Times(const core::SaveStore& store) {
    std::vector<int64_t> out;
    for (const auto& k : core::SaveStore::Keys()) out.push_back(store.WriteTime(k.name));
    return out;
}

struct Cloud {
    platform::MemoryFiles files;
    platform::CloudSave service;
    Cloud() {
        platform::Log::SetMuted(true);
        service.SetFileCalls(&files);
        service.SetFolder(kFolder);
        // Every load runs at once on this thread: no input waits for the cloud's thread.
        service.SetRunOnCallerThread(true);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: its thread must not be joined while the process's statics go.
    static Cloud& cloud = *new Cloud;
    platform::Log::Clear();  // the log keeps every line: one input's lines at a time
    cloud.files.Clear();
    cloud.files.Put(std::string(kFolder) + "/" + platform::CloudSave::kCopyFileName,
                    std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::Require(cloud.service.SignIn(false), "the cloud folder is usable");
    core::SaveStore store(cloud.service);
    store.SetInt("Coins", 77);
    store.SetString("Inventory_Id", "1;2;");
    store.SetBool("Sounds", false);
    const auto before = fuzz::Values(store);
    const auto timesBefore = Times(store);

    int events = 0;
    bool merged = false;
    store.onLoaded = [&](bool ok) {
        ++events;
        merged = ok;
    };
    store.Load();
    cloud.service.Pump();
    fuzz::Require(events == 1, "one load, one event");
    fuzz::CheckStoreShape(store);
    const auto after = fuzz::Values(store);
    const auto timesAfter = Times(store);
    if (!merged) fuzz::Require(after == before, "a refused copy changes nothing");
    for (size_t i = 0; i < after.size(); ++i) {
        fuzz::Require(timesAfter[i] >= timesBefore[i], "a write time never goes back");
        if (timesAfter[i] == timesBefore[i])
            fuzz::Require(after[i] == before[i], "a value changes only with a later write");
    }

    // The same copy once more: nothing left to take.
    store.Load();
    cloud.service.Pump();
    fuzz::Require(events == 2, "a second load, a second event");
    fuzz::Require(fuzz::Values(store) == after && Times(store) == timesAfter, "merging again changes nothing");
    fuzz::Require(cloud.files.OpenCount() == 0, "every file opened is closed");
    // The input's files go with it: what one input made is never left for the next to free.
    cloud.files.Clear();
    platform::Log::Clear();
    return 0;
}

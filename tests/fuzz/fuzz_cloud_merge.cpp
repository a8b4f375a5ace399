// The cloud copy reader and the per-key merge. The input is the cloud copy's file: it is read
// by the cloud service as the game reads it and merged key by key. Whatever it holds, the store
// keeps its key table; a copy that is refused changes nothing; a write time never goes back; a
// value changes only together with a later write time; and merging the same copy again changes
// nothing more.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

std::vector<int64_t> Times(const core::SaveStore& store) {
    std::vector<int64_t> out;
    for (const auto& k : core::SaveStore::Keys()) out.push_back(store.WriteTime(k.name));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = fs::temp_directory_path() / ("rpg_fuzz_cloud_" + std::to_string(::getpid()));
    platform::Log::SetMuted(true);
    platform::Log::Clear();  // the log keeps every line: one input's lines at a time
    fs::create_directories(dir);
    {
        std::ofstream out(dir / platform::CloudSave::kCopyFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::CloudSave cloud;
    cloud.SetFolder(dir.string());
    fuzz::Require(cloud.SignIn(false), "the cloud folder is usable");
    core::SaveStore store(cloud);
    store.SetInt("Coins", 77);
    store.SetString("Inventory_Id", "1;2;");
    store.SetBool("Sounds", false);
    const auto before = store.ToJson();
    const auto timesBefore = Times(store);

    int events = 0;
    bool merged = false;
    store.onLoaded = [&](bool ok) {
        ++events;
        merged = ok;
    };
    store.Load();
    cloud.Pump();
    fuzz::Require(events == 1, "one load, one event");
    fuzz::CheckStoreShape(store);
    const auto after = store.ToJson();
    const auto timesAfter = Times(store);
    if (!merged) fuzz::Require(after == before, "a refused copy changes nothing");
    size_t i = 0;
    for (const auto& k : core::SaveStore::Keys()) {
        fuzz::Require(timesAfter[i] >= timesBefore[i], "a write time never goes back");
        if (timesAfter[i] == timesBefore[i])
            fuzz::Require(after[k.name] == before[k.name], "a value changes only with a later write");
        ++i;
    }

    // The same copy once more: nothing left to take.
    store.Load();
    cloud.Pump();
    fuzz::Require(events == 2, "a second load, a second event");
    fuzz::Require(store.ToJson() == after && Times(store) == timesAfter, "merging again changes nothing");
    return 0;
}

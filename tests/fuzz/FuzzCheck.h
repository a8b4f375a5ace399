#pragma once
// Shared checks of the fuzz targets: what must hold for any input, beyond "no crash".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SaveStore.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"

namespace fuzz {

/// Stops the run with `what` and the game's log lines of the input when `ok` is false.
inline void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
        for (const auto& line : platform::Log::Lines()) std::fprintf(stderr, "  log: %s\n", line.c_str());
        std::abort();
    }
}

/// The store holds exactly its key table, each value of its key's type.
inline void CheckStoreShape(const core::SaveStore& store) {
    auto j = store.ToJson();
    const auto& keys = core::SaveStore::Keys();
    Require(j.size() == keys.size(), "store has exactly its keys");
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        Require(it.key() == keys[i].name, "keys in declaration order");
        switch (keys[i].type) {
            case core::KeyType::Int: Require(it->is_number_integer(), "int key holds an int"); break;
            case core::KeyType::Bool: Require(it->is_boolean(), "bool key holds a bool"); break;
            case core::KeyType::String: Require(it->is_string(), "text key holds a text"); break;
        }
    }
}

/// Every key's value as text, in table order: a cheap way to compare two stores.
inline std::vector<std::string> Values(const core::SaveStore& store) {
    std::vector<std::string> out;
    for (const auto& k : core::SaveStore::Keys()) out.push_back(store.GetAsText(k.name));
    return out;
}

/// Points the game's store and cloud service at a file system in memory, so that a save or an
/// upload made while an input runs never reaches the disk.
inline platform::MemoryFiles& KeepFilesInMemory() {
    // Never destroyed: the cloud thread may still use it while the process's statics go.
    static platform::MemoryFiles& files = *new platform::MemoryFiles;
    core::SaveStore::Instance().SetFileCalls(&files);
    platform::CloudSave::Instance().SetFileCalls(&files);
    return files;
}

}  // namespace fuzz

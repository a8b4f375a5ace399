#pragma once
// Shared checks of the fuzz targets: what must hold for any input, beyond "no crash".
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "platform/CloudSave.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace fuzz {

/// Stops the run with `what` and the game's log lines of the input when `ok` is false.
inline void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
        for (const auto& line : platform::Log::Lines()) std::fprintf(stderr, "  log: %s\n", line.c_str());
        std::abort();
    }
}

/// The store holds exactly its key table, each value of its key's type: every name finds its
/// own entry of the table (the table is fixed: checked once a run), and reads as its type. (Asked
/// key by key: the store as one JSON document costs more than the rest of most inputs.)
inline void CheckStoreShape(const core::SaveStore& store) {
    const auto& keys = core::SaveStore::Keys();
    static const bool tableChecked = [&] {
        for (const auto& key : keys) Require(core::SaveStore::FindKey(key.name) == &key, "each key is in the table once");
        return true;
    }();
    (void)tableChecked;
    for (const auto& key : keys) {
        try {
            switch (key.type) {
                case core::KeyType::Int: (void)store.GetInt(key.name); break;
                case core::KeyType::Bool: (void)store.GetBool(key.name); break;
                case core::KeyType::String: (void)store.GetString(key.name); break;
            }
        } catch (const std::exception&) {
            Require(false, "each key holds a value of its type");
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

/// The game as the targets of the store's lists meet it: an engine with its log muted and its
/// files in memory, the catalogues, a fresh store that `prepare` fills in, and one scene, opened
/// once for the whole run and run for `frames` frames. Made by Open and never destroyed: the
/// engine must not outlive, at exit, the scene registry it unregisters from.
struct World {
    platform::Engine engine;
    platform::Scene* scene = nullptr;

    static World& Open(const char* sceneName, void (*prepare)(core::SaveStore&), int frames) {
        return *new World(sceneName, prepare, frames);
    }
    /// The scene's component of type T, which the target cannot do without.
    template <class T>
    T& Need(const char* what) const {
        T* found = scene->FindComponent<T>();
        Require(found != nullptr, what);
        return *found;
    }

private:
    World(const char* sceneName, void (*prepare)(core::SaveStore&), int frames) {
        platform::Log::SetMuted(true);
        KeepFilesInMemory();
        core::Catalogues::Load(engine.dataDir);
        auto& store = core::SaveStore::Instance();
        store.ResetToDefaults();
        prepare(store);
        platform::Random::Seed(1);
        scene = &engine.OpenScene(sceneName, engine.ReadSceneFile(sceneName));
        for (int i = 0; i < frames; ++i) engine.Frame(1.f / 60.f);
    }
};

}  // namespace fuzz

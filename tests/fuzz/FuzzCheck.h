#pragma once
// Shared checks of the fuzz targets: what must hold for any input, beyond "no crash".
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "core/SaveStore.h"

namespace fuzz {

inline void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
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

}  // namespace fuzz

// The cloud copy reader and the per-key merge: any document either merges into a store of the
// right shape or is refused without changing a key.
#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Log::SetMuted(true);
    auto doc = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    platform::CloudSave cloud;
    core::SaveStore store(cloud);
    store.SetInt("Coins", 77);
    store.SetString("Inventory_Id", "1;2;");
    auto before = store.ToJson();
    bool merged = store.MergeDocument(doc);
    fuzz::CheckStoreShape(store);
    if (!merged) fuzz::Require(store.ToJson() == before, "a refused copy changes nothing");
    return 0;
}

// The readers of the store's ";"-separated lists: whatever text a list key holds (a damaged
// save, an old version, a cloud copy from elsewhere), the scenes that read the lists open and
// run, and every list comes out as a list of integers: the worn items are one id a piece (the
// last piece after the final ";" is not an item) in the hero's equipment slots, and a piece that
// is a plain number is that number.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "battle/Match.h"
#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

struct World {
    platform::Engine engine;
    nlohmann::json battle;
    World() {
        platform::Log::SetMuted(true);
        core::Catalogues::Load(engine.dataDir);
        battle = engine.ReadSceneFile("matchScene");
    }
};

/// The pieces of a ";" list, as the game splits it.
std::vector<std::string_view> Pieces(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        size_t semi = text.find(';');
        out.push_back(text.substr(0, semi));
        if (semi == std::string_view::npos) return out;
        text.remove_prefix(semi + 1);
    }
}

bool PlainNumber(std::string_view piece, int& value) {
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    return ec == std::errc() && end == piece.data() + piece.size() && !piece.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    platform::Log::Clear();  // the log keeps every line: one input's lines at a time
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto& store = core::SaveStore::Instance();
    store.ResetToDefaults();
    platform::Random::Seed(1);
    // Every text key gets the input, so readers that land later are covered as well.
    for (const auto& key : core::SaveStore::Keys())
        if (key.type == core::KeyType::String) store.SetString(key.name, text);
    store.SetInt("Training", 10);
    store.SetInt("Slot_1_Id", 1);
    store.SetInt("Slot_1_quant", 2);
    store.SetInt("Enemy_Slot_1_id", 2);
    store.SetInt("Enemy_Slot_1_quant", 2);

    platform::Scene& scene = world.engine.OpenScene("matchScene", world.battle);
    world.engine.Frame(1.f / 60.f);  // Start() reads the lists
    auto* match = scene.FindComponent<battle::Match>();
    fuzz::Require(match != nullptr, "the battle scene has its controller");

    // The hero has a fixed number of equipment slots: worn items past them are not worn, and a
    // slot the list does not reach is empty.
    const auto pieces = Pieces(text);
    const size_t listed = pieces.size() - 1;
    fuzz::Require(match->PlayersSlotId.size() == size_t(core::kEquipmentSlots), "one id per equipment slot");
    for (size_t k = 0; k < match->PlayersSlotId.size(); ++k) {
        int number = 0;
        if (k >= listed)
            fuzz::Require(match->PlayersSlotId[k] == 0, "a slot the list does not reach is empty");
        else if (PlainNumber(pieces[k], number))
            fuzz::Require(match->PlayersSlotId[k] == number, "a plain number reads as itself");
    }
    fuzz::CheckStoreShape(store);
    return 0;
}

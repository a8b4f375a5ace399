// The readers of the store's ";"-separated lists: whatever text a list key holds (a damaged
// save, an old version, a cloud copy from elsewhere), the code that reads the lists runs, and
// every list comes out as a list of integers. The first byte of the input chooses the reader:
//   0: the battle's worn items: one id a piece (the last piece after the final ";" is not an
//      item) in the hero's equipment slots, a piece that is a plain number being that number and
//      any other piece an empty slot (every text key holds the input as the battle reads it);
//   1: the quest board's three lists (quest ids, targets, progress: the next lines of the
//      input, then the quest and the amount reported): progress is reported, and the lists are
//      written back whole as six numbers each, the ids and targets unchanged, the progress of
//      the quest reported moved towards its target and no other slot changed.
// The battle scene is opened once; each input is read as the battle reads the store when it
// starts. The map's quest board has a target of its own (fuzz_quest_board).
#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "StoreListText.h"
#include "battle/Match.h"
#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

using fuzz::BoardSlots;
using fuzz::IsWholeBoardList;
using fuzz::Pieces;
using fuzz::PlainNumber;

/// The army the battle reads: one stack a side.
void Army(core::SaveStore& store) {
    store.SetInt("Training", 10);
    store.SetInt("Slot_1_Id", 1);
    store.SetInt("Slot_1_quant", 2);
    store.SetInt("Enemy_Slot_1_id", 2);
    store.SetInt("Enemy_Slot_1_quant", 2);
}

void QuestBoard(const std::string& text) {
    auto& store = core::SaveStore::Instance();
    std::vector<std::string> lines;
    size_t from = 0;
    while (lines.size() < 5) {
        size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    lines.resize(5);
    const char* keys[3] = {"AcceptedQuests", "ValueInQuest", "CurValueInQuest"};
    for (int i = 0; i < 3; ++i) store.SetString(keys[i], lines[static_cast<size_t>(i)]);
    int quest = 1, amount = 1;
    PlainNumber(lines[3], quest);
    PlainNumber(lines[4], amount);
    const auto ids = BoardSlots(lines[0]);
    const auto targets = BoardSlots(lines[1]);
    const auto before = BoardSlots(lines[2]);

    core::GlobalMethods::GetProgressInQuest(quest, amount);

    for (const char* key : keys)
        fuzz::Require(IsWholeBoardList(store.GetString(key)), "a board list is written back whole");
    const auto after = BoardSlots(store.GetString("CurValueInQuest"));
    for (size_t k = 1; k < 6; ++k) {
        fuzz::Require(BoardSlots(store.GetString("AcceptedQuests"))[k] == ids[k], "quest ids are kept");
        fuzz::Require(BoardSlots(store.GetString("ValueInQuest"))[k] == targets[k], "targets are kept");
        if (ids[k] != quest) {
            fuzz::Require(after[k] == before[k], "only the quest reported moves");
        } else {
            const long long sum = static_cast<long long>(before[k]) + amount;
            fuzz::Require(after[k] == std::min<long long>(targets[k], sum), "progress stops at the target");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::World& world = fuzz::World::Open("matchScene", Army, 1);
    static battle::Match& match = world.Need<battle::Match>("the battle scene has its controller");
    platform::Log::Clear();  // the log keeps every line: one input's lines at a time
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto& store = core::SaveStore::Instance();
    store.ResetToDefaults();
    platform::Random::Seed(1);
    if (data[0] % 2 == 1) {
        QuestBoard(text);
        fuzz::CheckStoreShape(store);
        return 0;
    }
    // Every text key gets the input, so readers that land later are covered as well.
    for (const auto& key : core::SaveStore::Keys())
        if (key.type == core::KeyType::String) store.SetString(key.name, text);
    Army(store);
    match.Load();  // what the battle reads of the store as it starts

    // The hero has a fixed number of equipment slots: worn items past them are not worn, and a
    // slot the list does not reach is empty.
    const auto pieces = Pieces(text);
    const size_t listed = pieces.size() - 1;
    const auto& slots = match.PlayersSlotId;
    fuzz::Require(slots.size() <= size_t(core::kEquipmentSlots), "no more ids than equipment slots");
    for (size_t k = 0; k < size_t(core::kEquipmentSlots); ++k) {
        const int id = k < slots.size() ? slots[k] : 0;
        int number = 0;
        if (k >= listed)
            fuzz::Require(id == 0, "a slot the list does not reach is empty");
        else if (PlainNumber(pieces[k], number))
            fuzz::Require(id == number, "a plain number reads as itself");
        else
            fuzz::Require(id == 0, "a piece that is not a number is an empty slot");
    }
    fuzz::CheckStoreShape(store);
    return 0;
}

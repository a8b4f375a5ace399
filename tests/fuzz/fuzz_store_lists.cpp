// The readers of the store's ";"-separated lists: whatever text a list key holds (a damaged
// save, an old version, a cloud copy from elsewhere), the code that reads the lists runs, and
// every list comes out as a list of integers. The first byte of the input chooses the reader:
//   0: the battle scene's worn items: one id a piece (the last piece after the final ";" is not
//      an item) in the hero's equipment slots, a piece that is a plain number being that number
//      and any other piece an empty slot;
//   1: the quest board's three lists (quest ids, targets, progress: the next lines of the
//      input, then the quest and the amount reported): progress is reported, and the lists are
//      written back whole as six numbers each, the ids and targets unchanged, the progress of
//      the quest reported moved towards its target and no other slot changed;
//   2: the map's quest board reading the same three lists: it reads slots 1 to 5 as the rules
//      do, draws them, counts the finished ones, pays only for those, and writes the lists
//      back whole.
#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "battle/Match.h"
#include "core/Catalogues.h"
#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "map/QuestBoard.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

struct World {
    platform::Engine engine;
    nlohmann::json battle;
    nlohmann::json board;  ///< the map's quest board alone, with its window and alert
    World() {
        platform::Log::SetMuted(true);
        core::Catalogues::Load(engine.dataDir);
        battle = engine.ReadSceneFile("matchScene");
        const nlohmann::json map = engine.ReadSceneFile("Map");
        board = {{"objects", nlohmann::json::array({{{"name", "GameTimer"}, {"components", {{{"type", "GameTimer"}}}}}})},
                 {"uiTemplates", map.at("uiTemplates")}};
        for (const auto& o : map.at("objects"))
            if (o.value("name", "") == "QuestBoard") board["objects"].push_back(o);
        nlohmann::json canvas = {{"name", "Canvas"}, {"type", "panel"}, {"children", nlohmann::json::array()}};
        for (const auto& w : map.at("ui").at("children"))
            if (w.value("name", "") == "QuestBoard") canvas["children"].push_back(w);
        board["ui"] = canvas;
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

/// Slots 1..5 of a board list as the rules read them: a plain number, else 0.
std::array<int, 6> BoardSlots(std::string_view text) {
    std::array<int, 6> out{};
    const auto pieces = Pieces(text);
    for (size_t k = 1; k < out.size() && k < pieces.size(); ++k) {
        int v = 0;
        if (PlainNumber(pieces[k], v)) out[k] = v;
    }
    return out;
}

/// "n;n;n;n;n;n;": six whole numbers, each closed by ";".
bool IsWholeBoardList(std::string_view text) {
    const auto pieces = Pieces(text);
    if (pieces.size() != 7 || !pieces.back().empty()) return false;
    for (size_t k = 0; k < 6; ++k) {
        int v = 0;
        if (!PlainNumber(pieces[k], v)) return false;
    }
    return true;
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

void BoardReaders(World& world, const std::string& text) {
    auto& store = core::SaveStore::Instance();
    std::vector<std::string> lines;
    size_t from = 0;
    while (lines.size() < 3) {
        size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    lines.resize(3);
    const char* keys[3] = {"AcceptedQuests", "ValueInQuest", "CurValueInQuest"};
    for (int i = 0; i < 3; ++i) store.SetString(keys[i], lines[static_cast<size_t>(i)]);
    store.SetInt("NextQuestTime", 1 << 30);
    const auto ids = BoardSlots(lines[0]), targets = BoardSlots(lines[1]), progress = BoardSlots(lines[2]);

    platform::Scene& scene = world.engine.OpenScene("Map", world.board);
    world.engine.Frame(1.f / 60.f);
    auto* board = scene.FindComponent<map::QuestsBoard>();
    fuzz::Require(board != nullptr, "the board is in its scene");
    board->LoadQuests();
    int finished = 0;
    for (size_t k = 1; k < 6; ++k) {
        fuzz::Require(board->acceptedQuests[k] == ids[k] && board->valueInQuest[k] == targets[k] &&
                          board->curValueInQuest[k] == progress[k],
                      "the board reads each slot as the rules do");
        if (ids[k] != 0 && targets[k] != 0 && progress[k] >= targets[k]) ++finished;
    }
    board->RefreshQuests();
    board->HowQuestsComplete();
    fuzz::Require(board->completedQuest == finished, "the finished quests are counted");
    const long long crystals = store.GetInt("Crystal");
    for (int k = 1; k < 6; ++k) board->GetQuestRevard(k);
    fuzz::Require(store.GetInt("Crystal") == crystals + 2LL * finished, "only finished quests pay");
    board->SaveQuests();
    for (const char* key : keys)
        fuzz::Require(IsWholeBoardList(store.GetString(key)), "a board list is written back whole");
    world.engine.Frame(1.f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the engine must not outlive, at exit, the scene registry it unregisters from.
    static World& world = *new World;
    platform::Log::Clear();  // the log keeps every line: one input's lines at a time
    if (size < 1) return 0;
    const int reader = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto& store = core::SaveStore::Instance();
    store.ResetToDefaults();
    platform::Random::Seed(1);
    if (reader == 2) {
        BoardReaders(world, text);
        fuzz::CheckStoreShape(store);
        return 0;
    }
    if (reader == 1) {
        QuestBoard(text);
        fuzz::CheckStoreShape(store);
        return 0;
    }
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
        else
            fuzz::Require(match->PlayersSlotId[k] == 0, "a piece that is not a number is an empty slot");
    }
    fuzz::CheckStoreShape(store);
    return 0;
}

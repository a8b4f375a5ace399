// The map's quest board reading the store's three quest lists (quest ids, targets, progress:
// the input's first three lines): it reads slots 1 to 5 as the rules do, draws them, counts the
// finished ones, pays only for those, and writes the lists back whole as six numbers each. The
// board's scene is opened once; each input is read by the board's own loading of the lists.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "StoreListText.h"
#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "map/QuestBoard.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/ui/Widget.h"

namespace {

using fuzz::BoardSlots;
using fuzz::IsWholeBoardList;

struct World {
    platform::Engine engine;
    map::QuestsBoard* board = nullptr;
    World() {
        platform::Log::SetMuted(true);
        fuzz::KeepFilesInMemory();
        core::Catalogues::Load(engine.dataDir);
        // The map's quest board alone, with its window and alert.
        const nlohmann::json map = engine.ReadSceneFile("Map");
        nlohmann::json scene = {
            {"objects", nlohmann::json::array({{{"name", "GameTimer"}, {"components", {{{"type", "GameTimer"}}}}}})},
            {"uiTemplates", map.at("uiTemplates")}};
        for (const auto& o : map.at("objects"))
            if (o.value("name", "") == "QuestBoard") scene["objects"].push_back(o);
        nlohmann::json canvas = {{"name", "Canvas"}, {"type", "panel"}, {"children", nlohmann::json::array()}};
        for (const auto& w : map.at("ui").at("children"))
            if (w.value("name", "") == "QuestBoard") canvas["children"].push_back(w);
        scene["ui"] = canvas;
        core::SaveStore::Instance().ResetToDefaults();
        core::SaveStore::Instance().SetInt("NextQuestTime", 1 << 30);
        platform::Scene& open = engine.OpenScene("Map", scene);
        engine.Frame(1.f / 60.f);
        board = open.FindComponent<map::QuestsBoard>();
        fuzz::Require(board != nullptr, "the board is in its scene");
    }
};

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

    map::QuestsBoard* board = world.board;
    board->CompleteQuestAlert = 0;  // each input meets the board as the map opens it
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
    // The alert shows and fades within the input, so no timer of one input is left to the
    // next (nor grows the scene's list of delayed calls from input to input).
    world.engine.Frame(0.5f);
    if (finished > 0)
        fuzz::Require(board->TextQuestsComplete && board->TextQuestsComplete->text == map::QuestsBoard::AlertText(finished),
                      "the alert counts the finished quests");
    world.engine.Frame(map::QuestsBoard::kAlertSeconds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the engine must not outlive, at exit, the scene registry it unregisters from.
    static World& world = *new World;
    platform::Log::Clear();  // the log keeps every line: one input's lines at a time
    auto& store = core::SaveStore::Instance();
    store.ResetToDefaults();
    platform::Random::Seed(1);
    BoardReaders(world, std::string(reinterpret_cast<const char*>(data), size));
    fuzz::CheckStoreShape(store);
    return 0;
}

// The catalogue loader: a mutated catalogue either loads or is refused with a message; it
// never crashes. The input replaces one of the five files (chosen by its first byte). A
// catalogue that loads has its "none" entries, answers a stray id with entry 0, and goes
// through the validator, which reports in lines and never throws.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "core/Catalogues.h"
#include "core/Validator.h"

namespace {
nlohmann::json ReadShipped(const char* file) {
    std::ifstream in(std::string(RPG_DEFAULT_DATA_DIR) + "/catalogues/" + file);
    return nlohmann::json::parse(in);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nlohmann::json shipped[5] = {ReadShipped(core::Catalogues::kClassesFile), ReadShipped(core::Catalogues::kItemsFile),
                                        ReadShipped(core::Catalogues::kQuestsFile), ReadShipped(core::Catalogues::kDialogsFile),
                                        ReadShipped(core::Catalogues::kItemsListFile)};
    if (size < 1) return 0;
    auto doc = nlohmann::json::parse(data + 1, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    nlohmann::json files[5] = {shipped[0], shipped[1], shipped[2], shipped[3], shipped[4]};
    files[data[0] % 5] = doc;
    try {
        auto c = core::Catalogues::FromJson(files[0], files[1], files[2], files[3], files[4]);
        fuzz::Require(!c.classData.empty() && !c.itemsList.item.empty() && !c.questData.empty(),
                      "a loaded catalogue has its none entries");
        for (int id : {-1, 0, 1, 1 << 30, -(1 << 30)}) {
            fuzz::Require(&c.Class(id) == &c.classData.front() || c.HasClass(id), "a stray class id reads as none");
            fuzz::Require(&c.Item(id) == &c.itemsList.item.front() || c.HasItem(id), "a stray item id reads as none");
            (void)c.Quest(id);
            (void)c.Dialog(id);
        }
        for (const auto& problem : core::Validator::CheckCatalogues(c))
            fuzz::Require(!problem.empty(), "a problem is a line of text");
    } catch (const std::runtime_error& e) {
        fuzz::Require(std::string(e.what()).size() > 0, "a refusal says why");
    }
    return 0;
}

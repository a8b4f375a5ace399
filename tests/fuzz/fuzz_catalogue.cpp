// The catalogue loader: a mutated catalogue either loads or is refused with a message; it
// never crashes. The input replaces one of the five files (chosen by its first byte).
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "core/Catalogues.h"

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
        (void)c;
    } catch (const std::runtime_error& e) {
        fuzz::Require(std::string(e.what()).size() > 0, "a refusal says why");
    }
    return 0;
}

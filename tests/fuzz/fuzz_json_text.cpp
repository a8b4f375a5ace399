// The reader of the save files and the cloud copy: for any text it reads what the JSON library's
// document of that text reads as (the same entries, the same keys that do not fit, the same
// reason for a refusal), whether it reads the text straight or hands it to the library.
//
// The first byte chooses where the rest of the input goes in a save document: 0 the whole text,
// 1 the keys, 2 an entry, 3 an entry's value, 4 an entry's write time, 5 the format; and, for the
// entries, of which key (a number, a flag or a text).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "core/SaveStore.h"

namespace {
using Json = nlohmann::ordered_json;
using core::SaveCopy;

std::string Place(int where, const char* key, std::string_view piece) {
    const std::string p(piece);
    const std::string k(key);
    switch (where) {
        case 1: return R"({"format":1,"keys":)" + p + "}";
        case 2: return R"({"format":1,"keys":{"Zone":{"v":2,"t":3},")" + k + R"(":)" + p + "}}";
        case 3: return R"({"format":1,"keys":{")" + k + R"(":{"v":)" + p + R"(,"t":9}}})";
        case 4: return R"({"format":1,"keys":{")" + k + R"(":{"t":)" + p + R"(,"v":"1;"}}})";
        case 5: return R"({"format":)" + p + R"(,"game":"0.1.0","keys":{"Coins":{"v":1,"t":2}}})";
        default: return p;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const keys[] = {"Coins", "Sounds", "Inventory_Id"};
    const std::string text = Place(data[0] % 6, keys[(data[0] / 6) % 3],
                                   std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    SaveCopy ours;
    std::string ourWhy;
    const SaveCopy::Outcome outcome = ours.ReadText(text, ourWhy);

    const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) {
        fuzz::Require(outcome == SaveCopy::Outcome::NotJson, "the reader refuses what the library refuses");
        return 0;
    }
    SaveCopy library;
    std::string libraryWhy;
    fuzz::Require(outcome == library.ReadDocument(document, libraryWhy), "the reader takes what the library takes");
    fuzz::Require(ourWhy == libraryWhy, "a refusal says the same why");
    if (outcome == SaveCopy::Outcome::Read) fuzz::Require(ours == library, "the reader reads what the library reads");
    return 0;
}

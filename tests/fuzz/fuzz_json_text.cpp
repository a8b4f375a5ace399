// The JSON reader of the save files and the cloud copy: for any text it gives exactly what the
// JSON library gives (the same document with the same kinds of numbers, in the same order, or a
// refusal), whichever of its two ways reads the text.
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/CloudSave.h"

namespace {
using Json = nlohmann::ordered_json;

/// Equal values of the same kinds all the way down (the library's == calls 5 and 5u equal).
bool Same(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        auto i = a.begin();
        auto j = b.begin();
        for (; i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !Same(*i, *j)) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (!Same(a[k], b[k])) return false;
        return true;
    }
    return a == b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Json ours = platform::ParseJsonDocument(text);
    const Json library = Json::parse(text.begin(), text.end(), nullptr, false);
    fuzz::Require(ours.is_discarded() == library.is_discarded(), "the reader refuses what the library refuses");
    if (!library.is_discarded()) fuzz::Require(Same(ours, library), "the reader reads what the library reads");
    return 0;
}

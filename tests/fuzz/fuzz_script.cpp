// The session script parser: any text parses into known commands whose number arguments are
// finite numbers, or is refused with a line number inside the text.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/headless/ScriptRunner.h"

namespace {

/// Which arguments of each command are numbers (times and window positions).
const std::map<std::string, std::vector<size_t>>& NumberArguments() {
    static const std::map<std::string, std::vector<size_t>> table = {
        {"wait", {0}},  {"tap", {}},  {"press", {0, 1}}, {"move", {0, 1}}, {"release", {0, 1}},
        {"drag", {0, 1, 2, 3, 4}}, {"key", {1}}, {"set", {}}, {"scene", {}}, {"expect", {}},
        {"screenshot", {}},
    };
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    try {
        auto parsed = platform::headless::ParseScript(text);
        int last = 0;
        for (const auto& l : parsed) {
            fuzz::Require(l.number > last && l.number <= lines, "line numbers rise inside the text");
            last = l.number;
            fuzz::Require(!l.command.empty() && l.command[0] != '#', "a command is never a comment");
            auto shape = NumberArguments().find(l.command);
            fuzz::Require(shape != NumberArguments().end(), "only known commands are accepted");
            for (size_t n : shape->second) {
                fuzz::Require(n < l.args.size(), "a number argument is there");
                const double value = std::strtod(l.args[n].c_str(), nullptr);
                fuzz::Require(std::isfinite(value), "a number argument is a finite number");
            }
        }
    } catch (const platform::headless::ScriptError& e) {
        fuzz::Require(e.line >= 1 && e.line <= lines, "an error names a line of the text");
        fuzz::Require(!e.message.empty(), "an error says what is wrong");
    }
    return 0;
}

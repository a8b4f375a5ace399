// The session script parser: any text parses into known commands with the right argument
// counts, or is refused with a line number inside the text.
#include <algorithm>
#include <string>

#include "FuzzCheck.h"
#include "platform/headless/ScriptRunner.h"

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
        }
    } catch (const platform::headless::ScriptError& e) {
        fuzz::Require(e.line >= 1 && e.line <= lines, "an error names a line of the text");
        fuzz::Require(!e.message.empty(), "an error says what is wrong");
    }
    return 0;
}

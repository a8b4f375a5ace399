#include "platform/Log.h"

#include <cstdio>

namespace platform {
namespace {
struct LogState {
    bool muted = false;
    std::vector<std::string> lines;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

void Log::Write(const std::string& line) {
    auto& s = State();
    if (!s.muted) std::fprintf(stderr, "%s\n", line.c_str());
    // Keep the capture bounded so a long soak run does not grow without end.
    if (s.lines.size() > 20000) s.lines.erase(s.lines.begin(), s.lines.begin() + 10000);
    s.lines.push_back(line);
}
void Log::SetMuted(bool muted) { State().muted = muted; }
const std::vector<std::string>& Log::Lines() { return State().lines; }
void Log::Clear() { State().lines.clear(); }
bool Log::Contains(const std::string& text) {
    for (const auto& l : State().lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace platform

/*
 * Keeps one log state for the whole process and appends each line to a capture in memory, whether
 * or not it is also printed to stderr.
 */
#include "platform/Log.h"

#include <cstdio>

namespace platform {
namespace {
struct LogState {
    bool muted = false;
    bool verbose = false;
    std::vector<std::string> lines;
};
// Built on first use, so code that logs during static initialisation finds it ready.
LogState& State() {
    static LogState state;
    return state;
}
void Keep(const std::string& line) {
    auto& s = State();
    // Keep the capture bounded so a long soak run does not grow without end.
    if (s.lines.size() > 20000) s.lines.erase(s.lines.begin(), s.lines.begin() + 10000);
    // Added after the trim: at 20001 lines the oldest 10000 go, and this one makes 10002.
    s.lines.push_back(line);
}
}  // namespace

void Log::Write(const std::string& line) {
    if (!State().muted) std::fprintf(stderr, "%s\n", line.c_str());
    Keep(line);
}
void Log::Debug(const std::string& line) {
    if (!State().muted && State().verbose) std::fprintf(stderr, "%s\n", line.c_str());
    Keep(line);
}
void Log::SetMuted(bool muted) { State().muted = muted; }
void Log::SetVerbose(bool verbose) { State().verbose = verbose; }
bool Log::Verbose() { return State().verbose; }
const std::vector<std::string>& Log::Lines() { return State().lines; }
void Log::Clear() { State().lines.clear(); }
bool Log::Contains(const std::string& text) {
    for (const auto& l : State().lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace platform

#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

/// The log: plain text lines, no levels. Lines go to stderr (unless muted) and to every capture
/// that is open, so tests can read what the game logged. Debug lines (what a developer follows
/// while a battle plays, the cloud's inner workings) reach stderr only in verbose mode; the
/// capture holds them all the same.
class Log {
public:
    static void Write(const std::string& line);
    /// A line for developers: printed only in verbose mode.
    static void Debug(const std::string& line);
    /// Stops printing to stderr (captures still see every line).
    static void SetMuted(bool muted);
    /// Prints debug lines too (the command line's --verbose).
    static void SetVerbose(bool verbose);
    static bool Verbose();
    /// All lines written since the last Clear, oldest first.
    static const std::vector<std::string>& Lines();
    static void Clear();
    /// True when some captured line contains the given text.
    static bool Contains(const std::string& text);
};

}  // namespace platform

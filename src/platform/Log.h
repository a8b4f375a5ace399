#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

/// The debug log: plain text lines, no levels. Lines go to stderr (unless muted) and to every
/// capture that is open, so tests can read what the game logged.
class Log {
public:
    static void Write(const std::string& line);
    /// Stops printing to stderr (captures still see every line).
    static void SetMuted(bool muted);
    /// All lines written since the last Clear, oldest first.
    static const std::vector<std::string>& Lines();
    static void Clear();
    /// True when some captured line contains the given text.
    static bool Contains(const std::string& text);
};

}  // namespace platform

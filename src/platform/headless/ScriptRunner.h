#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"

namespace platform::headless {

/// One parsed line of a session script.
struct ScriptLine {
    int number = 0;        ///< 1-based line number in the file
    std::string text;      ///< the line as written
    std::string command;   ///< wait, tap, press, move, release, drag, key, set, scene, expect, screenshot
    std::vector<std::string> args;  ///< key names already in their canonical spelling
};

/// Thrown for a malformed script: names the line.
struct ScriptError {
    int line = 0;
    std::string message;
};

/// What the parser may check against the game, so that a typo in a script is a malformed line
/// (exit 2) rather than one more failed expectation among real ones. Unset checks pass.
struct ScriptRules {
    /// Whether the store has a key of this name (`set` and `expect key` name one).
    std::function<bool(const std::string&)> isKey;
    /// Whether a scene of this name exists (`scene` and `expect scene` name one).
    std::function<bool(const std::string&)> isScene;
};

/// The longest a `wait`, `key` or `drag` may last: longer is a mistake, not a test.
inline constexpr double kMaxScriptSeconds = 3600;

/// Parses a script: one command a line; `#` at the start of a word starts a comment that runs to
/// the end of the line (inside quotes it is text); quoted arguments keep spaces; a UTF-8
/// byte-order mark at the start is skipped. Throws ScriptError for an unknown command or a
/// malformed line.
std::vector<ScriptLine> ParseScript(const std::string& text, const ScriptRules& rules = {});

/// The names a `key` command takes, in their canonical spelling (any case is accepted).
const std::vector<std::string>& KeyNames();
/// The canonical spelling of a key name given in any case; nullopt for an unknown key.
std::optional<std::string> CanonicalKeyName(std::string_view name);

/// A piece of outside text fit to be echoed in a message: short texts whole, long ones cut
/// with their length said.
std::string Excerpt(std::string_view text, std::size_t most = 80);

/// What the game lets a script see and change (the platform knows nothing of the save store).
struct ScriptHooks {
    /// Writes a store key from text; returns an error message, or "" on success.
    std::function<std::string(const std::string& key, const std::string& value)> setKey;
    /// Reads a store key as text; nullopt for an unknown key.
    std::function<std::optional<std::string>(const std::string& key)> getKey;
    /// Writes a PNG of the current frame; returns false on failure. Unset: screenshots skipped.
    std::function<bool(const std::string& path)> screenshot;
};

/// Runs a parsed script on the engine with a virtual clock (frameTime seconds per frame).
class ScriptRunner {
public:
    ScriptRunner(Engine& engine, ScriptHooks hooks, float frameTime = 1.f / 60.f);
    /// Runs every line; returns 0 when all expectations held, 1 at the first that failed
    /// (the failure is printed to stderr and kept in failure()).
    int Run(const std::vector<ScriptLine>& lines);
    const std::string& failure() const { return failure_; }
    /// Advances the virtual clock by whole frames covering `seconds`.
    void Advance(float seconds);
    void Step();

private:
    bool Execute(const ScriptLine& line);
    bool Fail(const ScriptLine& line, const std::string& expected, const std::string& found);
    Engine& engine_;
    ScriptHooks hooks_;
    float frameTime_;
    std::string failure_;
    std::vector<std::pair<std::string, double>> heldKeys_;
    double clock_ = 0;
};

}  // namespace platform::headless

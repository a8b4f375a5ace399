#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace platform::headless {

/// One parsed line of a session script.
struct ScriptLine {
    int number = 0;        ///< 1-based line number in the file
    std::string text;      ///< the line as written
    std::string command;   ///< wait, tap, press, move, release, drag, key, set, scene, expect, screenshot
    std::vector<std::string> args;
};

/// Thrown for a malformed script: names the line.
struct ScriptError {
    int line = 0;
    std::string message;
};

/// Parses a script: one command a line, '#' starts a comment; quoted arguments keep spaces.
/// Throws ScriptError for an unknown command or a malformed line.
std::vector<ScriptLine> ParseScript(const std::string& text);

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

/*
 * Turns a text script into checked command lines and then plays them on the engine, frame by
 * frame, on a clock of its own. ParseScript refuses a malformed line before anything runs, so
 * Execute indexes its arguments and converts numbers without checking again. Commands that take
 * time or move the pointer go through Step, which releases keys that are due and then runs one
 * engine frame. The first line that does not hold fills the failure text and ends Run with 1.
 * Lines must therefore come from ParseScript, and a new command needs both a row in the table and
 * a branch in Execute.
 */
#include "platform/headless/ScriptRunner.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "platform/Log.h"
#include "platform/ui/Widget.h"

namespace platform::headless {

namespace {

/// Splits a line into words; quoted words keep their spaces. A `#` that starts a word (outside
/// quotes) ends the line: everything after it is a comment.
std::vector<std::string> Tokenise(const std::string& line, int number) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Only a # met here, where a word would begin, ends the line; one inside a bare word such
        // as a#b stays part of it.
        if (i >= line.size() || line[i] == '#') break;
        // A quote opens a quoted word only at the start of a word; further inside a bare word it
        // is an ordinary character. An empty pair of quotes still yields a word, an empty one.
        if (line[i] == '"') {
            std::string tok;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash keeps the next character as it is, so \" puts a quote in the word
                // and \n gives the letter n, not a line break.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    tok += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                tok += line[i++];
            }
            if (!closed) throw ScriptError{number, "unclosed quote"};
            out.push_back(tok);
        } else {
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

bool IsNumber(const std::string& s) {
    // Needed because strtod on an empty string also stops at the terminator, which the test below
    // would take for a whole number read.
    if (s.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    // "nan", "inf" and numbers too large for a double are not times or positions.
    return end && *end == '\0' && std::isfinite(value);
}

float Num(const std::string& s) { return static_cast<float>(std::strtod(s.c_str(), nullptr)); }

// Each command: the number of arguments it takes, which of them must be numbers, which of those
// are durations (0 to kMaxScriptSeconds), and how it is written (for the messages).
struct Shape {
    // Every index in `seconds` must be below minArgs and also be listed in `numeric`: the duration
    // check reads that argument without a bounds test and relies on it being a number.
    size_t minArgs, maxArgs;
    std::vector<size_t> numeric;
    std::vector<size_t> seconds;
    const char* usage;
};
const std::map<std::string, Shape>& Shapes() {
    static const std::map<std::string, Shape> shapes = {
        {"wait", {1, 1, {0}, {0}, "wait SECONDS"}},
        {"tap", {1, 1, {}, {}, "tap PATH"}},
        {"press", {2, 2, {0, 1}, {}, "press X Y"}},
        {"move", {2, 2, {0, 1}, {}, "move X Y"}},
        {"release", {2, 2, {0, 1}, {}, "release X Y"}},
        {"drag", {5, 5, {0, 1, 2, 3, 4}, {4}, "drag X1 Y1 X2 Y2 SECONDS"}},
        {"key", {2, 2, {1}, {1}, "key NAME SECONDS"}},
        {"set", {2, 2, {}, {}, "set KEY VALUE"}},
        {"scene", {1, 1, {}, {}, "scene NAME"}},
        {"expect", {2, 3, {}, {}, "expect scene NAME | key KEY VALUE | shown PATH | hidden PATH | text PATH \"TEXT\""}},
        {"screenshot", {1, 1, {}, {}, "screenshot FILE"}},
    };
    return shapes;
}

std::string Quoted(std::string_view text) { return "\"" + Excerpt(text) + "\""; }

// The casts to unsigned char matter: tolower is undefined for negative values, which bytes above
// 127 can be as plain char.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const std::vector<std::string>& KeyNames() {
    // The keys the game reads, named as the window reports them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"Left", "Right", "Up", "Down", "Escape", "Space", "Return", "Backspace", "Tab"};
        for (char c = 'A'; c <= 'Z'; ++c) n.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) n.emplace_back(1, c);
        return n;
    }();
    return names;
}

std::optional<std::string> CanonicalKeyName(std::string_view name) {
    for (const auto& k : KeyNames())
        if (SameIgnoringCase(k, name)) return k;
    return std::nullopt;
}

// The limit counts bytes of the kept text, and the length note comes on top of it. With a limit of
// 80 and a two-byte character at bytes 79 and 80, byte 80 is a continuation byte, so the cut moves
// back to 79 and the character is dropped whole.
std::string Excerpt(std::string_view text, std::size_t most) {
    if (text.size() <= most) return std::string(text);
    // Cut on a character boundary, so that the message stays valid UTF-8.
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

// Stops at the first bad line by throwing, so a caller gets either the whole script or none of it.
// For each line the checks run from general to specific: command, argument count, numbers,
// durations, then key, expectation, store key and scene names. Later checks index arguments that
// earlier ones have proved to be there.
std::vector<ScriptLine> ParseScript(const std::string& text, const ScriptRules& rules) {
    std::vector<ScriptLine> out;
    std::string_view body = text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);  // a byte-order mark
    std::istringstream in{std::string(body)};
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the one in the file.
        ++number;
        // getline leaves the carriage return of a CRLF line ending, which would otherwise stick to
        // the last word.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        auto toks = Tokenise(raw, number);
        if (toks.empty()) continue;
        ScriptLine line;
        line.number = number;
        line.text = raw;
        line.command = toks[0];
        line.args.assign(toks.begin() + 1, toks.end());
        auto it = Shapes().find(line.command);
        if (it == Shapes().end()) throw ScriptError{number, "unknown command " + Quoted(line.command)};
        const Shape& shape = it->second;
        if (line.args.size() < shape.minArgs || line.args.size() > shape.maxArgs)
            throw ScriptError{number, "wrong number of arguments for \"" + line.command + "\" (it is written: " +
                                          shape.usage + ")"};
        for (size_t n : shape.numeric)
            if (n < line.args.size() && !IsNumber(line.args[n]))
                throw ScriptError{number, Quoted(line.args[n]) + " is not a number"};
        for (size_t n : shape.seconds) {
            // Compared as double, before Execute narrows the value to float. Exactly 0 and exactly
            // kMaxScriptSeconds both pass.
            const double seconds = std::strtod(line.args[n].c_str(), nullptr);
            if (seconds < 0) throw ScriptError{number, "a time cannot be negative: " + Quoted(line.args[n])};
            if (seconds > kMaxScriptSeconds)
                throw ScriptError{number, Quoted(line.args[n]) + " seconds is too long (at most " +
                                              std::to_string(int(kMaxScriptSeconds)) + " a line)"};
        }
        if (line.command == "key") {
            auto key = CanonicalKeyName(line.args[0]);
            if (!key) {
                std::string known;
                // Single-character names are left out because the message sums them up as letters
                // and digits.
                for (const auto& k : KeyNames())
                    if (k.size() > 1) known += (known.empty() ? "" : ", ") + k;
                throw ScriptError{number, "unknown key " + Quoted(line.args[0]) + " (keys: " + known +
                                              ", the letters A-Z and the digits 0-9)"};
            }
            // Execute hands this argument straight to the engine's input, so it must carry the
            // spelling from KeyNames; line.text keeps what the script said.
            line.args[0] = *key;
        }
        if (line.command == "expect") {
            const std::string& what = line.args[0];
            // The table only allows expect two or three arguments; the exact count depends on what
            // is expected, and 0 marks an unknown kind.
            size_t want = (what == "key" || what == "text") ? 3 : (what == "scene" || what == "shown" || what == "hidden") ? 2 : 0;
            if (want == 0) throw ScriptError{number, "unknown expectation " + Quoted(what)};
            if (line.args.size() != want) throw ScriptError{number, "wrong number of arguments for \"expect " + what + "\""};
        }
        const bool isExpect = line.command == "expect";
        if (line.command == "set" || (isExpect && line.args[0] == "key")) {
            const std::string& key = isExpect ? line.args[1] : line.args[0];
            if (rules.isKey && !rules.isKey(key)) throw ScriptError{number, "no store key named " + Quoted(key)};
        }
        if (line.command == "scene" || (isExpect && line.args[0] == "scene")) {
            // The last argument is the scene name in both forms: the only one of `scene`, the
            // second of `expect scene`.
            const std::string& scene = line.args.back();
            if (rules.isScene && !rules.isScene(scene)) throw ScriptError{number, "no scene named " + Quoted(scene)};
        }
        out.push_back(std::move(line));
    }
    return out;
}

// frameTime must be above zero, since Advance and the drag command divide by it.
ScriptRunner::ScriptRunner(Engine& engine, ScriptHooks hooks, float frameTime)
    : engine_(engine), hooks_(std::move(hooks)), frameTime_(frameTime) {}

// The clock moves first and due keys are released before the frame runs, so the frame that reaches
// a key's end time already sees it up. With frames of 0.25 s, a key held for 1 s is down for three
// frames and up in the fourth.
void ScriptRunner::Step() {
    clock_ += frameTime_;
    for (auto it = heldKeys_.begin(); it != heldKeys_.end();) {
        if (clock_ >= it->second) {
            engine_.input.SetKey(it->first, false);
            it = heldKeys_.erase(it);
        } else {
            ++it;
        }
    }
    engine_.Frame(frameTime_);
}

void ScriptRunner::Advance(float seconds) {
    // Counted in double: a long wait must not overflow the frame count.
    const double frames = std::floor(double(seconds) / frameTime_ + 0.5);
    for (double i = 0; i < frames; ++i) Step();
}

// Always returns false, so that Execute can record a failure and leave in one statement.
bool ScriptRunner::Fail(const ScriptLine& line, const std::string& expected, const std::string& found) {
    // Every part is cut to a readable length: a script may hold a line of any size.
    failure_ = "line " + std::to_string(line.number) + ": " + Excerpt(line.text, 200) +
               "\n  expected: " + Excerpt(expected, 200) + "\n  found:    " + Excerpt(found, 200);
    std::fprintf(stderr, "Script failed at %s\n", failure_.c_str());
    return false;
}

// Returns false only through Fail; exceptions other than those from opening a scene pass on to
// Run. The scene pointer is fetched anew for each line, because an earlier line may have changed
// the scene.
bool ScriptRunner::Execute(const ScriptLine& l) {
    const auto& a = l.args;
    const std::string& c = l.command;
    Scene* s = engine_.scene();
    if (c == "wait") {
        Advance(Num(a[0]));
    } else if (c == "press" || c == "move" || c == "release") {
        // Both press and move hold the pointer down; only release lifts it. Each takes one frame.
        engine_.input.SetPointer({Num(a[0]), Num(a[1])}, c != "release");
        Step();
    } else if (c == "drag") {
        Vec2 from{Num(a[0]), Num(a[1])}, to{Num(a[2]), Num(a[3])};
        float seconds = Num(a[4]);
        // At least one frame, so a drag of 0 seconds still moves to its end and the division below
        // is by a positive count. A drag of 0.1 s at 1/60 s a frame makes 6 moves, plus a frame
        // for the press and one for the release.
        int frames = std::max(1, static_cast<int>(seconds / frameTime_ + 0.5f));
        engine_.input.SetPointer(from, true);
        Step();
        for (int i = 1; i <= frames; ++i) {
            float t = static_cast<float>(i) / frames;
            engine_.input.SetPointer(from + (to - from) * t, true);
            Step();
        }
        engine_.input.SetPointer(to, false);
        Step();
    } else if (c == "key") {
        engine_.input.SetKey(a[0], true);
        // The release is left to Step, as Advance may round down and stop short of the end time.
        // With frames of 0.25 s, a key of 0.3 s runs one frame here and is released by the first
        // Step of a later line.
        heldKeys_.push_back({a[0], clock_ + Num(a[1])});
        Advance(Num(a[1]));
    } else if (c == "tap") {
        ui::Widget* w = s ? s->Widget(a[0]) : nullptr;
        if (!w) return Fail(l, "a widget " + a[0], "none in scene " + (s ? s->name() : std::string("(none)")));
        // The tap point is taken from the widget's rect, so the layout is brought up to date
        // first.
        ui::Canvas::Layout(s->ui());
        if (!w->VisibleInTree()) return Fail(l, a[0] + " shown", "hidden");
        if (!w->interactable) return Fail(l, a[0] + " interactable", "disabled");
        // Kept as a copy, so the widget is not touched again once a frame has run; that frame may
        // act on the press. Press and release get a frame each, so the engine runs once with the
        // pointer down and once with it up.
        Vec2 p = w->rect.Centre();
        engine_.input.SetPointer(p, true);
        Step();
        engine_.input.SetPointer(p, false);
        Step();
    } else if (c == "set") {
        // No frame runs after the write, so a following `expect key` reads the store directly.
        if (!hooks_.setKey) return Fail(l, "a store to write", "none");
        std::string err = hooks_.setKey(a[0], a[1]);
        if (!err.empty()) return Fail(l, "key " + a[0] + " written", err);
    } else if (c == "scene") {
        try {
            engine_.LoadScene(a[0]);
        } catch (const std::exception& e) {
            return Fail(l, "scene " + a[0] + " opened", e.what());
        }
        Step();
    } else if (c == "screenshot") {
        // Without the hook the line is logged and counts as passed; only a hook that returns false
        // fails it.
        if (!hooks_.screenshot) {
            Log::Write("Screenshot " + a[0] + " skipped (no --screenshot)");
        } else if (!hooks_.screenshot(a[0])) {
            return Fail(l, "a screenshot written to " + a[0], "an error");
        }
    } else if (c == "expect") {
        const std::string& what = a[0];
        if (what == "scene") {
            std::string found = s ? s->name() : "(none)";
            if (found != a[1]) return Fail(l, "scene " + a[1], "scene " + found);
        } else if (what == "key") {
            // A missing getKey hook is reported like an unknown key. Values are compared as text,
            // so "1" and "1.0" differ.
            auto v = hooks_.getKey ? hooks_.getKey(a[1]) : std::nullopt;
            if (!v) return Fail(l, "key " + a[1] + " = " + a[2], "no such key");
            if (*v != a[2]) return Fail(l, a[1] + " = " + a[2], a[1] + " = " + *v);
        } else {
            // Only shown, hidden and text get this far, as the parser refuses other kinds. The
            // widget must exist even for `hidden`: a missing one fails.
            ui::Widget* w = s ? s->Widget(a[1]) : nullptr;
            if (!w) return Fail(l, "a widget " + a[1], "none in scene " + (s ? s->name() : std::string("(none)")));
            if (what == "shown" && !w->VisibleInTree()) return Fail(l, a[1] + " shown", "hidden");
            if (what == "hidden" && w->VisibleInTree()) return Fail(l, a[1] + " hidden", "shown");
            // Either the raw text or PlainText() may match, and visibility is not looked at; the
            // message shows the raw text.
            if (what == "text" && w->text != a[2] && w->PlainText() != a[2])
                return Fail(l, "\"" + a[2] + "\"", "\"" + w->text + "\"");
        }
    }
    return true;
}

int ScriptRunner::Run(const std::vector<ScriptLine>& lines) {
    for (const auto& l : lines) {
        try {
            if (!Execute(l)) return 1;
        } catch (const std::exception& e) {
            // An exception becomes a failure of the line that raised it, so the script ends with a
            // line number and a result of 1 instead of leaving Run.
            Fail(l, "the line to run", std::string("an error: ") + e.what());
            return 1;
        }
    }
    return 0;
}

}  // namespace platform::headless

/*
 * Turns a scene document that refers to other JSON files into one self-contained document,
 * replacing each include node under the interface, the templates and the objects with a copy of
 * the named file's contents. Load supplies a reader of files below a data folder, Expand parses
 * the top file, and one Expander per document walks the tree depth first, sharing its chain of
 * open files, its parse cache and its list of origins across the recursion. That list is stored in
 * the result under kSourcesKey, where SourceOf later looks up which file a JSON pointer came from.
 * Malformed input ends the expansion with a std::runtime_error.
 */
#include "platform/SceneFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::scenefile {

using nlohmann::json;

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }


// A data-relative path to a JSON file that cannot leave the data folder.
bool IsSafePath(const std::string& path) {
    // The shortest name that passes has six characters, such as "a.json"; a bare ".json" is
    // refused. The length test also keeps the subtraction in compare from wrapping around.
    if (path.empty() || path.front() == '/' || path.size() < 6 || path.compare(path.size() - 5, 5, ".json") != 0)
        return false;
    for (char c : path) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.' || c == '/';
        if (!ok) return false;
    }
    // Dots are legal characters, so the parts are checked one by one: "ui/a..b.json" passes, while
    // "ui/../b.json", "./b.json" and "ui//b.json" do not. This also leaves one spelling per path,
    // which the cycle check and the cache rely on, since both compare paths as text.
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

// Good for a single Run: the chain is not unwound at the end or on a throw, and the source list is
// moved into the result.
class Expander {
public:
    explicit Expander(const ReadText& read) : read_(read) {}

    json Run(const json& document, const std::string& file) {
        if (!document.is_object()) throw std::runtime_error(file + ": a scene file holds one JSON object");
        // Run writes its own records under this key at the end and would overwrite whatever the
        // document held there.
        if (document.contains(kSourcesKey))
            throw std::runtime_error(file + ": " + Quoted(kSourcesKey) + " is reserved for the game");
        json out = document;
        chain_.push_back(file);
        // The empty pointer is a prefix of every other, so this record is the fallback answer for
        // parts that no include covers.
        sources_.push_back(json{{"at", ""}, {"file", file}});
        if (auto ui = out.find("ui"); ui != out.end()) Node(*ui, "/ui", file);
        for (const char* table : {"uiTemplates", "templates"}) {
            auto t = out.find(table);
            if (t == out.end() || !t->is_object()) continue;
            // Template names are free text, so they are escaped before joining the pointer: a
            // template "A/B" is recorded at "/templates/A~1B" and does not look like two levels.
            for (auto it = t->begin(); it != t->end(); ++it)
                Node(it.value(), std::string("/") + table + "/" + PointerToken(it.key()), file);
        }
        if (auto objects = out.find("objects"); objects != out.end() && objects->is_array())
            for (size_t i = 0; i < objects->size(); ++i) Node((*objects)[i], "/objects/" + std::to_string(i), file);
        out[kSourcesKey] = std::move(sources_);
        return out;
    }

private:
    // One widget or object at `pointer`, written in `file`.
    void Node(json& node, const std::string& pointer, const std::string& file) {
        // Values of the wrong kind are passed through unchanged here rather than reported.
        if (!node.is_object()) return;
        if (node.contains("include")) {
            Include(node, pointer, file);
            return;
        }
        auto children = node.find("children");
        if (children == node.end() || !children->is_array()) return;
        for (size_t i = 0; i < children->size(); ++i)
            Node((*children)[i], pointer + "/children/" + std::to_string(i), file);
    }

    // The order matters: the file's own includes are expanded before "set" is applied, so a "set"
    // path can reach names that come from nested includes.
    void Include(json& node, const std::string& pointer, const std::string& file) {
        const std::string where = file + " (at " + (pointer.empty() ? "/" : pointer) + ")";
        for (auto it = node.begin(); it != node.end(); ++it)
            if (it.key() != "include" && it.key() != "set" && it.key() != "comment")
                throw std::runtime_error(where + ": an include takes only \"include\", \"set\" and \"comment\", not " +
                                         Quoted(it.key()));
        const json& target = node.at("include");
        if (!target.is_string()) throw std::runtime_error(where + ": \"include\" must be a file name, got " + target.dump());
        // The file name and the "set" table are copied out because assigning to the node below
        // destroys the JSON they live in.
        const std::string included = target.get<std::string>();
        if (!IsSafePath(included))
            throw std::runtime_error(where + ": include " + Quoted(included) +
                                     " must be a path under the data folder ending in .json (letters, digits, _ - . /, "
                                     "no ..)");
        json set;
        if (auto s = node.find("set"); s != node.end()) {
            if (!s->is_object())
                throw std::runtime_error(where + ": \"set\" of the include of " + included +
                                         " must be an object of paths, got " + s->dump());
            set = *s;
        }
        // Only files still being expanded count, so including one card file twice side by side is
        // fine, while a.json -> b.json -> a.json throws.
        if (std::find(chain_.begin(), chain_.end(), included) != chain_.end()) {
            std::string cycle;
            for (const auto& f : chain_) cycle += f + " -> ";
            throw std::runtime_error(where + " includes " + included + ", which is already being included: " + cycle +
                                     included);
        }

        // This copies the cached JSON, so changes made to the node do not leak into the next
        // include of the same file.
        node = Parsed(included, where);
        // Recorded before descending, so that when the included file's root is itself an include,
        // the inner file's record for the same pointer comes later; SourceOf depends on that
        // order.
        sources_.push_back(json{{"at", pointer}, {"file", included}, {"from", file}});
        chain_.push_back(included);
        Node(node, pointer, included);
        chain_.pop_back();
        if (!set.is_null()) ApplySet(node, set, pointer, file, where, included);
    }

    // Returns the file as parsed, with its own includes still unexpanded, because each place that
    // uses it needs its own pointers and source records. Failures are not cached; they throw,
    // naming the including place.
    const json& Parsed(const std::string& included, const std::string& where) {
        if (auto hit = cache_.find(included); hit != cache_.end()) return hit->second;
        std::optional<std::string> text = read_(included);
        if (!text) throw std::runtime_error(where + " includes " + included + ", which does not exist");
        json parsed;
        try {
            parsed = json::parse(*text);
        } catch (const json::exception& e) {
            throw std::runtime_error(where + " includes " + included + ", which is not valid JSON: " + e.what());
        }
        if (!parsed.is_object())
            throw std::runtime_error(where + " includes " + included +
                                     ", which must hold one JSON object (a widget or an object)");
        return cache_.emplace(included, std::move(parsed)).first->second;
    }

    // Changes keys at named places of an included subtree. Children given by a change are written
    // in the including file, so includes among them are expanded from there.
    void ApplySet(json& root, const json& set, const std::string& pointer, const std::string& file,
                  const std::string& where, const std::string& included) {
        // Paths are visited in sorted key order, so "" (the included root) comes before "Panel",
        // and "Panel" before "Panel/Start". A later path therefore sees children that an earlier
        // change put in place.
        for (auto it = set.begin(); it != set.end(); ++it) {
            const std::string& path = it.key();
            if (!it.value().is_object())
                throw std::runtime_error(where + ": \"set\" " + Quoted(path) + " of the include of " + included +
                                         " must be an object of keys, got " + it.value().dump());
            // Walks down by child name, the first match winning, and builds the numeric pointer
            // alongside. With the include at "/ui", "Panel/Start" may end at
            // "/ui/children/0/children/2".
            json* at = &root;
            std::string atPointer = pointer;
            std::stringstream parts(path);
            std::string part;
            while (!path.empty() && std::getline(parts, part, '/')) {
                json* next = nullptr;
                if (auto children = at->find("children"); children != at->end() && children->is_array())
                    for (size_t i = 0; i < children->size(); ++i) {
                        json& child = (*children)[i];
                        if (child.is_object() && child.value("name", std::string()) == part) {
                            next = &child;
                            atPointer += "/children/" + std::to_string(i);
                            break;
                        }
                    }
                if (!next)
                    throw std::runtime_error(where + ": \"set\" " + Quoted(path) + " names nothing in " + included +
                                             " (no " + Quoted(part) + " there)");
                at = next;
            }
            // Keys are replaced whole, not merged: a changed "position" needs both numbers, and a
            // new "children" array discards the included one. A null is stored as null and does
            // not remove the key.
            for (auto change = it.value().begin(); change != it.value().end(); ++change) (*at)[change.key()] = change.value();
            // Only children brought in by this change still need expanding; the others were done
            // before "set" was applied. The walk runs on the copy in the tree, not on the "set"
            // table.
            if (auto children = it.value().find("children"); children != it.value().end() && children->is_array())
                for (size_t i = 0; i < children->size(); ++i)
                    Node((*at)["children"][i], atPointer + "/children/" + std::to_string(i), file);
        }
    }

    // Held by reference, so the reader must outlive the expander.
    const ReadText& read_;
    // Files now being expanded, outermost first; the cycle message prints them in this order.
    std::vector<std::string> chain_;
    // Records in order of expansion: "at" is the pointer, "file" the origin, and "from" the
    // including file, absent for the top document.
    json sources_ = json::array();
    std::map<std::string, json> cache_;
};

}  // namespace

json ExpandDocument(const json& document, const std::string& file, const ReadText& read) {
    return Expander(read).Run(document, file);
}

json Expand(const std::string& file, const ReadText& read) {
    std::optional<std::string> text = read(file);
    if (!text) throw std::runtime_error("scene file " + file + " cannot be opened");
    json document;
    try {
        document = json::parse(*text);
    } catch (const json::exception& e) {
        throw std::runtime_error("scene file " + file + " is not valid JSON: " + e.what());
    }
    return ExpandDocument(document, file, read);
}

json Load(const std::string& dataDir, const std::string& file) {
    const std::filesystem::path root(dataDir);
    // The folder is captured by value. A missing file, a directory or a failed status query gives
    // nullopt, the error_code overload keeping the query from throwing, so the caller can word the
    // error.
    ReadText read = [root](const std::string& relative) -> std::optional<std::string> {
        const std::filesystem::path path = root / relative;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Tried once here just to report the full path on disk; Expand reads the file again and knows
    // only the relative name.
    if (!read(file)) throw std::runtime_error("scene file " + (root / file).string() + " cannot be opened");
    return Expand(file, read);
}

// The deepest record enclosing the pointer wins. Returns an empty string when the document carries
// no source records.
std::string SourceOf(const json& expanded, std::string_view pointer) {
    auto sources = expanded.find(kSourcesKey);
    if (sources == expanded.end() || !sources->is_array()) return "";
    std::string best;
    size_t bestLength = 0;
    bool found = false;
    for (const auto& s : *sources) {
        const std::string at = s.value("at", std::string());
        // The slash test keeps siblings apart: "/objects/1" covers "/objects/1/name" but not
        // "/objects/12".
        const bool inside = at.empty() || pointer == at ||
                            (pointer.size() > at.size() && pointer.substr(0, at.size()) == at && pointer[at.size()] == '/');
        // On equal length the later record wins, which is the innermost file when includes are
        // stacked at one pointer.
        if (inside && (!found || at.size() >= bestLength)) {
            best = s.value("file", std::string());
            bestLength = at.size();
            found = true;
        }
    }
    return best;
}

// Applies JSON Pointer escaping in one pass, so the "~" of a fresh "~1" is not escaped again:
// "A/B~" becomes "A~1B~0".
std::string PointerToken(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

}  // namespace platform::scenefile

#pragma once

// Scene files and the files they include.
//
// A scene file (data/scenes/NAME.json) may take any widget or object from a file of its own: a
// window from data/ui/, an object prefab from data/prefabs/. Where a widget or an object stands,
// the file writes an include instead:
//
//   {"include": "ui/battle_pause.json"}
//   {"include": "prefabs/pawn.json", "set": {"": {"name": "EnemyPawn2", "position": [0, 40]},
//                                            "HpBar": {"shown": false}}}
//
// A widget or an object stands in `ui`, in each value of `uiTemplates` and `templates`, in each
// element of `objects` and in each element of a `children` array below those. Nowhere else is
// `include` special (a component's configuration is left alone).
//
// - `include` is a path under the data folder ending in `.json` (no `..`, no leading `/`). The
//   file holds one JSON object: the widget or object that takes the include's place. It may
//   include further files itself; paths are always from the data folder, never from the
//   including file.
// - `set` (optional) changes keys of the included subtree at this one place: each key is a path of
//   widget or object names below the included root ("" is the root itself, "Card/Title" is the
//   child Title of its child Card), each value an object whose keys replace or add keys there.
//   A path that names nothing is an error, so a renamed widget cannot silently stop an override.
//   Children given this way belong to the including file: includes among them are expanded like
//   any other (a shared window with an empty slot that each scene fills with its own parts).
// - `comment` is ignored. Any other key beside `include` is an error.
//
// Every error names the including and the included file: an include that does not exist, one that
// is not valid JSON or not a JSON object, a cycle (with the chain of files), a bad path.
//
// Where each part came from: the expanded description carries a reserved top-level key
// `"$sources"`, an array of {"at": JSON pointer into the expanded description, "file": data-relative
// file, "from": the file that included it}. Its first entry is {"at": "", "file": the scene file}.
// SourceOf() answers with the innermost file holding a given pointer, so a check that finds a fault
// at /ui/children/6/children/0 can say it is in ui/battle_pause.json. A description written by hand
// (tests) simply has no "$sources".

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform::scenefile {

/// Reads a data-relative file's text; nullopt when the file does not exist or cannot be read.
using ReadText = std::function<std::optional<std::string>(const std::string& relativePath)>;

/// The reserved top-level key of an expanded description that lists where its parts came from.
inline constexpr const char* kSourcesKey = "$sources";

/// Reads `file` (data-relative, e.g. "scenes/matchScene.json") through `read` and expands every
/// include in it. Throws std::runtime_error naming the files involved.
nlohmann::json Expand(const std::string& file, const ReadText& read);

/// A name as one JSON pointer token ("~" as "~0", "/" as "~1").
std::string PointerToken(const std::string& name);

/// Expand() over the files of the folder `dataDir`.
nlohmann::json Load(const std::string& dataDir, const std::string& file);

/// Expands the includes of an already parsed description as though it were read from `file`.
nlohmann::json ExpandDocument(const nlohmann::json& document, const std::string& file, const ReadText& read);

/// The file the part of `expanded` at JSON pointer `pointer` was written in: the innermost include
/// holding it, else the scene file; "" when the description has no "$sources".
std::string SourceOf(const nlohmann::json& expanded, std::string_view pointer);

}  // namespace platform::scenefile

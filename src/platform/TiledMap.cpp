/*
 * Reads maps in Tiled's JSON format into a TiledMap, answers questions about them and builds them
 * into a scene. Load, Parse and Shared all start from Blank and pass through Read, which checks
 * the document, then resolves object references, and ends in ToWorld and ComputeSolid; the queries
 * rely on that last conversion. Instantiate turns a finished map into JSON descriptions, tries its
 * objects out in separate scenes, and then creates the real objects and fills their tile grids.
 * Faults found in a map are thrown as TiledMapError with the file and the place in it. Shared
 * keeps a few finished maps in a list guarded by a mutex and checks their files before handing one
 * out again. The components at the end hold map properties, make one static body from many boxes,
 * and load a map into the object they sit on.
 */
#include "platform/TiledMap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneFile.h"

namespace platform {

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

/// The largest side of a map and of a tile, to keep a broken file from asking for giant memory.
constexpr int kMaxSide = 1 << 14;
// Also bounds margin and spacing, so one tile with its spacing takes at most 8192 pixels a side
// when a sheet's size is worked out.
constexpr int kMaxTilePixels = 4096;

// Quotes inside the text are not escaped: the result is meant for messages, not for JSON.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

/// Where in a map file a check is: "layer \"Ground\" (id 3)", "tile set \"meadow\"", ...
class Place {
public:
    explicit Place(std::string file) : file_(std::move(file)) {}
    // Returns a longer copy and leaves this place as it is, so one layer's place can serve all of
    // its objects in turn.
    Place In(const std::string& part) const {
        Place p = *this;
        p.parts_.push_back(part);
        return p;
    }
    // Joins the file, the parts and the fault with colons, as in: town.json: layer "Ground" (id
    // 3): "data": not valid Base64. Because it never returns, the readers below may end in a call
    // to it without returning a value.
    [[noreturn]] void Fail(const std::string& what) const {
        std::string msg = file_;
        for (const auto& p : parts_) msg += ": " + p;
        throw TiledMapError(msg + ": " + what);
    }

private:
    std::string file_;
    std::vector<std::string> parts_;
};

std::string ReadFile(const std::string& path, const Place& at) {
    // Binary mode keeps the bytes as stored on platforms that would otherwise translate line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) at.Fail("cannot read the file");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Turns the JSON library's own exception into a TiledMapError, so a syntax fault names its file
// like the other faults do.
json ParseJson(const std::string& text, const Place& at) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        at.Fail(std::string("not valid JSON: ") + e.what());
    }
}

// The result refers into the given object, so that object must outlive it.
const json& Need(const json& o, const char* key, const Place& at) {
    auto it = o.find(key);
    if (it == o.end()) at.Fail(std::string("missing \"") + key + "\"");
    return *it;
}

// Reads a whole number between lo and hi, both included. Without a fallback the key is required; a
// fallback is returned as it is, without the range check. A number written as 2.0 counts as a
// fraction and is refused.
int Int(const json& o, const char* key, const Place& at, std::optional<int> fallback = std::nullopt, int lo = INT32_MIN,
        int hi = INT32_MAX) {
    auto it = o.find(key);
    if (it == o.end()) {
        if (fallback) return *fallback;
        at.Fail(std::string("missing \"") + key + "\"");
    }
    if (!it->is_number_integer()) at.Fail(std::string("\"") + key + "\": expected a whole number, got " + it->dump());
    // Read at 64 bits first, so a value such as 3000000000 is reported as out of range and not cut
    // down to a different int.
    const int64_t v = it->get<int64_t>();
    if (v < lo || v > hi)
        at.Fail(std::string("\"") + key + "\": " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
                std::to_string(hi));
    return static_cast<int>(v);
}

// Limits the size to 1e9 either way, which keeps the later conversion to float finite. The
// fallback is not checked.
double Num(const json& o, const char* key, const Place& at, double fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_number()) at.Fail(std::string("\"") + key + "\": expected a number, got " + it->dump());
    const double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 1e9) at.Fail(std::string("\"") + key + "\": " + it->dump() + " is out of range");
    return v;
}

// A null counts as a missing key here, while Int, Num and Bool refuse it.
std::string Str(const json& o, const char* key, const Place& at, const std::string& fallback = "") {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return fallback;
    if (!it->is_string()) at.Fail(std::string("\"") + key + "\": expected text, got " + it->dump());
    return it->get<std::string>();
}

bool Bool(const json& o, const char* key, const Place& at, bool fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_boolean()) at.Fail(std::string("\"") + key + "\": expected true or false, got " + it->dump());
    return it->get<bool>();
}

/// A file named by a map: relative, inside the folder of the file that names it (no ".."),
/// so a map cannot make the game read files elsewhere.
std::string Resolve(const std::string& from, const std::string& name, const Place& at) {
    const fs::path p(name);
    // The three path tests overlap on purpose: on Windows a name like C:map.json has a drive but
    // is not absolute, and one that starts with a slash has a root directory but no drive.
    if (name.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory())
        at.Fail("file " + Quoted(name) + ": expected a path relative to the map's folder");
    // Compares whole path parts, so a name like a..b.png is accepted while a part that is exactly
    // two dots is not.
    for (const auto& part : p)
        if (part == "..") at.Fail("file " + Quoted(name) + ": may not leave the map's folder");
    // The base is the folder of the naming file, not of the map: a picture named by a tile set
    // file is looked for next to that tile set. With from maps/town.json and name sets/grass.json
    // the result is the file sets/grass.json inside maps.
    return (fs::path(from).parent_path() / p).lexically_normal().string();
}

/// Tiled's property list [{"name", "type", "value"}] as name -> value. Object references are
/// kept as {"$object": id} until every object is known.
json ReadProperties(const json& o, const Place& at) {
    json out = json::object();
    auto it = o.find("properties");
    if (it == o.end()) return out;
    if (!it->is_array()) at.Fail("\"properties\": expected a list");
    for (const auto& p : *it) {
        if (!p.is_object()) at.Fail("\"properties\": expected {\"name\", \"type\", \"value\"} entries");
        const std::string name = Str(p, "name", at);
        const Place pat = at.In("property " + Quoted(name));
        if (name.empty()) pat.Fail("a property needs a name");
        // Assigning to the same key again would silently replace the first value, so a repeated
        // name is a fault.
        if (out.contains(name)) pat.Fail("given twice");
        // A property without a type counts as text.
        const std::string type = Str(p, "type", pat, "string");
        const json& v = Need(p, "value", pat);
        if (type == "string" || type == "file" || type == "color") {
            if (!v.is_string()) pat.Fail("expected text, got " + v.dump());
            out[name] = v;
        } else if (type == "int") {
            if (!v.is_number_integer()) pat.Fail("expected a whole number, got " + v.dump());
            out[name] = v;
        } else if (type == "float") {
            if (!v.is_number() || !std::isfinite(v.get<double>())) pat.Fail("expected a number, got " + v.dump());
            out[name] = v;
        } else if (type == "bool") {
            if (!v.is_boolean()) pat.Fail("expected true or false, got " + v.dump());
            out[name] = v;
        } else if (type == "object") {
            if (!v.is_number_integer() || v.get<int64_t>() < 0) pat.Fail("expected an object id, got " + v.dump());
            // The id cannot be turned into a position yet, since the object may come later in the
            // file. Read replaces this marker once all layers are in.
            out[name] = json{{"$object", v}};
        } else if (type == "class") {
            if (!v.is_object()) pat.Fail("expected a set of members, got " + v.dump());
            // The members are taken over as they stand; only the outer value is checked to be an
            // object.
            out[name] = v;
        } else {
            pat.Fail("unknown property type " + Quoted(type));
        }
    }
    return out;
}

// Collects 6 bits a character and gives out a byte whenever 8 or more are waiting: after two
// characters 12 bits are held, one byte goes out and 4 bits stay for the next character. Bits left
// over at the end are dropped. White space is skipped.
std::vector<uint32_t> DecodeBase64(const std::string& text, const Place& at) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    bool padded = false;
    for (char c : text) {
        if (c == '=') {
            padded = true;
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        const int v = value(c);
        // Once a padding sign was seen, only more padding or white space may follow.
        if (v < 0 || padded) at.Fail("\"data\": not valid Base64");
        // Old bits leave the top of the 32-bit value as it shifts. That does no harm, since at
        // most 12 low bits are still needed at this point.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    if (bytes.size() % 4 != 0) at.Fail("\"data\": Base64 data is not a whole number of tile ids");
    // Four bytes make one id, lowest byte first: the bytes 1, 0, 0, 128 give 0x80000001, which is
    // tile 1 with the x flip set. The highest byte is made unsigned before its shift so that it
    // cannot run into an int's sign bit.
    std::vector<uint32_t> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) | (static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
    return out;
}

/// Rotates (x, y) clockwise on screen (map pixels, y down) by `degrees`.
Vec2 RotateScreen(Vec2 p, float degrees) {
    // Returning early keeps the coordinates of unrotated objects exact, without rounding from sine
    // and cosine.
    if (degrees == 0) return p;
    // With y pointing down, the usual rotation formula turns clockwise on screen: (1, 0) turned by
    // 90 degrees gives (0, 1), which lies below the origin.
    const double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    return {static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c)};
}

// Counts the edges that a ray from p towards +x crosses; an odd number means inside, whichever way
// the corners run. For the square from (0, 0) to (2, 2) and p = (1, 1), only the edge at x = 2
// lies to the right, so the state flips once. An empty list gives false, because the loop does not
// run.
bool PointInPolygon(Vec2 p, const std::vector<Vec2>& poly) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        // The first test passes only if the two ends lie on different sides of p.y, so a.y and b.y
        // differ and the division is never by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

/// The outline of an object relative to its position, world units (rectangles and tile
/// objects as four corners, ellipses as a circle's worth of corners).
std::vector<Vec2> Outline(const TiledObject& o) {
    using S = TiledObject::Shape;
    // Read has already rotated these points and turned their y up, so rotating them here would
    // apply the angle twice.
    if (o.shape == S::Polygon || o.shape == S::Polyline) return o.points;
    std::vector<Vec2> pts;
    const float hw = o.size.x / 2, hh = o.size.y / 2;
    if (o.shape == S::Ellipse) {
        // Sixteen corners, 22.5 degrees apart, stand in for the curve.
        for (int i = 0; i < 16; ++i) {
            const double a = i * 3.14159265358979323846 / 8;
            pts.push_back({static_cast<float>(hw * std::cos(a)), static_cast<float>(hh * std::sin(a))});
        }
    } else if (o.shape == S::Rectangle || o.shape == S::Tile) {
        // A Point falls through both branches and gives an empty outline, which callers have to
        // expect.
        pts = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
    }
    // The centre was placed already; the corners turn about it (clockwise on screen).
    for (auto& p : pts) {
        // RotateScreen expects y down while these corners have y up, so y is negated before the
        // turn and again after it.
        const Vec2 r = RotateScreen({p.x, -p.y}, o.rotation);
        p = {r.x, -r.y};
    }
    return pts;
}

// Takes the cross product of each pair of neighbouring edges and asks that all have the same sign,
// so both directions of winding pass. A square of side 2 gives 4 or -4 at every corner.
bool Convex(const std::vector<Vec2>& pts) {
    const size_t n = pts.size();
    if (n < 3) return false;
    double turn = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = pts[i], b = pts[(i + 1) % n], c = pts[(i + 2) % n];
        const double cross = double(b.x - a.x) * (c.y - b.y) - double(b.y - a.y) * (c.x - b.x);
        // A corner that is almost straight, or a repeated point, has a cross product near 0 and
        // makes the whole shape count as not convex. A square with an extra point in the middle of
        // one side is therefore refused.
        if (std::fabs(cross) < 1e-6 || (turn != 0 && (cross > 0) != (turn > 0))) return false;
        turn = cross;
    }
    return true;
}

// Gives a list of [x, y] pairs, the form the body descriptions use for their points.
json PointsJson(const std::vector<Vec2>& pts) {
    json a = json::array();
    for (const auto& p : pts) a.push_back({p.x, p.y});
    return a;
}

/// A type name that is safe as a file name under the prefab folder.
bool SafePrefabName(const std::string& s) {
    if (s.empty() || s.size() > 100 || s.find("..") != std::string::npos) return false;
    // No slash is among the allowed characters, so the name cannot reach into another folder. The
    // character is taken as unsigned because isalnum is undefined for negative values.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; });
}

// Uses the running engine's data folder when there is one with a folder set, otherwise the folder
// fixed at build time.
std::string DataDir() {
    return (Engine::Exists() && !Engine::Get().dataDir.empty()) ? Engine::Get().dataDir : RPG_DEFAULT_DATA_DIR;
}

}  // namespace

// ====================================================================== reading

TiledMap TiledMap::Load(const std::string& path, bool loadImages, float unitsPerPixel) {
    const Place at(path);
    return Parse(ReadFile(path, at), path, loadImages, unitsPerPixel);
}

// Makes a map that has only its path and scale. Both must be set before Read, which resolves file
// names against the path and ends by scaling with unitsPerPixel_.
TiledMap TiledMap::Blank(const std::string& path, float unitsPerPixel) {
    TiledMap m;
    m.path_ = path;
    // Written as not above 0 instead of at most 0, so that NaN is refused too. The upper limit is
    // 1000.
    if (!(unitsPerPixel > 0) || !std::isfinite(unitsPerPixel) || unitsPerPixel > 1e3f)
        Place(path).Fail("the world size of a map pixel must be above 0");
    m.unitsPerPixel_ = unitsPerPixel;
    return m;
}

// The text need not come from the file at path; the path names the map in messages and gives the
// folder in which its tile sets and pictures are looked for.
TiledMap TiledMap::Parse(const std::string& text, const std::string& path, bool loadImages, float unitsPerPixel) {
    TiledMap m = Blank(path, unitsPerPixel);
    m.Read(ParseJson(text, Place(path)), loadImages);
    return m;
}

namespace {

/// One file a kept map was read from, as it was then.
struct FileStamp {
    std::string path;
    fs::file_time_type time;
    std::uintmax_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// Gives nothing when the file's time or size cannot be read. Unchanged compares the result with a
// stored stamp, so a deleted file counts as changed.
std::optional<FileStamp> StampOf(const std::string& path) {
    std::error_code ec;
    FileStamp s{path, fs::last_write_time(path, ec), 0};
    if (ec) return std::nullopt;
    s.size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return s;
}

// One map read at one scale. The same file at another scale is a separate entry, because a
// finished map holds world units.
struct KeptMap {
    std::string key;  ///< the file's absolute path
    float unitsPerPixel = 1;
    std::vector<FileStamp> files;  ///< the map file, then its tile sets' files and pictures
    // Shared ownership: a map dropped from the list lives on for those who still hold it.
    std::shared_ptr<const TiledMap> map;
};

/// The maps kept by TiledMap::Shared, the one used last at the back. A few at most: the game
/// has one world, tests and tools read others now and then.
constexpr size_t kKeptMaps = 4;
// Guards the list below, and must be held for every access to it.
std::mutex keptLock;
std::vector<KeptMap> kept;

// Asks the file system about each file the map came from and compares time and size, not contents.
bool Unchanged(const KeptMap& k) {
    return std::all_of(k.files.begin(), k.files.end(), [](const FileStamp& f) { return StampOf(f.path) == f; });
}

}  // namespace

// Returns a kept map when the path, the scale and all its files still match; otherwise reads the
// map with its pictures and keeps it. onDocument is called only when the file is really read, and
// before Read has checked the document. A fault while reading is thrown, and nothing is added to
// the list.
std::shared_ptr<const TiledMap> TiledMap::Shared(const std::string& path, float unitsPerPixel,
                                                 const std::function<void(const json&)>& onDocument) {
    std::error_code ec;
    // The absolute, normalised path lets different spellings of one path share an entry. If it
    // cannot be made, ec stays set and the map is returned below without being kept.
    const std::string key = fs::absolute(path, ec).lexically_normal().string();
    {
        // The lock covers only the search, not the reading that may follow, so a long load does
        // not hold up other threads. Two threads may then read the same map at once, and each gets
        // a valid one.
        std::lock_guard<std::mutex> lock(keptLock);
        auto it = std::find_if(kept.begin(), kept.end(),
                               [&](const KeptMap& k) { return k.key == key && k.unitsPerPixel == unitsPerPixel; });
        if (it != kept.end()) {
            // Taken out of the list in either case: an unchanged map goes back in at the end as
            // the one used last, a changed one is dropped.
            KeptMap found = std::move(*it);
            kept.erase(it);
            if (Unchanged(found)) {
                kept.push_back(std::move(found));
                return kept.back().map;
            }
        }
    }
    // Stamped before reading: a file changed while it is read is read again next time.
    std::optional<FileStamp> stamp = StampOf(path);
    const Place at(path);
    TiledMap m = Blank(path, unitsPerPixel);
    const json doc = ParseJson(ReadFile(path, at), at);
    if (onDocument) onDocument(doc);
    m.Read(doc, true);
    auto map = std::make_shared<const TiledMap>(std::move(m));
    // Without a stamp for the map file, later changes could not be noticed, so the map is handed
    // out but not kept.
    if (!stamp || ec) return map;
    KeptMap entry{key, unitsPerPixel, {*stamp}, map};
    for (const TiledTileset& ts : map->tilesets())
        for (const std::string* file : {&ts.source, &ts.imagePath}) {
            // An embedded tile set has no source file of its own.
            if (file->empty()) continue;
            std::optional<FileStamp> s = StampOf(*file);
            // The same rule for tile set files and pictures: if one cannot be stamped, the whole
            // map is not kept.
            if (!s) return map;
            entry.files.push_back(std::move(*s));
        }
    std::lock_guard<std::mutex> lock(keptLock);
    kept.push_back(std::move(entry));
    // The front entry was used longest ago. With four maps kept, reading a fifth drops that one.
    if (kept.size() > kKeptMaps) kept.erase(kept.begin());
    return map;
}

// Maps already handed out stay valid; the next call of Shared reads from disk again.
void TiledMap::ForgetShared() {
    std::lock_guard<std::mutex> lock(keptLock);
    kept.clear();
}

namespace {

// Fills everything of a tile set except firstGid and source, which belong to the map's entry and
// are set by Read. The file given is the one that holds this body, since the picture's path is
// relative to it.
void ReadTilesetBody(TiledTileset& ts, const json& j, const std::string& file, bool loadImages, const Place& at) {
    if (!j.is_object()) at.Fail("expected a tile set object");
    ts.name = Str(j, "name", at);
    ts.tileWidth = Int(j, "tilewidth", at, std::nullopt, 1, kMaxTilePixels);
    ts.tileHeight = Int(j, "tileheight", at, std::nullopt, 1, kMaxTilePixels);
    ts.count = Int(j, "tilecount", at, std::nullopt, 0, TileLayer::kMaxCells);
    ts.columns = Int(j, "columns", at, std::nullopt, 0, kMaxSide);
    ts.margin = Int(j, "margin", at, 0, 0, kMaxTilePixels);
    ts.spacing = Int(j, "spacing", at, 0, 0, kMaxTilePixels);
    if (!j.contains("image")) at.Fail("tile sets made of separate pictures are not supported; use one sheet picture");
    // Zero columns are accepted only for a set without tiles; otherwise the row count below would
    // divide by zero.
    if (ts.count > 0 && ts.columns <= 0) at.Fail("\"columns\": expected at least 1");
    ts.imagePath = Resolve(file, Str(j, "image", at), at);
    ts.imageWidth = Int(j, "imagewidth", at, std::nullopt, 1, 1 << 16);
    ts.imageHeight = Int(j, "imageheight", at, std::nullopt, 1, 1 << 16);
    if (ts.count > 0) {
        // Rounds up, so a last row that is not full still counts: 10 tiles in 4 columns need 3
        // rows.
        const int rows = (ts.count + ts.columns - 1) / ts.columns;
        // There is one gap fewer than there are tiles, hence the last spacing taken off: margin 1,
        // 4 columns of 16 pixels and spacing 2 need 1 + 4 * 18 - 2 = 71 pixels. The sums use 64
        // bits because a set of one column may have up to kMaxCells rows.
        const int64_t needW = ts.margin + int64_t(ts.columns) * (ts.tileWidth + ts.spacing) - ts.spacing;
        const int64_t needH = ts.margin + int64_t(rows) * (ts.tileHeight + ts.spacing) - ts.spacing;
        if (needW > ts.imageWidth || needH > ts.imageHeight)
            at.Fail(std::to_string(ts.count) + " tiles of " + std::to_string(ts.tileWidth) + "x" +
                    std::to_string(ts.tileHeight) + " do not fit its picture of " + std::to_string(ts.imageWidth) + "x" +
                    std::to_string(ts.imageHeight));
    }
    if (auto it = j.find("tiles"); it != j.end()) {
        if (!it->is_array()) at.Fail("\"tiles\": expected a list");
        for (const auto& t : *it) {
            if (!t.is_object()) at.Fail("\"tiles\": expected tile entries");
            const int id = Int(t, "id", at, std::nullopt, 0, std::max(0, ts.count - 1));
            const Place tat = at.In("tile " + std::to_string(id));
            if (ts.tileProperties.count(id)) tat.Fail("described twice");
            ts.tileProperties[id] = ReadProperties(t, tat);
            // Read resolves references only in the properties of objects, so a reference on a tile
            // would stay an unresolved marker.
            for (const auto& [name, v] : ts.tileProperties[id].items())
                if (v.is_object() && v.contains("$object")) tat.Fail("property " + Quoted(name) + ": a tile cannot refer to an object");
            std::string type = Str(t, "type", tat);
            // The type may be given under either key; the first one wins if it has text.
            if (type.empty()) type = Str(t, "class", tat);
            if (!type.empty()) ts.tileTypes[id] = type;
        }
    }
    if (loadImages) {
        std::error_code ec;
        if (!fs::is_regular_file(ts.imagePath, ec)) at.Fail("picture " + Quoted(ts.imagePath) + " does not exist");
        Pixels px = Art::LoadPng(ts.imagePath);
        if (px.empty()) at.Fail("picture " + Quoted(ts.imagePath) + " cannot be read");
        // The fit of the tiles was checked against the sizes the tile set states, so the real
        // picture must have those sizes for every tile to lie inside it.
        if (px.w != ts.imageWidth || px.h != ts.imageHeight)
            at.Fail("picture " + Quoted(ts.imagePath) + " is " + std::to_string(px.w) + "x" + std::to_string(px.h) +
                    ", the tile set says " + std::to_string(ts.imageWidth) + "x" + std::to_string(ts.imageHeight));
        ts.image = std::make_shared<const Pixels>(std::move(px));
    }
}

}  // namespace

// Runs in a fixed order: tile sets first, because each layer's ids are checked against them, then
// layers, then object references, then the change to world units. A fault can leave the map half
// filled; Parse and Shared read into a local map, which is lost when the exception passes through.
void TiledMap::Read(const json& doc, bool loadImages) {
    const Place at(path_);
    if (!doc.is_object()) at.Fail("expected a map object");
    if (Str(doc, "type", at, "map") != "map") at.Fail("\"type\": expected \"map\"");
    if (Str(doc, "orientation", at) != "orthogonal") at.Fail("\"orientation\": only orthogonal maps are supported");
    if (Bool(doc, "infinite", at, false)) at.Fail("\"infinite\": only maps of a fixed size are supported");
    width_ = Int(doc, "width", at, std::nullopt, 1, kMaxSide);
    height_ = Int(doc, "height", at, std::nullopt, 1, kMaxSide);
    // Each side alone may reach 16384, but both at once would make 268435456 cells, far over the
    // 16777216 allowed.
    if (int64_t(width_) * height_ > TileLayer::kMaxCells) at.Fail("the map has more than " + std::to_string(TileLayer::kMaxCells) + " cells");
    tileWidth_ = Int(doc, "tilewidth", at, std::nullopt, 1, kMaxTilePixels);
    tileHeight_ = Int(doc, "tileheight", at, std::nullopt, 1, kMaxTilePixels);
    if (tileWidth_ != tileHeight_) at.Fail("the map's grid must be square (tilewidth = tileheight)");
    properties_ = ReadProperties(doc, at);

    // Tile sets, embedded or in their own files.
    const json& sets = Need(doc, "tilesets", at);
    if (!sets.is_array()) at.Fail("\"tilesets\": expected a list");
    for (size_t i = 0; i < sets.size(); ++i) {
        const json& s = sets[i];
        Place sat = at.In("tile set " + std::to_string(i));
        if (!s.is_object()) sat.Fail("expected a tile set object");
        TiledTileset ts;
        // The upper limit keeps a set's first id clear of the flip bits.
        ts.firstGid = static_cast<uint32_t>(Int(s, "firstgid", sat, std::nullopt, 1, static_cast<int>(TileLayer::kIdBits)));
        if (s.contains("source")) {
            ts.source = Resolve(path_, Str(s, "source", sat), sat);
            // Faults inside a separate tile set file are reported under that file's name, while
            // failing to open it is reported at the map's entry that names it.
            const Place fat(ts.source);
            ReadTilesetBody(ts, ParseJson(ReadFile(ts.source, sat.In("file " + Quoted(ts.source))), fat), ts.source, loadImages,
                            fat);
        } else {
            ReadTilesetBody(ts, s, path_, loadImages, sat.In(Quoted(Str(s, "name", sat))));
        }
        tilesets_.push_back(std::move(ts));
    }
    // TilesetOf needs this order, and it lets the check below compare only neighbours. A set of
    // 100 tiles that starts at 1 ends at 100, so the next may start at 101 but not at 100.
    std::sort(tilesets_.begin(), tilesets_.end(), [](const auto& a, const auto& b) { return a.firstGid < b.firstGid; });
    for (size_t i = 1; i < tilesets_.size(); ++i)
        if (tilesets_[i - 1].firstGid + static_cast<uint32_t>(tilesets_[i - 1].count) > tilesets_[i].firstGid)
            at.Fail("tile sets " + Quoted(tilesets_[i - 1].name) + " and " + Quoted(tilesets_[i].name) + " share tile ids");

    // Layers, group layers flattened in drawing order.
    std::vector<int> objectIds;
    // What a group hands down to the layers in it: names are prefixed, opacities multiplied,
    // offsets added, and a hidden group hides all of them. The defaults serve as the top level.
    struct Group {
        std::string prefix;
        bool visible = true;
        float opacity = 1;
        Vec2 offsetPx;
    };
    // A std::function because the lambda calls itself for groups. It goes depth first, so layers_
    // ends up in drawing order without the groups themselves.
    std::function<void(const json&, const Group&, const Place&)> readLayers = [&](const json& list, const Group& g,
                                                                                  const Place& lat) {
        if (!list.is_array()) lat.Fail("\"layers\": expected a list");
        for (const auto& l : list) {
            if (!l.is_object()) lat.Fail("\"layers\": expected layer objects");
            const std::string name = Str(l, "name", lat);
            const int id = Int(l, "id", lat, 0);
            const Place place = lat.In("layer " + Quoted(name) + " (id " + std::to_string(id) + ")");
            if (name.empty() || name.find('/') != std::string::npos) place.Fail("a layer needs a name without \"/\"");
            const std::string type = Str(l, "type", place);
            TiledLayer layer;
            layer.id = id;
            layer.name = g.prefix + name;
            layer.visible = g.visible && Bool(l, "visible", place, true);
            // A layer at 0.5 in a group at 0.5 ends up at 0.25. Values outside 0..1 are clamped,
            // not refused.
            layer.opacity = g.opacity * static_cast<float>(std::clamp(Num(l, "opacity", place, 1), 0.0, 1.0));
            const Vec2 offPx{g.offsetPx.x + static_cast<float>(Num(l, "offsetx", place, 0)),
                             g.offsetPx.y + static_cast<float>(Num(l, "offsety", place, 0))};
            // An offset is a distance, so only its y sign turns; the map's height plays no part as
            // it does for positions.
            layer.offset = {offPx.x, -offPx.y};  // scaled once unitsPerPixel is known
            layer.properties = ReadProperties(l, place);
            // The full names are compared, so two groups may each hold a layer of the same name.
            // Instantiate finds the layers again by these names, which is why they must differ.
            for (const auto& existing : layers_)
                if (existing.name == layer.name) place.Fail("another layer has the same name");
            if (type == "group") {
                readLayers(Need(l, "layers", place), Group{layer.name + "/", layer.visible, layer.opacity, offPx}, place);
                continue;
            }
            if (type == "tilelayer") {
                layer.kind = TiledLayer::Kind::Tiles;
                if (Int(l, "width", place) != width_ || Int(l, "height", place) != height_)
                    place.Fail("a tile layer must be as large as the map (" + std::to_string(width_) + "x" + std::to_string(height_) + ")");
                const json& data = Need(l, "data", place);
                const std::string enc = Str(l, "encoding", place, "csv");
                if (enc == "base64") {
                    if (!Str(l, "compression", place).empty())
                        place.Fail("compressed tile data is not supported; save it as CSV or uncompressed Base64");
                    if (!data.is_string()) place.Fail("\"data\": expected Base64 text");
                    layer.gids = DecodeBase64(data.get<std::string>(), place);
                } else if (enc == "csv") {
                    if (!data.is_array()) place.Fail("\"data\": expected a list of tile ids");
                    layer.gids.reserve(data.size());
                    for (const auto& v : data) {
                        // Asking for an unsigned number refuses negative ids and fractions. All 32
                        // bits are allowed because the top ones are flips.
                        if (!v.is_number_unsigned() || v.get<uint64_t>() > 0xFFFFFFFFull)
                            place.Fail("\"data\": expected tile ids, got " + v.dump());
                        layer.gids.push_back(static_cast<uint32_t>(v.get<uint64_t>()));
                    }
                } else {
                    place.Fail("\"encoding\": unknown " + Quoted(enc));
                }
                const size_t want = static_cast<size_t>(width_) * height_;
                // TileSolid indexes its grid by position in this list, so the length must match
                // the map exactly.
                if (layer.gids.size() != want)
                    place.Fail("\"data\": expected " + std::to_string(want) + " tile ids, got " + std::to_string(layer.gids.size()));
                for (size_t i = 0; i < layer.gids.size(); ++i) {
                    const uint32_t gid = layer.gids[i];
                    // An id whose tile bits are 0 is an empty cell, even if flip bits are set. In
                    // a map 10 cells wide, entry 23 is reported as cell (3, 2).
                    if ((gid & TileLayer::kIdBits) != 0 && !TilesetOf(gid))
                        place.Fail("cell (" + std::to_string(i % width_) + ", " + std::to_string(i / width_) + "): tile id " +
                                   std::to_string(gid & TileLayer::kIdBits) + " is in no tile set");
                }
            } else if (type == "objectgroup") {
                layer.kind = TiledLayer::Kind::Objects;
                const json& objs = Need(l, "objects", place);
                if (!objs.is_array()) place.Fail("\"objects\": expected a list");
                for (const auto& oj : objs) {
                    if (!oj.is_object()) place.Fail("\"objects\": expected object entries");
                    TiledObject o;
                    // Ids start at 1 because 0 means no object in a reference.
                    o.id = Int(oj, "id", place, std::nullopt, 1);
                    o.name = Str(oj, "name", place);
                    const Place oat = place.In("object " + std::to_string(o.id) + (o.name.empty() ? "" : " " + Quoted(o.name)));
                    // Ids must be unique across all layers, since references are resolved by id
                    // alone.
                    if (std::find(objectIds.begin(), objectIds.end(), o.id) != objectIds.end()) oat.Fail("another object has the same id");
                    objectIds.push_back(o.id);
                    o.type = Str(oj, "type", oat);
                    if (o.type.empty()) o.type = Str(oj, "class", oat);
                    o.visible = Bool(oj, "visible", oat, true);
                    o.rotation = static_cast<float>(Num(oj, "rotation", oat, 0));
                    // The layer's offset is added here, so positions are those in the whole map.
                    // DescribeObject takes it off again, because there the object becomes a child
                    // of the moved layer.
                    const float x = static_cast<float>(Num(oj, "x", oat, 0)) + offPx.x;
                    const float y = static_cast<float>(Num(oj, "y", oat, 0)) + offPx.y;
                    const float w = static_cast<float>(Num(oj, "width", oat, 0)), h = static_cast<float>(Num(oj, "height", oat, 0));
                    if (w < 0 || h < 0) oat.Fail("a negative size");
                    o.size = {w, h};
                    o.properties = ReadProperties(oj, oat);
                    // Positions in map pixels first (y down); turned into world units below.
                    Vec2 pos{x, y};
                    // The tests run from the most specific to the least: a tile id decides first,
                    // then a point, then corners, and what is left is an ellipse or a rectangle.
                    if (oj.contains("gid")) {
                        const json& gidJson = oj.at("gid");
                        if (!gidJson.is_number_unsigned() || gidJson.get<uint64_t>() > 0xFFFFFFFFull) oat.Fail("\"gid\": expected a tile id");
                        o.gid = static_cast<uint32_t>(gidJson.get<uint64_t>());
                        // Also refuses a tile id of 0, for which TilesetOf finds nothing.
                        if (!TilesetOf(o.gid)) oat.Fail("\"gid\": tile id " + std::to_string(o.gid & TileLayer::kIdBits) + " is in no tile set");
                        o.shape = TiledObject::Shape::Tile;
                        // A tile object stands on its bottom-left corner.
                        pos = Vec2{x, y} + RotateScreen({w / 2, -h / 2}, o.rotation);
                    } else if (Bool(oj, "point", oat, false)) {
                        o.shape = TiledObject::Shape::Point;
                    } else if (oj.contains("polygon") || oj.contains("polyline")) {
                        const bool poly = oj.contains("polygon");
                        o.shape = poly ? TiledObject::Shape::Polygon : TiledObject::Shape::Polyline;
                        const json& pts = oj.at(poly ? "polygon" : "polyline");
                        if (!pts.is_array() || pts.size() < (poly ? 3u : 2u) || pts.size() > 4096)
                            oat.Fail(poly ? "a polygon needs 3 or more corners" : "a polyline needs 2 or more points");
                        for (const auto& p : pts) {
                            if (!p.is_object()) oat.Fail("corners are {\"x\", \"y\"}");
                            // Corners are relative to the object's position and turn about it, so
                            // for these shapes the position stays at the stated x and y. The y
                            // sign is turned here, which is why ToWorld only scales them.
                            const Vec2 r = RotateScreen({static_cast<float>(Num(p, "x", oat, 0)), static_cast<float>(Num(p, "y", oat, 0))},
                                                        o.rotation);
                            o.points.push_back({r.x, -r.y});
                        }
                    } else {
                        o.shape = Bool(oj, "ellipse", oat, false) ? TiledObject::Shape::Ellipse : TiledObject::Shape::Rectangle;
                        // The file gives the top-left corner, and the object turns about it; the
                        // stored position is the centre. At (32, 64) with size 16 x 32 the centre
                        // is (40, 80) unrotated. At 90 degrees the half size (8, 16) turns into
                        // (-16, 8), and the centre is (16, 72).
                        pos = Vec2{x, y} + RotateScreen({w / 2, h / 2}, o.rotation);
                    }
                    o.position = pos;
                    layer.objects.push_back(std::move(o));
                }
            } else {
                place.Fail("layers of type " + Quoted(type) + " are not supported");
            }
            layers_.push_back(std::move(layer));
        }
    };
    readLayers(Need(doc, "layers", at), Group{}, at);
    if (layers_.empty()) at.Fail("the map has no layers");

    // Object references, now that every object is known (positions still in map pixels).
    for (auto& layer : layers_)
        for (auto& o : layer.objects)
            for (auto& [name, v] : o.properties.items())
                if (v.is_object() && v.contains("$object")) {
                    // A reference to id 0 becomes null; one to an unknown object is a fault.
                    const int id = v.at("$object").get<int>();
                    if (id == 0) {
                        v = nullptr;
                        continue;
                    }
                    const TiledObject* ref = FindObject(id);
                    if (!ref)
                        Place(path_).In("layer " + Quoted(layer.name)).In("object " + std::to_string(o.id)).In("property " + Quoted(name))
                            .Fail("refers to object " + std::to_string(id) + ", which does not exist");
                    // Stores the referenced object's position, still in map pixels. This has to
                    // happen before ToWorld, which converts the marked pair exactly once, just
                    // like the positions themselves.
                    v = json{{"$at", {ref->position.x, ref->position.y}}};
                }
    ToWorld();
}

// Turns pixels with y down into world units with y up, and puts the map's bottom-left corner at
// the world's origin. For 10 rows of 16 pixels and 1/16 unit a pixel, pixel (32, 64) becomes (2,
// 6). It must run only once for a map, since it scales the values in place.
void TiledMap::ToWorld() {
    const float k = unitsPerPixel_;
    const float H = static_cast<float>(height_ * tileHeight_);
    auto world = [&](Vec2 px) { return Vec2{px.x * k, (H - px.y) * k}; };
    for (auto& layer : layers_) {
        for (auto& o : layer.objects) {
            o.position = world(o.position);
            // Sizes and corners are distances, so they are scaled but not measured from the map's
            // bottom edge.
            o.size = o.size * k;
            for (auto& p : o.points) p = p * k;
            for (auto& [name, v] : o.properties.items())
                if (v.is_object() && v.contains("$at")) v = PointsJson({world({v["$at"][0].get<float>(), v["$at"][1].get<float>()})})[0];
        }
        layer.offset = layer.offset * k;
    }
    // Comes last because it compares object outlines with cell centres, and both must be in world
    // units.
    ComputeSolid();
}

// ====================================================================== queries

Vec2 TiledMap::WorldSize() const { return {width_ * cellSize(), height_ * cellSize()}; }

// Expects the full name, with the groups in front and slashes between.
const TiledLayer* TiledMap::FindLayer(const std::string& name) const {
    for (const auto& l : layers_)
        if (l.name == name) return &l;
    return nullptr;
}

// Takes the last set that starts at or below the id, relying on the sorted order, then checks that
// the id is within its count. With sets at 1 (100 tiles) and at 201, id 150 falls in the gap and
// gives null. Flips are ignored, and 0 gives null.
const TiledTileset* TiledMap::TilesetOf(uint32_t gid) const {
    gid &= TileLayer::kIdBits;
    if (gid == 0) return nullptr;
    const TiledTileset* found = nullptr;
    for (const auto& ts : tilesets_) {
        if (ts.firstGid > gid) break;
        found = &ts;
    }
    if (!found || gid - found->firstGid >= static_cast<uint32_t>(found->count)) return nullptr;
    return found;
}

// Returns a shared empty object when the tile is unknown or has no properties, so callers can
// search the result without a check. Tile properties are stored under the number inside the set,
// hence firstGid is taken off.
const json& TiledMap::TileProperties(uint32_t gid) const {
    static const json kNone = json::object();
    const TiledTileset* ts = TilesetOf(gid);
    if (!ts) return kNone;
    auto it = ts->tileProperties.find(static_cast<int>((gid & TileLayer::kIdBits) - ts->firstGid));
    return it == ts->tileProperties.end() ? kNone : it->second;
}

// Returns the id without flips, or 0 when no tile matches, which cannot be mistaken for a tile
// because 0 is the empty cell.
uint32_t TiledMap::FindTile(const std::string& tileset, const std::string& key, const json& value) const {
    for (const auto& ts : tilesets_) {
        if (ts.name != tileset) continue;
        for (const auto& [id, props] : ts.tileProperties)
            if (auto it = props.find(key); it != props.end() && *it == value) return ts.firstGid + static_cast<uint32_t>(id);
    }
    return 0;
}

// A cell owns its left and top edges. Rounding down, not towards zero, puts a point just left of
// the map in column -1 instead of 0. The clamp comes before the cast because converting a number
// beyond int's range is undefined.
Cell TiledMap::CellOf(Vec2 world) const {
    const float s = cellSize();
    auto toInt = [](double v) { return static_cast<int>(std::clamp(std::floor(v), -1e9, 1e9)); };
    return {toInt(world.x / s), toInt((height_ * s - world.y) / s)};
}

// Accepts cells outside the map as well. With 10 rows and a cell size of 1, the centre of row 0 is
// at y = 9.5.
Vec2 TiledMap::CellCentre(int col, int row) const {
    const float s = cellSize();
    return {(col + 0.5f) * s, (height_ - row - 0.5f) * s};
}

// The pointers lead into this map's layers and are valid only as long as the map lives and is not
// changed or moved.
std::vector<const TiledObject*> TiledMap::Objects() const {
    std::vector<const TiledObject*> out;
    for (const auto& l : layers_)
        for (const auto& o : l.objects) out.push_back(&o);
    return out;
}

const TiledObject* TiledMap::FindObject(int id) const {
    for (const auto& l : layers_)
        for (const auto& o : l.objects)
            if (o.id == id) return &o;
    return nullptr;
}

// Names need not be unique, unlike ids: the first match in layer order is returned, or null.
const TiledObject* TiledMap::FindObjectNamed(const std::string& name) const {
    for (const auto& l : layers_)
        for (const auto& o : l.objects)
            if (o.name == name) return &o;
    return nullptr;
}

std::vector<const TiledObject*> TiledMap::ObjectsOfType(const std::string& type) const {
    std::vector<const TiledObject*> out;
    for (const auto& l : layers_)
        for (const auto& o : l.objects)
            if (o.type == type) out.push_back(&o);
    return out;
}

// Compares addresses, not ids, so the object must be one of this map's own; a copy of it gives
// null.
const TiledLayer* TiledMap::LayerOf(const TiledObject& o) const {
    for (const auto& l : layers_)
        for (const auto& x : l.objects)
            if (&x == &o) return &l;
    return nullptr;
}

namespace {
/// The solid cells of the tile layers alone (what the merged boxes are made of).
std::vector<uint8_t> TileSolid(const TiledMap& m) {
    std::vector<uint8_t> solid(static_cast<size_t>(m.width()) * m.height(), 0);
    for (const auto& l : m.layers()) {
        if (l.kind != TiledLayer::Kind::Tiles) continue;
        for (size_t i = 0; i < l.gids.size(); ++i) {
            if ((l.gids[i] & TileLayer::kIdBits) == 0) continue;
            const json& props = m.TileProperties(l.gids[i]);
            // Layers are visited from the bottom up and a later value replaces an earlier one: a
            // bridge tile with solid set to false opens a solid water cell below it. A tile
            // without the property leaves the cell as it was. Hidden layers count too.
            if (auto it = props.find("solid"); it != props.end() && it->is_boolean()) solid[i] = it->get<bool>() ? 1 : 0;
        }
    }
    return solid;
}
}  // namespace

// Starts from the tiles and then adds the solid objects. An object can only make a cell solid, so
// one with solid set to false does not clear what the tiles gave.
void TiledMap::ComputeSolid() {
    solid_ = TileSolid(*this);
    for (const auto& l : layers_)
        for (const auto& o : l.objects) {
            auto it = o.properties.find("solid");
            if (it == o.properties.end() || !it->is_boolean() || !it->get<bool>()) continue;
            std::vector<Vec2> poly = Outline(o);
            // Fewer than three corners enclose nothing, which leaves out points and lines of two
            // points.
            if (poly.size() < 3) continue;
            // The box starts from the object's position, which may lie outside its corners. That
            // can only make the searched area larger, because each cell is tested on its own.
            Vec2 lo = o.position, hi = o.position;
            for (auto& p : poly) {
                p = p + o.position;
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
            // Only the cells under the object's box can have their centre in it.
            const Cell a = CellOf({lo.x, hi.y}), b = CellOf({hi.x, lo.y});
            // Clamped to the grid, so an object partly outside marks only real cells and one fully
            // outside marks none.
            for (int row = std::max(0, a.row); row <= std::min(height_ - 1, b.row); ++row)
                for (int col = std::max(0, a.col); col <= std::min(width_ - 1, b.col); ++col)
                    if (PointInPolygon(CellCentre(col, row), poly)) solid_[static_cast<size_t>(row) * width_ + col] = 1;
        }
}

// ====================================================================== building

namespace {

/// Solid cells merged into boxes: runs along each row, then runs of equal rows stacked.
std::vector<std::array<int, 4>> MergeBoxes(const std::vector<uint8_t>& solid, int w, int h) {
    // Columns c0..c1 and rows r0..r1, both ends included.
    struct Run {
        int c0, c1, r0, r1;
    };
    // The open runs reached the previous row and may still grow; the done ones are finished. For
    // the rows 110, 110, 011 the first run grows over two rows and is closed by the third, which
    // starts its own, so the result is {0, 0, 2, 2} and {1, 2, 2, 1}.
    std::vector<Run> open, done;
    for (int row = 0; row < h; ++row) {
        std::vector<Run> runs;
        for (int col = 0; col < w;) {
            if (!solid[static_cast<size_t>(row) * w + col]) {
                ++col;
                continue;
            }
            int end = col;
            while (end + 1 < w && solid[static_cast<size_t>(row) * w + end + 1]) ++end;
            runs.push_back({col, end, row, row});
            col = end + 1;
        }
        // Both lists run left to right: walk them together.
        std::vector<Run> next;
        size_t k = 0;
        for (auto& r : runs) {
            while (k < open.size() && open[k].c0 < r.c0) done.push_back(open[k++]);
            // Only a run with exactly the same columns grows, so every box stays a full rectangle.
            // An open run further left cannot match anything later in this row and was closed just
            // before.
            if (k < open.size() && open[k].c0 == r.c0 && open[k].c1 == r.c1) {
                open[k].r1 = row;
                next.push_back(open[k++]);
            } else {
                next.push_back(r);
            }
        }
        while (k < open.size()) done.push_back(open[k++]);
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    std::vector<std::array<int, 4>> out;
    // From here on a box is its first column, first row, width and height in cells.
    for (const auto& r : done) out.push_back({r.c0, r.r0, r.c1 - r.c0 + 1, r.r1 - r.r0 + 1});
    return out;
}

// Uses the map's own first ids, so a layer's tile ids can be handed to a TileLayer unchanged.
// Pictures are shared, not copied, and are null in a map read without them.
std::vector<TileSheet> SheetsOf(const TiledMap& m) {
    std::vector<TileSheet> out;
    for (const auto& ts : m.tilesets()) {
        TileSheet s;
        s.image = ts.image;
        s.firstId = static_cast<int>(ts.firstGid);
        s.tileWidth = ts.tileWidth;
        s.tileHeight = ts.tileHeight;
        // A set without tiles may state 0 columns; the sheet still gets at least one.
        s.columns = std::max(1, ts.columns);
        s.count = ts.count;
        s.margin = ts.margin;
        s.spacing = ts.spacing;
        out.push_back(std::move(s));
    }
    return out;
}

json PrefabOf(const std::string& dataFolder, const std::string& type, const Place& at) {
    if (!SafePrefabName(type)) at.Fail("type " + Quoted(type) + " is not a prefab name (letters, digits, _ - .)");
    const std::string file = "prefabs/" + type + ".json";
    std::error_code ec;
    // Checked apart from loading, so that a type without a prefab gets a message saying just that.
    if (!fs::is_regular_file(dataFolder + "/" + file, ec)) at.Fail("type " + Quoted(type) + ": no prefab " + Quoted(file));
    json p;
    try {
        p = scenefile::Load(dataFolder, file);
    } catch (const std::exception& e) {
        at.Fail(std::string("type ") + Quoted(type) + ": " + e.what());
    }
    if (!p.is_object()) at.In("prefab " + Quoted(file)).Fail("expected an object description");
    // This key lists source files and is no part of the object. Instantiate gives the file itself
    // when it builds its check scenes.
    p.erase(scenefile::kSourcesKey);
    return p;
}

/// A property value as the component configuration wants it.
json ConfigValue(const json& v) {
    if (v.is_object() && v.contains("$at")) return v.at("$at");
    if (v.is_string()) {
        // Lets a text property carry a list or an object: the text [1, 2] becomes a list of two
        // numbers. Text that does not start with a bracket or brace, or that does not parse, stays
        // text.
        const std::string& s = v.get_ref<const std::string&>();
        const auto first = s.find_first_not_of(" \t\n");
        if (first != std::string::npos && (s[first] == '[' || s[first] == '{')) {
            json parsed = json::parse(s, nullptr, false);
            if (!parsed.is_discarded()) return parsed;
        }
    }
    return v;
}

/// The description of one map object's scene object.
/// A description's text field ("" when it has none, or none that is text: a map's property may
/// have put anything there, and the component's own reader reports it).
std::string_view TextOf(const json& description, const char* key) {
    // The view points into the description, so it must not be used after that text has changed.
    if (!description.is_object()) return {};
    const auto it = description.find(key);
    return it != description.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : std::string_view();
}
std::string_view TypeOf(const json& component) { return TextOf(component, "type"); }

// Starts from the prefab named by the object's type, then applies name, position, properties, body
// shape and tile picture in that order. Raises tileObjects by one if a picture child was added,
// whose tile the caller has to fill in later.
json DescribeObject(const TiledMap& m, const TiledObject& o, Vec2 layerOrigin, const std::string& dataFolder,
                    const Place& at, int& tileObjects) {
    json d = o.type.empty() ? json::object() : PrefabOf(dataFolder, o.type, at);
    d["name"] = !o.name.empty() ? o.name : (o.type.empty() ? "Object" : o.type) + "_" + std::to_string(o.id);
    // The layer's scene object sits at its offset, so the object's place is given relative to it.
    const Vec2 local = o.position - layerOrigin;
    d["position"] = {local.x, local.y};
    if (!o.visible) d["active"] = false;
    json& comps = d["components"];
    if (comps.is_null()) comps = json::array();
    if (!comps.is_array()) at.Fail("its prefab's \"components\" is not a list");

    json leftover = json::object();
    for (const auto& [name, v] : o.properties.items()) {
        const Place pat = at.In("property " + Quoted(name));
        if (name == "tag") {
            if (!v.is_string()) pat.Fail("expected text");
            d["tag"] = v;
            continue;
        }
        const auto dot = name.find('.');
        // A name without a dot, or with nothing before or after it, is no component setting and
        // goes to TiledProperties. Otherwise the first dot splits it: Body.shape sets the key
        // shape of the component Body.
        if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
            leftover[name] = v.is_object() && v.contains("$at") ? v.at("$at") : v;
            continue;
        }
        const std::string type = name.substr(0, dot), key = name.substr(dot + 1);
        // A component is named by its prefab; the map sets its keys, never what it is.
        if (key == "type") pat.Fail("a component's type comes from its prefab, not from the map");
        // If an object has several components of this type, the first one is changed.
        auto it = std::find_if(comps.begin(), comps.end(), [&](const json& c) { return TypeOf(c) == type; });
        if (it == comps.end()) pat.Fail("the object has no component " + Quoted(type) + (o.type.empty() ? "" : " (prefab " + Quoted(o.type) + ")"));
        (*it)[key] = ConfigValue(v);
    }
    if (!leftover.empty()) comps.push_back({{"type", "TiledProperties"}, {"values", leftover}});

    // A body that takes the object's own shape.
    const auto solidIt = o.properties.find("solid");
    const bool solidObject = solidIt != o.properties.end() && solidIt->is_boolean() && solidIt->get<bool>();
    auto body = std::find_if(comps.begin(), comps.end(), [](const json& c) { return TypeOf(c) == "Body"; });
    // A body from the prefab is kept as it is; only a solid object without one gets a static body.
    // A point has no area to give it.
    if (body == comps.end() && solidObject && o.shape != TiledObject::Shape::Point) {
        comps.push_back({{"type", "Body"}, {"kind", "static"}, {"shape", "map"}});
        // Adding to the list may move its entries, so the iterator is taken anew.
        body = comps.end() - 1;
    }
    // The shape named map is a placeholder, from the prefab or from just above, and is replaced
    // here by a real shape. An upright rectangle becomes a box, and a turned one a polygon. An
    // ellipse becomes a circle with the mean of its half sizes as radius: 2 x 1 gives 0.75. Lines,
    // hollow outlines and those with too many corners become edges, which a sensor may not use.
    if (body != comps.end() && TextOf(*body, "shape") == "map") {
        using S = TiledObject::Shape;
        const auto sensorIt = body->find("sensor");
        const bool sensor = sensorIt != body->end() && sensorIt->is_boolean() && sensorIt->get<bool>();
        const std::vector<Vec2> outline = Outline(o);
        if (o.shape == S::Point) {
            (*body)["shape"] = "circle";
        } else if ((o.shape == S::Rectangle || o.shape == S::Tile) && o.rotation == 0) {
            (*body)["shape"] = "box";
            (*body)["size"] = {o.size.x, o.size.y};
        } else if (o.shape == S::Ellipse) {
            (*body)["shape"] = "circle";
            (*body)["radius"] = (o.size.x + o.size.y) / 4;
        } else if (o.shape != S::Polyline && Convex(outline) && outline.size() <= static_cast<size_t>(PhysicsWorld::kMaxPolygonPoints)) {
            (*body)["shape"] = "polygon";
            (*body)["points"] = PointsJson(outline);
        } else if (!sensor) {
            (*body)["shape"] = "edges";
            (*body)["points"] = PointsJson(outline);
        } else {
            at.Fail("a trigger's shape must be a rectangle, an ellipse or a convex polygon of at most " +
                    std::to_string(PhysicsWorld::kMaxPolygonPoints) + " corners");
        }
    }

    if (o.shape == TiledObject::Shape::Tile) {
        // The tile stands on the object's bottom edge and reaches up.
        const int rows = std::clamp(static_cast<int>(std::ceil(o.size.y / std::max(1e-3f, o.size.x) - 1e-4)), 1, 64);
        int order = 0;
        if (auto it = o.properties.find("order"); it != o.properties.end()) {
            if (!it->is_number_integer()) at.In("property \"order\"").Fail("expected a whole number");
            order = it->get<int>();
        }
        if (!(o.size.x > 0) || !(o.size.y > 0)) at.Fail("a tile object needs a size above 0");
        // The origin is chosen so that the grid's bottom edge meets the object's: for 1 x 2.5 the
        // top is at -1.25 + 3 = 1.75 and the bottom at -1.25. Instantiate looks for the child by
        // the name Picture to set its tile.
        json pic = {{"type", "TileLayer"},
                    {"cellSize", o.size.x},
                    {"origin", {-o.size.x / 2, -o.size.y / 2 + rows * o.size.x}},
                    {"order", order},
                    {"width", 1},
                    {"height", rows}};
        json& children = d["children"];
        if (children.is_null()) children = json::array();
        children.push_back({{"name", "Picture"}, {"components", json::array({pic})}});
        ++tileObjects;
    }
    (void)m;
    return d;
}

}  // namespace

// Works in three steps: describe all layers and objects, create them from the descriptions, then
// fill the tile grids. A map fault met in the first step is thrown before the given scene is
// touched. With a parent, the layers become its children and the parent is returned; without one,
// a new object named rootName is made.
Object& TiledMap::Instantiate(Scene& scene, Object* parent, const TiledBuildOptions& options, const std::string& rootName) const {
    const Place at(path_);
    const std::string prefabs = options.dataFolder.empty() ? DataDir() : options.dataFolder;
    const float cs = cellSize();

    // Describe everything first; nothing is made until all of it is known to build.
    json root = {{"name", rootName}, {"children", json::array()}};
    // The objects do not exist while they are described, so each layer that needs tiles is noted
    // by its path of names and found again after creation.
    struct LayerDesc {
        const TiledLayer* layer;
        std::vector<std::string> path;  ///< object names from the root
    };
    std::vector<LayerDesc> tileLayers;
    std::vector<std::pair<std::vector<std::string>, uint32_t>> pictures;  ///< tile objects: path, tile
    // Finds the list of children for a chain of groups, making missing ones on the way. The
    // reference leads into root and may be invalid after the next call, so it has to be used up
    // before that.
    auto childList = [&](const std::vector<std::string>& groups) -> json& {
        json* node = &root;
        for (const auto& g : groups) {
            json& ch = (*node)["children"];
            auto it = std::find_if(ch.begin(), ch.end(), [&](const json& c) { return c.value("name", "") == g; });
            if (it == ch.end()) {
                ch.push_back({{"name", g}, {"children", json::array()}});
                it = ch.end() - 1;
            }
            node = &*it;
        }
        return (*node)["children"];
    };
    int tileOrder = options.firstLayerOrder;
    // Each object is first made in a scene of the file its description comes from (its
    // prefab, or the map for an object without one), so that a fault names that file.
    std::map<std::string, std::unique_ptr<Scene>> checks;
    // Makes one scene for each prefab type when it is first needed and reuses it for further
    // objects of that type.
    auto checkScene = [&](const std::string& type) -> Scene& {
        std::unique_ptr<Scene>& s = checks[type];
        if (!s) {
            s = std::make_unique<Scene>("check " + path_);
            const std::string file = type.empty() ? path_ : "prefabs/" + type + ".json";
            s->Build({{scenefile::kSourcesKey, json::array({{{"at", ""}, {"file", file}}})}});
        }
        return *s;
    };
    for (const auto& l : layers_) {
        std::vector<std::string> groups;
        // Splits a name such as Town/Roads/Ground into the groups Town and Roads and the layer's
        // own name Ground.
        std::stringstream ss(l.name);
        for (std::string part; std::getline(ss, part, '/');) groups.push_back(part);
        const std::string own = groups.back();
        groups.pop_back();
        json& siblings = childList(groups);
        const Place lat = at.In("layer " + Quoted(l.name) + " (id " + std::to_string(l.id) + ")");
        // The offset already includes those of the groups. The group objects get no position of
        // their own, so nothing is added twice.
        json ld = {{"name", own}, {"position", {l.offset.x, l.offset.y}}};
        if (!l.visible) ld["active"] = false;
        if (l.kind == TiledLayer::Kind::Tiles) {
            // Counts on for a layer with its own order as well, so giving one layer an order does
            // not shift the others.
            int order = tileOrder++;
            if (auto it = l.properties.find("order"); it != l.properties.end()) {
                if (!it->is_number_integer()) lat.In("property \"order\"").Fail("expected a whole number");
                order = it->get<int>();
            }
            // The grid's top-left corner is at the map's full height, because the map's
            // bottom-left corner is the origin. The tiles are not part of the description; SetGrid
            // hands them over later.
            ld["components"] = json::array({{{"type", "TileLayer"},
                                              {"cellSize", cs},
                                              {"origin", {0, height_ * cs}},
                                              {"order", order},
                                              {"opacity", l.opacity}}});
            std::vector<std::string> path = groups;
            path.push_back(own);
            tileLayers.push_back({&l, path});
        } else {
            ld["children"] = json::array();
            for (const auto& o : l.objects) {
                const Place oat = lat.In("object " + std::to_string(o.id) + (o.name.empty() ? "" : " " + Quoted(o.name)));
                int tiles = 0;
                json od = DescribeObject(*this, o, l.offset, prefabs, oat, tiles);
                try {
                    // Creates the object once in the check scene, so that a prefab or property its
                    // components refuse is reported at this object and before the real scene
                    // changes.
                    checkScene(o.type).CreateFromJson(od);
                } catch (const std::exception& e) {
                    oat.Fail(e.what());
                }
                if (tiles) {
                    std::vector<std::string> path = groups;
                    path.push_back(own);
                    path.push_back(od.at("name").get<std::string>());
                    path.push_back("Picture");
                    pictures.emplace_back(path, o.gid);
                }
                ld["children"].push_back(std::move(od));
            }
        }
        siblings.push_back(std::move(ld));
    }
    // The solid cells of the tiles, as few boxes as rows of equal runs allow.
    json boxes = json::array();
    // Made from the tiles alone, since solid objects carry their own bodies. Boxes become centre
    // and size: in a map 10 rows high with cell size 1, the box {2, 1, 3, 2} has its centre at
    // (3.5, 8) and the size 3 x 2.
    for (const auto& b : MergeBoxes(TileSolid(*this), width_, height_))
        boxes.push_back({(b[0] + b[2] / 2.0) * cs, (height_ - b[1] - b[3] / 2.0) * cs, b[2] * cs, b[3] * cs});
    if (!boxes.empty())
        root["children"].push_back({{"name", "Colliders"},
                                    {"tag", options.colliderTag},
                                    {"components", json::array({{{"type", "BoxColliders"}, {"boxes", boxes}}})}});

    // Everything checked: make it.
    Object* top = parent;
    if (!top) {
        top = &scene.CreateFromJson(json{{"name", rootName}});
    }
    for (const auto& child : root["children"]) scene.CreateFromJson(child, top);

    // Follows the names down from the top object and gives null if one is missing. Searching from
    // the end passes over children the parent had before this call.
    auto findPath = [&](const std::vector<std::string>& path) -> Object* {
        Object* o = top;
        for (const auto& name : path) {
            Object* next = nullptr;
            // The newest child of that name: the map's objects were just added at the end.
            for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
                if ((*it)->name() == name) {
                    next = it->get();
                    break;
                }
            if (!next) return nullptr;
            o = next;
        }
        return o;
    };
    const std::vector<TileSheet> sheets = SheetsOf(*this);
    TileLayer* base = nullptr;
    for (const auto& td : tileLayers) {
        Object* o = findPath(td.path);
        TileLayer* tl = o ? o->GetComponent<TileLayer>() : nullptr;
        if (!tl) continue;
        // An id with the x flip becomes a negative int, but keeps its bits, so the layer can read
        // the flips back from it.
        std::vector<int> ids(td.layer->gids.begin(), td.layer->gids.end());
        // Grid and sheets must both be set before DrawWith, which refuses layers whose grids
        // differ.
        tl->SetGrid(width_, height_, std::move(ids));
        tl->SetSheets(sheets, tileWidth_);
        // Layers that lie under the sprites in the map's order are drawn as one.
        const auto merge = td.layer->properties.find("merge");
        const bool apart = merge != td.layer->properties.end() && merge->is_boolean() && !merge->get<bool>();
        // Hidden layers, those with merge set to false and those with their own order are left to
        // draw by themselves, and the current base stays in use for the layers after them.
        if (!td.layer->visible || apart || td.layer->properties.contains("order")) continue;
        // The first layer that qualifies becomes the base and later ones join it. One that is
        // refused starts as the new base.
        if (!base || !tl->DrawWith(*base)) base = tl;
    }
    for (const auto& [path, gid] : pictures) {
        Object* o = findPath(path);
        TileLayer* tl = o ? o->GetComponent<TileLayer>() : nullptr;
        const TiledTileset* ts = TilesetOf(gid);
        if (!tl || !ts) continue;
        // Only the bottom cell holds the tile; a picture larger than a cell reaches up from there
        // into the empty rows, which exist to give it room. DescribeObject makes at least one row,
        // so there is a last entry to set.
        std::vector<int> ids(static_cast<size_t>(tl->height()), 0);
        ids.back() = static_cast<int>(gid);
        tl->SetGrid(1, tl->height(), std::move(ids));
        // One cell is the tile's width: the picture keeps the tile's own pixels.
        tl->SetSheets(sheets, (gid & TileLayer::kFlipDiagonal) ? ts->tileHeight : ts->tileWidth);
    }
    return *top;
}

// ====================================================================== components

double TiledProperties::Number(const std::string& key, double fallback) const {
    auto it = values.find(key);
    return it != values.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string TiledProperties::Text(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it != values.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool TiledProperties::Flag(const std::string& key, bool fallback) const {
    auto it = values.find(key);
    return it != values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

void TiledProperties::ReadConfig(const Config& c) {
    // Without the key the values stay as they were.
    if (!c.Has("values")) return;
    if (!c.Json("values").is_object()) c.Fail("values", "expected {\"name\": value}");
    values = c.Json("values");
}

RPG_REGISTER_COMPONENT(TiledProperties)

void BoxColliders::ReadConfig(const Config& c) {
    // Cleared first, so reading a configuration again replaces the boxes instead of adding to
    // them.
    boxes.clear();
    if (!c.Has("boxes")) return;
    const json& list = c.Json("boxes");
    if (!list.is_array()) c.Fail("boxes", "expected [[x, y, w, h], ...]");
    for (const auto& b : list) {
        if (!b.is_array() || b.size() != 4 || !std::all_of(b.begin(), b.end(), [](const json& v) { return v.is_number(); }))
            c.Fail("boxes", "expected [x, y, w, h], got " + b.dump());
        const Box box{{b[0].get<float>(), b[1].get<float>()}, {b[2].get<float>(), b[3].get<float>()}};
        // Written so that NaN is refused as well as zero and negative sizes.
        if (!(box.size.x > 0) || !(box.size.y > 0)) c.Fail("boxes", "a box needs a size above 0");
        boxes.push_back(box);
    }
}

// Puts all boxes on one static body at the object's position, with centres relative to it and half
// sizes as AddBox is given them. The body is made even if the component is not active, and is then
// switched off at once, so that OnEnable only has to switch it on.
void BoxColliders::Awake() {
    PhysicsWorld& w = scene().physics();
    BodyDef def;
    def.kind = BodyDef::Kind::Static;
    def.position = object().position();
    handle_ = w.CreateBody(object().id(), def);
    for (const auto& b : boxes) w.AddBox(handle_, b.size.x / 2, b.size.y / 2, b.centre);
    w.SetBodyEnabled(handle_, ActiveAndEnabled());
}

void BoxColliders::OnEnable() {
    // A handle of 0 means there is no body, as before Awake or after OnDestroy, and then there is
    // nothing to switch.
    if (handle_) scene().physics().SetBodyEnabled(handle_, true);
}

void BoxColliders::OnDisable() {
    if (handle_) scene().physics().SetBodyEnabled(handle_, false);
}

void BoxColliders::OnDestroy() {
    if (handle_) scene().physics().DestroyBody(handle_);
    // Cleared so that a later call does not act on a body that is gone.
    handle_ = 0;
}

RPG_REGISTER_COMPONENT(BoxColliders)

void TiledMapLoader::ReadConfig(const Config& c) {
    if (!c.Has("file")) c.Fail("file", "expected the map file");
    c.Read("file", file);
    const fs::path rel(file);
    // Looks for two dots anywhere in the text, so it also refuses a file name that merely contains
    // them.
    if (file.empty() || rel.is_absolute() || file.find("..") != std::string::npos)
        c.Fail("file", "expected a path inside the data folder, got \"" + file + "\"");
    // Without a setting, one map pixel is one world unit.
    float k = 1;
    c.Read("unitsPerPixel", k);
    if (!(k > 0)) c.Fail("unitsPerPixel", "expected a number above 0");
    c.Read("firstLayerOrder", options.firstLayerOrder);
    c.Read("colliderTag", options.colliderTag);
    // The map is read here and not in Awake, so a broken file is reported while the configuration
    // is read. Loaders of the same file and scale can share one map, which is never changed after
    // reading.
    map_ = TiledMap::Shared(DataDir() + "/" + file, k);
}

void TiledMapLoader::Awake() {
    // The flag is set before building, so a second call cannot add the map's objects again.
    if (built_ || !map_) return;
    built_ = true;
    // The map's layers become children of this component's object and so move with it.
    map_->Instantiate(scene(), &object(), options);
}

RPG_REGISTER_COMPONENT(TiledMapLoader)

}  // namespace platform

#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
//
// Maps made in the Tiled map editor, saved as JSON (.tmj, orthogonal, fixed size), and the
// scene objects made from them. The engine knows nothing of the game here: what an object
// becomes is said by its prefab and its properties.
//
// Loading the world into a scene. A scene file gives one object a TiledMapLoader component:
//
//     {"name": "World", "components": [{"type": "TiledMapLoader", "file": "maps/world.tmj"}]}
//
// The map is read and checked while the scene file is read (a refused map stops the scene with
// an error naming the map file and the place in it); its objects are made under "World" when
// the scene wakes (Awake), so the game's components find them from Start on:
//
//     World                         the loader's object, at the world origin
//       Ground, Shore, ...          one object per tile layer, a TileLayer each (drawn by chunks)
//       Colliders                   the solid cells of the tile layers, merged into boxes
//       Zone1, Bands, ...           one object per object layer, its objects as children
//         Forge, Band_12, ...       one object per map object (below)
//
// Code (tests, tools) does the same with TiledMap::Load(path).Instantiate(scene, parent).
//
// World units. One map pixel is one world unit (TiledMapLoader "unitsPerPixel" changes that),
// x to the right and y up: the map's bottom-left corner is at (0, 0) of the loader's object and
// its top-right corner at (width * tilewidth, height * tileheight).
//
// Map objects. An object's type (the editor's "Class" field) names its prefab: type "map_band"
// is made from <data>/prefabs/map_band.json (with its includes, see platform/SceneFile.h), an
// object without a type is a plain object. Then:
// - the object's name becomes the scene object's name (unnamed ones: "<type>_<id>");
// - its position is the centre of a rectangle, ellipse or tile object, the point of a point,
//   the first corner of a polygon; a hidden object (editor "Visible" off) is inactive;
// - a property "Type.key" sets key `key` of the prefab's first component of type `Type`
//   ("EnemyOnMap.RangeLvl" = "[3, 5]"): text that starts with [ or { is read as JSON, an
//   object reference becomes the referenced object's world position [x, y]; naming a
//   component the prefab does not have is an error;
// - the property "tag" sets the scene object's tag;
// - every other property is kept in a TiledProperties component on the object;
// - a Body whose "shape" is "map" in the prefab takes the object's shape: rectangle -> box,
//   ellipse -> circle, convex polygon (at most 8 corners) -> polygon, other polygons and
//   polylines -> edges (solid only); a point keeps the prefab's circle; an object with the bool
//   property "solid" true and no Body gets a static one of its shape (and its cells are solid);
// - a tile object (an object showing a tile) gets a child "Picture" drawing that tile, standing
//   on the object's bottom edge, draw order from the property "order" (default 0).
//
// Tile layers. A tile whose tile set gives it the bool property "solid" makes its cell solid
// (true) or walkable (false) for every layer below it: a bridge tile over water says false.
// Layers keep the map's order (later layers are drawn over earlier ones), visibility and
// opacity. Group layers are flattened in layers() ("Group/Layer") and nested in the scene
// (World/Group/Layer). An int property "order" sets a layer's
// draw order among the sprites (say 50 for tree tops over the hero). The visible layers without
// one are drawn together, as one picture a chunk (TileLayer::DrawWith), so stacking layers costs
// no more drawing than one; a layer whose bool property "merge" is false stays apart.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Art.h"
#include "platform/Object.h"
#include "platform/TileLayer.h"

namespace platform {

class Scene;

/// A refused map: the message is "FILE: PLACE: WHAT", e.g.
/// "maps/world.tmj: layer \"Ground\" (id 3): data: expected 1200 tile ids, got 1199".
class TiledMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A tile set of a map: an embedded one, or one of its own .tsj file.
struct TiledTileset {
    std::string name;
    std::string source;     ///< the .tsj file of an external tile set ("" when embedded)
    std::string imagePath;  ///< the sheet picture, resolved against the file that names it
    uint32_t firstGid = 1;
    int tileWidth = 0, tileHeight = 0, columns = 0, count = 0, margin = 0, spacing = 0;
    int imageWidth = 0, imageHeight = 0;
    /// Per local tile id: its properties (name -> value) and its type ("" when none).
    std::map<int, nlohmann::json> tileProperties;
    std::map<int, std::string> tileTypes;
    std::shared_ptr<const Pixels> image;  ///< null when loaded without images
};

/// One object of an object layer, in world units.
struct TiledObject {
    enum class Shape { Rectangle, Point, Ellipse, Polygon, Polyline, Tile };
    int id = 0;
    std::string name, type;
    Shape shape = Shape::Rectangle;
    Vec2 position;             ///< see the file comment
    Vec2 size;                 ///< width and height (rectangles, ellipses, tile objects)
    std::vector<Vec2> points;  ///< polygon and polyline corners, relative to position, y up
    float rotation = 0;        ///< degrees, clockwise as the editor shows it
    bool visible = true;
    uint32_t gid = 0;          ///< tile objects: the tile, with its flip bits
    /// Property name -> value; object references already resolved to [x, y].
    nlohmann::json properties = nlohmann::json::object();
};

/// A tile layer or an object layer, in the map's order.
struct TiledLayer {
    enum class Kind { Tiles, Objects };
    Kind kind = Kind::Tiles;
    int id = 0;
    std::string name;  ///< "Group/Name" inside group layers
    bool visible = true;
    float opacity = 1.f;
    Vec2 offset;       ///< world units (the layer's and its groups' offsets)
    nlohmann::json properties = nlohmann::json::object();
    std::vector<uint32_t> gids;       ///< tile layers: width * height ids, rows from the top
    std::vector<TiledObject> objects;  ///< object layers
};

/// How a map is made into scene objects.
struct TiledBuildOptions {
    /// The data folder whose prefabs/ the object types name; "" = the running engine's (or the
    /// built-in data folder).
    std::string dataFolder;
    /// Draw order of the first tile layer; each later one is drawn one above.
    int firstLayerOrder = -100;
    /// Tag of the merged colliders of solid cells.
    std::string colliderTag = "Wall";
};

/// A loaded and checked map. Loading reads the map, its external tile sets and (unless asked
/// not to) their pictures; everything that does not fit is refused with a TiledMapError.
class TiledMap {
public:
    /// Reads a map file. `loadImages` false skips the sheet pictures (tests, tools);
    /// `unitsPerPixel` is the world size of one map pixel.
    static TiledMap Load(const std::string& path, bool loadImages = true, float unitsPerPixel = 1.f);
    /// Reads a map from text; `path` names it in errors and is where relative files are found.
    static TiledMap Parse(const std::string& text, const std::string& path, bool loadImages = true,
                          float unitsPerPixel = 1.f);
    /// A map file as everyone who opens it shares it: loaded with its pictures once, and kept
    /// while the file, its tile sets and their pictures stay as they were (each one's write time
    /// and size). The start-up checks read the world map this way, and the map scene, as it
    /// opens and at every zone change, is handed the same map instead of reading it again. A
    /// refused map is not kept. `onDocument`, when given, is shown the file's JSON as it is read
    /// (not when a kept map is handed out), for checks that look through the file itself.
    static std::shared_ptr<const TiledMap> Shared(const std::string& path, float unitsPerPixel = 1.f,
                                                  const std::function<void(const nlohmann::json&)>& onDocument = {});
    /// Forgets the kept maps (a benchmark's fresh start).
    static void ForgetShared();

    const std::string& path() const { return path_; }
    int width() const { return width_; }            ///< cells
    int height() const { return height_; }          ///< cells
    int tileWidth() const { return tileWidth_; }    ///< pixels
    int tileHeight() const { return tileHeight_; }  ///< pixels
    float unitsPerPixel() const { return unitsPerPixel_; }
    float cellSize() const { return tileWidth_ * unitsPerPixel_; }
    /// The world's size in world units: (width, height) * cellSize.
    Vec2 WorldSize() const;

    const std::vector<TiledLayer>& layers() const { return layers_; }
    const TiledLayer* FindLayer(const std::string& name) const;
    const std::vector<TiledTileset>& tilesets() const { return tilesets_; }
    const nlohmann::json& properties() const { return properties_; }

    /// The tile set a tile id belongs to (flip bits ignored), or nullptr.
    const TiledTileset* TilesetOf(uint32_t gid) const;
    /// The properties of a tile (an empty object when it has none).
    const nlohmann::json& TileProperties(uint32_t gid) const;
    /// The first tile id of the named tile set whose property `key` equals `value`, or 0.
    uint32_t FindTile(const std::string& tileset, const std::string& key, const nlohmann::json& value) const;

    /// Cell geometry (rows from the top, as in the editor).
    Cell CellOf(Vec2 world) const;
    Vec2 CellCentre(int col, int row) const;
    bool InBounds(int col, int row) const { return col >= 0 && row >= 0 && col < width_ && row < height_; }
    /// Solid cells, width * height, rows from the top: tiles marked "solid" (upper layers
    /// decide) and cells whose centre lies in an object with the bool property "solid" true.
    const std::vector<uint8_t>& SolidCells() const { return solid_; }
    bool Solid(int col, int row) const { return InBounds(col, row) && solid_[static_cast<size_t>(row) * width_ + col]; }

    /// Every object of every object layer, in map order.
    std::vector<const TiledObject*> Objects() const;
    const TiledObject* FindObject(int id) const;
    const TiledObject* FindObjectNamed(const std::string& name) const;
    std::vector<const TiledObject*> ObjectsOfType(const std::string& type) const;
    /// The object layer an object is in.
    const TiledLayer* LayerOf(const TiledObject& o) const;

    /// Makes the map's objects (see the file comment) under `parent`, or at the root. Every
    /// prefab and property is checked first: a refused map throws TiledMapError and leaves
    /// the scene as it was. Returns the parent, or the new root object named `rootName`.
    Object& Instantiate(Scene& scene, Object* parent = nullptr, const TiledBuildOptions& options = {},
                        const std::string& rootName = "Map") const;

private:
    /// A map of nothing yet, named `path`, of a checked world size of a pixel.
    static TiledMap Blank(const std::string& path, float unitsPerPixel);
    void Read(const nlohmann::json& doc, bool loadImages);
    /// Turns the positions read in map pixels (y down) into world units (y up).
    void ToWorld();
    void ComputeSolid();
    std::string path_;
    int width_ = 0, height_ = 0, tileWidth_ = 0, tileHeight_ = 0;
    float unitsPerPixel_ = 1.f;
    std::vector<TiledLayer> layers_;
    std::vector<TiledTileset> tilesets_;
    nlohmann::json properties_ = nlohmann::json::object();
    std::vector<uint8_t> solid_;
};

/// The properties of a map object that no component took (see TiledMap).
///
/// Scene file: {"type": "TiledProperties", "values": {"radius": 50, "zone": 1}}
class TiledProperties : public Component {
public:
    nlohmann::json values = nlohmann::json::object();
    bool Has(const std::string& key) const { return values.contains(key); }
    double Number(const std::string& key, double fallback = 0) const;
    std::string Text(const std::string& key, const std::string& fallback = "") const;
    bool Flag(const std::string& key, bool fallback = false) const;
    void ReadConfig(const Config& config) override;
};

/// Solid ground made of boxes on one static body (the solid cells of a map, merged).
/// It is not a Body: it has no frame work at all.
///
/// Scene file: {"type": "BoxColliders", "boxes": [[x, y, w, h], ...]} (centre and size, world
/// units, relative to the object).
class BoxColliders : public Component {
public:
    struct Box {
        Vec2 centre, size;
    };
    std::vector<Box> boxes;
    void ReadConfig(const Config& config) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    BodyHandle handle() const { return handle_; }

private:
    BodyHandle handle_ = 0;
};

/// Loads a map file into the scene under its own object (see the file comment).
///
/// Scene file: {"type": "TiledMapLoader", "file": "maps/world.tmj", "unitsPerPixel": 1,
/// "firstLayerOrder": -100, "colliderTag": "Wall"}. `file` is relative to the data folder.
class TiledMapLoader : public Component {
public:
    std::string file;
    TiledBuildOptions options;
    /// The map as loaded (null before its configuration is read).
    const TiledMap* map() const { return map_.get(); }

    void ReadConfig(const Config& config) override;
    void Awake() override;

private:
    std::shared_ptr<const TiledMap> map_;
    bool built_ = false;
};

}  // namespace platform

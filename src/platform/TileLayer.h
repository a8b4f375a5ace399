#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Object.h"

namespace platform {

/// A column and row of a tile grid. Row 0 is the top row (as in map files).
struct Cell {
    int col = 0, row = 0;
    bool operator==(const Cell&) const = default;
};

/// A rectangular grid of tiles drawn in the world. Tile id 0 is an empty cell. The grid's top
/// left corner sits at the object's world position plus `origin`; columns run along +x, rows
/// run downwards (towards -y, since world y points up).
///
/// Scene file: {"type": "TileLayer", "cellSize": 16, "origin": [x, y], "order": -10,
/// "width": 3, "height": 2, "tiles": [1, 1, 2, 0, 1, 3], "palette": {"1": "tile_grass",
/// "2": "tile_water", "3": "#7A5C3C"}, "visible": true}
class TileLayer : public Component {
public:
    float cellSize = 1;  ///< world units per cell (square cells)
    Vec2 origin;         ///< top-left corner relative to the object's position, world units
    int order = -100;    ///< draw order among sprites: tile layers usually sit below them
    bool visible = true;
    /// Tile id -> picture name (see Art) or colour "#RRGGBB(AA)". Ids without an entry are
    /// drawn with the picture "tile_<id>".
    std::map<int, std::string> palette;

    /// The largest grid a layer holds (cells).
    static constexpr int kMaxCells = 1 << 24;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<int>& tiles() const { return tiles_; }
    /// Replaces the grid; `tiles` holds width*height ids row by row from the top (shorter
    /// data is padded with empty cells, longer data is cut). Negative sizes count as 0; a grid over kMaxCells is refused (left empty).
    void SetGrid(int width, int height, std::vector<int> tiles);

    /// The world position of the grid's top-left corner.
    Vec2 TopLeft() const;
    /// The cell containing a world point (cells own their left and top edges). The result may
    /// lie outside the grid; check InBounds.
    Cell CellOf(Vec2 world) const;
    Vec2 CellCentre(int col, int row) const;
    Vec2 CellCentre(Cell c) const { return CellCentre(c.col, c.row); }
    bool InBounds(int col, int row) const { return col >= 0 && row >= 0 && col < width_ && row < height_; }
    /// The tile at a cell; 0 for empty cells and cells outside the grid.
    int GetTile(int col, int row) const;
    /// Sets a tile; returns false (and changes nothing) outside the grid.
    bool SetTile(int col, int row, int id);
    bool RemoveTile(int col, int row) { return SetTile(col, row, 0); }

    bool Drawn() const { return visible && ActiveAndEnabled(); }

    void Configure(const nlohmann::json& desc) override;

private:
    int width_ = 0, height_ = 0;
    std::vector<int> tiles_;
};

}  // namespace platform

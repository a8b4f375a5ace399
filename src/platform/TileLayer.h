#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Art.h"
#include "platform/Object.h"

namespace platform {

/// A column and row of a tile grid. Row 0 is the top row (as in map files).
struct Cell {
    int col = 0, row = 0;
    bool operator==(const Cell&) const = default;
};

/// A sheet of equal tiles cut from one picture (left to right, then top to bottom), numbered
/// from `firstId` in the layer that uses it.
struct TileSheet {
    std::shared_ptr<const Pixels> image;
    int firstId = 1;
    int tileWidth = 0, tileHeight = 0;  ///< pixels
    int columns = 0, count = 0;
    int margin = 0, spacing = 0;        ///< pixels around the sheet and between tiles
};

/// A rectangular grid of tiles drawn in the world. Tile id 0 is an empty cell. The grid's top
/// left corner sits at the object's world position plus `origin`; columns run along +x, rows
/// run downwards (towards -y, since world y points up).
///
/// Two ways to draw: with `palette` (below) every id names a picture or a colour; with tile
/// sheets (SetSheets) every id is a sheet's tile whose top bits may flip it (kFlipX, kFlipY,
/// kFlipDiagonal: the diagonal flip swaps x and y first, then x and y flips apply). Sheet
/// layers are drawn in square chunks of kChunkCells cells, each one picture made once and made
/// again only when one of its tiles changes, so drawing costs the chunks in view, not the grid.
/// A sheet tile larger than a cell stands on the cell's bottom-left corner and reaches up and
/// right over its neighbours, and lower rows are drawn over upper ones.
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
    /// drawn with the picture "tile_<id>". Not used once the layer has tile sheets.
    std::map<int, std::string> palette;
    /// Opacity of the whole layer, 0..1 (sheet layers).
    float opacity = 1.f;

    static constexpr uint32_t kFlipX = 0x80000000u;
    static constexpr uint32_t kFlipY = 0x40000000u;
    static constexpr uint32_t kFlipDiagonal = 0x20000000u;
    /// The bits of an id that name the tile; the others are flips (bit 28 is ignored).
    static constexpr uint32_t kIdBits = 0x0FFFFFFFu;
    /// Side of a drawing chunk, in cells.
    static constexpr int kChunkCells = 16;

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

    // ---- tile sheets and chunks
    /// Draws this layer from tile sheets; `pixelsPerCell` is the pixel size of one cell in the
    /// chunk pictures (normally the sheets' tile width). Sheets are sorted by firstId.
    void SetSheets(std::vector<TileSheet> sheets, int pixelsPerCell);
    bool HasSheets() const { return !sheets_.empty(); }
    const std::vector<TileSheet>& sheets() const { return sheets_; }
    int pixelsPerCell() const { return pixelsPerCell_; }
    /// The sheet holding a tile id (flips ignored), or nullptr.
    const TileSheet* SheetOf(uint32_t id) const;

    /// A range of chunks, both ends included; empty when c0 > c1 or r0 > r1.
    struct ChunkRange {
        int c0 = 0, r0 = 0, c1 = -1, r1 = -1;
        bool empty() const { return c0 > c1 || r0 > r1; }
    };
    int chunkColumns() const { return (width_ + kChunkCells - 1) / kChunkCells; }
    int chunkRows() const { return (height_ + kChunkCells - 1) / kChunkCells; }
    /// The chunks that touch the world rectangle [lo, hi] (lo the bottom-left corner).
    ChunkRange ChunksIn(Vec2 lo, Vec2 hi) const;
    /// Changes whenever a tile the chunk shows changes; unique among every layer's chunks, so
    /// a drawing cache can key on (this value) alone. 0 for a chunk outside the grid.
    uint64_t ChunkStamp(int cx, int cy) const;
    /// The world rectangle a chunk covers: its top-left corner and its size.
    Vec2 ChunkTopLeft(int cx, int cy) const;
    Vec2 ChunkWorldSize(int cx, int cy) const;
    /// The chunk's picture: pixelsPerCell pixels a cell, flips and tall tiles applied, the
    /// layer's opacity not (the drawer applies it), the layers drawn with it over it. Empty for
    /// a chunk outside the grid or without a tile.
    Pixels ComposeChunk(int cx, int cy) const;
    /// The cells whose tiles changed since chunk (cx, cy) had the stamp `since` (a box of grid
    /// cells, both corners included, that may reach past the chunk), so a drawer can make
    /// again only that part of its picture. False when that is no longer known (or the layers
    /// shown with it changed): then the whole chunk counts as changed.
    bool ChangedSince(int cx, int cy, uint64_t since, Cell& lo, Cell& hi) const;
    /// Draws the part of chunk (cx, cy) that cells lo..hi cover again into `out`, a picture of
    /// that chunk from ComposeChunk, as ComposeChunk would draw it (tiles reaching in included).
    void ComposeCells(Pixels& out, int cx, int cy, Cell lo, Cell hi) const;
    /// Whether ComposeChunk gives no picture for the chunk (no tile of this layer or of the
    /// shown layers drawn with it reaches into it, or it lies outside the grid).
    bool ChunkBlank(int cx, int cy) const;
    /// An empty (clear) picture of the chunk's size, for drawing it by parts with ComposeCells.
    Pixels ChunkCanvas(int cx, int cy) const;

    /// Drawn on its own: visible, active and not drawn as part of another layer.
    bool Drawn() const { return visible && ActiveAndEnabled() && !base_; }

    /// Draws this layer as part of `base`'s chunk pictures, over base and the layers that
    /// joined it before: one picture a chunk instead of one a layer, for layers that lie on
    /// each other (ground, water, roads). Both need the same grid size, cell and tile sheets.
    /// Showing, hiding and changing this layer still shows in base's chunks. Returns false
    /// (and changes nothing) when the grids differ, or either layer already has a base.
    bool DrawWith(TileLayer& base);
    /// The layer this one is drawn with, or null.
    const TileLayer* drawnWith() const { return base_; }
    void OnDestroy() override;

    void ReadConfig(const Config& config) override;

private:
    /// Gives the chunks that show cell (col, row) new stamps.
    void Touch(int col, int row);
    void RestampAll();
    /// Draws this layer's tiles of a chunk into `out` (already sized), at opacity `alpha`, only
    /// inside the pixels [x0, x1) x [y0, y1) of the chunk's picture.
    void ComposeInto(Pixels& out, int cx, int cy, float alpha, int x0, int y0, int x1, int y1) const;
    bool ChunkEmpty(int cx, int cy) const;
    TileLayer* base_ = nullptr;
    std::vector<TileLayer*> followers_;
    int width_ = 0, height_ = 0;
    std::vector<int> tiles_;
    std::vector<TileSheet> sheets_;
    int pixelsPerCell_ = 32;
    /// How many cells left of and below a chunk can reach into it (tiles larger than a cell).
    int reachCols_ = 0, reachRows_ = 0;
    std::vector<uint64_t> stamps_;  ///< per chunk, row by row
    /// The last changes of every chunk, kChangesKept a chunk, each at its stamp's slot: the
    /// stamp it gave, the one before it and the cells it touched.
    struct Change {
        uint64_t stamp = 0, before = 0;
        Cell lo, hi;
    };
    static constexpr size_t kChangesKept = 32;  // a fog cell cleared changes nine tiles
    std::vector<Change> changes_;
};

}  // namespace platform

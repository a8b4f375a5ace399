/*
 * Holds a grid of tile ids and paints it in square chunks of pixels cut from tile sheets. Each
 * edit gives the chunks it touches a new stamp and a record of the cells covered, so a caller can
 * compare ChunkStamp, ask ChangedSince for the changed cells and repaint just those with
 * ComposeCells, or repaint the whole with ComposeChunk. Layers joined by DrawWith are painted into
 * their base's chunks, and their edits are recorded there. SetGrid and SetSheets come before
 * DrawWith, which compares the grids and takes over how far tiles reach.
 */
#include "platform/TileLayer.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/Sprite.h"

namespace platform {

void TileLayer::SetGrid(int width, int height, std::vector<int> tiles) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // A wrong size from a broken map must not make a giant allocation.
    if (width_ > 0 && height_ > kMaxCells / width_) {
        Log::Write("TileLayer: a grid of " + std::to_string(width) + "x" + std::to_string(height) +
                   " cells is too large; the layer stays empty");
        width_ = height_ = 0;
    }
    // Makes the list match the grid, which the indexing elsewhere relies on: a 3x2 grid given four
    // ids gets two zeros (no tile), and surplus ids are cut.
    tiles.resize(static_cast<size_t>(width_) * height_, 0);
    tiles_ = std::move(tiles);
    RestampAll();
}

namespace {
/// Every chunk picture ever described gets its own stamp, across all layers.
uint64_t NextStamp() {
    // Counting starts at 1, which leaves 0 free for ChunkStamp to mean that there is no such
    // chunk.
    static uint64_t last = 0;
    return ++last;
}
}  // namespace

// Renews every chunk and drops the change history, so ChangedSince cannot trace back past this
// point and the chunks need full repainting. A base is restamped too because its pictures contain
// this layer; the recursion ends there, as a base never has a base of its own.
void TileLayer::RestampAll() {
    stamps_.assign(static_cast<size_t>(chunkColumns()) * chunkRows(), 0);
    for (auto& st : stamps_) st = NextStamp();
    changes_.assign(stamps_.size() * kChangesKept, Change{});
    if (base_) base_->RestampAll();
}

// Expects a cell inside the grid, as SetTile ensures. A joined layer hands the edit to its base,
// whose chunks hold the picture and whose reach already covers this layer's tiles.
void TileLayer::Touch(int col, int row) {
    if (base_) return base_->Touch(col, row);
    if (stamps_.empty()) return;
    // A tall or wide tile reaches up and right into the chunks there.
    const int cx0 = col / kChunkCells, cx1 = std::min(chunkColumns() - 1, (col + reachCols_) / kChunkCells);
    const int cy1 = row / kChunkCells, cy0 = std::max(0, (row - reachRows_) / kChunkCells);
    // What the tile covers: its cell and, reaching up and right, its neighbours'.
    const Cell lo{col, std::max(0, row - reachRows_)}, hi{std::min(width_ - 1, col + reachCols_), row};
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
            const size_t chunk = static_cast<size_t>(cy) * chunkColumns() + cx;
            // The previous stamp is stored with the new one, which links a chunk's changes into a
            // chain that ChangedSince follows backwards.
            const uint64_t before = stamps_[chunk];
            stamps_[chunk] = NextStamp();
            // Stamps are shared by all chunks, so two changes of one chunk can fall into the same
            // slot when their stamps differ by a multiple of kChangesKept. The stamp kept in the
            // record shows which change the slot still holds.
            changes_[chunk * kChangesKept + stamps_[chunk] % kChangesKept] = {stamps_[chunk], before, lo, hi};
        }
}

// Gives the box of cells, both corners included, that changed after `since`. False means either no
// change or an unknown one, so compare the stamps to tell them apart; lo and hi are not to be used
// then.
bool TileLayer::ChangedSince(int cx, int cy, uint64_t since, Cell& lo, Cell& hi) const {
    const uint64_t now = ChunkStamp(cx, cy);
    // The low bits of a chunk stamp say which layers drawn with this one are shown.
    if (now == 0 || since == now || (since & 255) != (now & 255)) return false;
    const size_t chunk = static_cast<size_t>(cy) * chunkColumns() + cx;
    lo = {width_, height_}, hi = {-1, -1};
    // Back from the newest change to the one that left `since`; a change no longer kept, or a
    // stamp this chunk never had, makes it unknown.
    for (uint64_t at = now >> 8; at != since >> 8;) {
        // With stamps that went 5, 9, 12 and `since` holding 5, this visits record 12, then 9, and
        // stops at 5. Requiring each step to go to a smaller stamp guarantees that the walk ends.
        const Change& c = changes_[chunk * kChangesKept + at % kChangesKept];
        if (c.stamp != at || c.before >= at) return false;
        lo = {std::min(lo.col, c.lo.col), std::min(lo.row, c.lo.row)};
        hi = {std::max(hi.col, c.hi.col), std::max(hi.row, c.hi.row)};
        at = c.before;
    }
    return hi.col >= 0;
}

void TileLayer::SetSheets(std::vector<TileSheet> sheets, int pixelsPerCell) {
    // SheetOf stops at the first sheet that starts beyond the id, so the order by firstId must
    // hold.
    std::sort(sheets.begin(), sheets.end(), [](const TileSheet& a, const TileSheet& b) { return a.firstId < b.firstId; });
    sheets_ = std::move(sheets);
    pixelsPerCell_ = std::max(1, pixelsPerCell);
    int maxW = pixelsPerCell_, maxH = pixelsPerCell_;
    for (const auto& sh : sheets_) {
        // A diagonal flip swaps a tile's sides, so either side can stand up.
        maxW = std::max({maxW, sh.tileWidth, sh.tileHeight});
        maxH = std::max({maxH, sh.tileWidth, sh.tileHeight});
    }
    // The cells a tile covers, rounded up, less its own: with 32 pixels per cell a side of 48
    // gives 79 / 32 - 1 = 1, and a side of 32 gives 0.
    reachCols_ = (maxW + pixelsPerCell_ - 1) / pixelsPerCell_ - 1;
    reachRows_ = (maxH + pixelsPerCell_ - 1) / pixelsPerCell_ - 1;
    RestampAll();
}

// Picks the last sheet starting at or below the id, flip flags removed, then checks that the id is
// within its count. With sheets starting at 1 (count 10) and 20, id 12 lands on the first but is
// 11 past its start, so the answer is null. The pointer is good until SetSheets replaces the list.
const TileSheet* TileLayer::SheetOf(uint32_t id) const {
    id &= kIdBits;
    if (id == 0) return nullptr;
    const TileSheet* found = nullptr;
    for (const auto& sh : sheets_) {
        if (static_cast<uint32_t>(sh.firstId) > id) break;
        found = &sh;
    }
    if (!found || id - static_cast<uint32_t>(found->firstId) >= static_cast<uint32_t>(found->count)) return nullptr;
    return found;
}

TileLayer::ChunkRange TileLayer::ChunksIn(Vec2 lo, Vec2 hi) const {
    ChunkRange out;
    if (width_ <= 0 || height_ <= 0) return out;
    // World y grows upwards while rows grow downwards, so the rectangle's top-left cell comes from
    // lo.x and hi.y.
    const Cell a = CellOf({lo.x, hi.y});
    const Cell b = CellOf({hi.x, lo.y});
    // Tiles reaching up and right from cells beyond the rectangle still show in it.
    const int col0 = std::max(0, a.col - reachCols_), col1 = std::min(width_ - 1, b.col);
    const int row0 = std::max(0, a.row), row1 = std::min(height_ - 1, b.row + reachRows_);
    if (col0 > col1 || row0 > row1) return out;
    return {col0 / kChunkCells, row0 / kChunkCells, col1 / kChunkCells, row1 / kChunkCells};
}

uint64_t TileLayer::ChunkStamp(int cx, int cy) const {
    if (cx < 0 || cy < 0 || cx >= chunkColumns() || cy >= chunkRows() || stamps_.empty()) return 0;
    // The low bits say which of the layers drawn with this one are shown, so hiding one makes
    // the chunk anew; stamps leave them free.
    uint64_t shown = 0;
    for (size_t i = 0; i < followers_.size() && i < 8; ++i)
        if (followers_[i]->visible && followers_[i]->ActiveAndEnabled()) shown |= uint64_t{1} << i;
    // With stamp 3 and followers 0 and 2 shown, the result is 3 * 256 + 5 = 773. ChangedSince
    // shifts right by 8 to get the stamp back.
    return stamps_[static_cast<size_t>(cy) * chunkColumns() + cx] * 256 + shown;
}

// Joining is one level deep: a layer that has a base or followers cannot join, and a joined layer
// cannot be a base. The grids must match because both use the same chunk numbers and pixel sizes,
// and the limit of eight leaves one visibility bit for each follower.
bool TileLayer::DrawWith(TileLayer& base) {
    if (&base == this || base_ || base.base_ || !followers_.empty() || base.width_ != width_ || base.height_ != height_ ||
        base.cellSize != cellSize || base.pixelsPerCell_ != pixelsPerCell_ || base.followers_.size() >= 8)
        return false;
    base_ = &base;
    base.followers_.push_back(this);
    // The base decides which chunks an edit touches and which are in view, so it must allow for
    // the largest tiles of any layer painted into it.
    base.reachCols_ = std::max(base.reachCols_, reachCols_);
    base.reachRows_ = std::max(base.reachRows_, reachRows_);
    base.RestampAll();
    return true;
}

// The links between layers are plain pointers in both directions, so both ends are cut here before
// the object goes. The base is restamped because its pictures still show this layer.
void TileLayer::OnDestroy() {
    if (base_) {
        std::erase(base_->followers_, this);
        base_->RestampAll();
        base_ = nullptr;
    }
    for (TileLayer* f : followers_) f->base_ = nullptr;
    followers_.clear();
}

Vec2 TileLayer::ChunkTopLeft(int cx, int cy) const {
    const Vec2 tl = TopLeft();
    return {tl.x + cx * kChunkCells * cellSize, tl.y - cy * kChunkCells * cellSize};
}

// Chunks at the right and bottom edges are cut to the grid, and one outside has zero size.
Vec2 TileLayer::ChunkWorldSize(int cx, int cy) const {
    const int cols = std::clamp(width_ - cx * kChunkCells, 0, kChunkCells);
    const int rows = std::clamp(height_ - cy * kChunkCells, 0, kChunkCells);
    return {cols * cellSize, rows * cellSize};
}

namespace {
/// Straight-alpha "over" of one pixel.
uint32_t Over(uint32_t dst, uint32_t src) {
    const uint32_t sa = src & 0xFF;
    if (sa == 255) return src;
    if (sa == 0) return dst;
    const uint32_t da = dst & 0xFF;
    if (da == 0) return src;  // nothing under it yet (most of a layer's first tiles)
    // Pixels hold alpha in the low byte. What shows through from below is weighted by 1 - a, and
    // dividing by outA returns the colour to straight alpha; outA is above zero because a clear
    // source has already returned. White at alpha 128 over opaque black gives a grey of 128, fully
    // opaque.
    const float a = sa / 255.f, b = da / 255.f * (1 - a), outA = a + b;
    auto ch = [&](int shift) {
        const float v = (((src >> shift) & 0xFF) * a + ((dst >> shift) & 0xFF) * b) / outA;
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.f, 255.f))) << shift;
    };
    return ch(24) | ch(16) | ch(8) | static_cast<uint32_t>(std::lround(outA * 255.f));
}
}  // namespace

// Also looks at cells below and to the left of the chunk, since their tiles can reach into it. The
// chunk must exist; callers check that through ChunkStamp first.
bool TileLayer::ChunkEmpty(int cx, int cy) const {
    const int col0 = cx * kChunkCells, row0 = cy * kChunkCells;
    for (int row = row0; row < std::min(height_, row0 + kChunkCells + reachRows_); ++row)
        for (int col = std::max(0, col0 - reachCols_); col < std::min(width_, col0 + kChunkCells); ++col)
            if (tiles_[static_cast<size_t>(row) * width_ + col] != 0) return false;
    return true;
}

bool TileLayer::ChunkBlank(int cx, int cy) const {
    if (ChunkStamp(cx, cy) == 0) return true;
    bool empty = ChunkEmpty(cx, cy);
    for (const TileLayer* f : followers_)
        if (f->visible && f->ActiveAndEnabled()) empty = empty && f->ChunkEmpty(cx, cy);
    return empty;
}

// A clear picture for one chunk, smaller at the right and bottom edges of the grid; an empty one
// if the chunk does not exist.
Pixels TileLayer::ChunkCanvas(int cx, int cy) const {
    if (ChunkStamp(cx, cy) == 0) return {};
    const int cols = std::min(kChunkCells, width_ - cx * kChunkCells), rows = std::min(kChunkCells, height_ - cy * kChunkCells);
    return Pixels(cols * pixelsPerCell_, rows * pixelsPerCell_, 0);
}

Pixels TileLayer::ComposeChunk(int cx, int cy) const {
    // Nothing to draw: no picture at all, so a sparse layer costs nothing where it is empty.
    if (ChunkBlank(cx, cy)) return {};
    Pixels out = ChunkCanvas(cx, cy);
    // This layer goes in at full strength, without its own opacity. Followers are blended in
    // afterwards in the order they joined, each with its own opacity, so the last one ends on top.
    ComposeInto(out, cx, cy, 1.f, 0, 0, out.w, out.h);
    for (const TileLayer* f : followers_)
        if (f->visible && f->ActiveAndEnabled())
            f->ComposeInto(out, cx, cy, std::clamp(f->opacity, 0.f, 1.f), 0, 0, out.w, out.h);
    return out;
}

// Repaints a box of cells, corners included, in a picture that must have the size ChunkCanvas
// gives for this chunk. At 16 pixels per cell in chunk column 0, columns 2 to 3 cover x from 32 up
// to but not including 64.
void TileLayer::ComposeCells(Pixels& out, int cx, int cy, Cell lo, Cell hi) const {
    const int ppc = pixelsPerCell_;
    const int x0 = std::max(0, (lo.col - cx * kChunkCells) * ppc), y0 = std::max(0, (lo.row - cy * kChunkCells) * ppc);
    const int x1 = std::min(out.w, (hi.col + 1 - cx * kChunkCells) * ppc), y1 = std::min(out.h, (hi.row + 1 - cy * kChunkCells) * ppc);
    if (x0 >= x1 || y0 >= y1) return;
    // The old pixels must go first; painting blends over what is there, so a removed tile would
    // stay and a translucent one would build up.
    for (int y = y0; y < y1; ++y) std::fill_n(out.rgba.begin() + static_cast<ptrdiff_t>(y) * out.w + x0, x1 - x0, 0u);
    ComposeInto(out, cx, cy, 1.f, x0, y0, x1, y1);
    for (const TileLayer* f : followers_)
        if (f->visible && f->ActiveAndEnabled()) f->ComposeInto(out, cx, cy, std::clamp(f->opacity, 0.f, 1.f), x0, y0, x1, y1);
}

// Paints this layer's tiles into `out`, clipped to x0..x1 and y0..y1, whose upper ends are
// excluded. Coordinates are pixels from the chunk's top-left corner.
void TileLayer::ComposeInto(Pixels& out, int cx, int cy, float alpha, int x0, int y0, int x1, int y1) const {
    const int ppc = pixelsPerCell_;
    const int col0 = cx * kChunkCells, row0 = cy * kChunkCells;
    // Rows from the top, each left to right, as the map editor draws them; cells below and to
    // the left of the area come in for the tiles that reach into it.
    const int rowEnd = std::min(height_, row0 + (y1 - 1) / ppc + 1 + reachRows_);
    const int colEnd = std::min(width_, col0 + (x1 - 1) / ppc + 1);
    for (int row = row0 + y0 / ppc; row < rowEnd; ++row)
        for (int col = std::max(0, col0 + x0 / ppc - reachCols_); col < colEnd; ++col) {
            const uint32_t raw = static_cast<uint32_t>(GetTile(col, row));
            const TileSheet* sh = SheetOf(raw);
            // An id without a sheet or a loaded image paints nothing and leaves the layers below
            // visible.
            if (!sh || !sh->image || sh->image->empty()) continue;
            const uint32_t index = (raw & kIdBits) - static_cast<uint32_t>(sh->firstId);
            // With firstId 1, 4 columns, 16-pixel tiles, margin 1 and spacing 2, id 7 has index 6,
            // so column 2 and row 1: sx0 = 1 + 2 * 18 = 37 and sy0 = 1 + 18 = 19.
            const int sx0 = sh->margin + static_cast<int>(index % sh->columns) * (sh->tileWidth + sh->spacing);
            const int sy0 = sh->margin + static_cast<int>(index / sh->columns) * (sh->tileHeight + sh->spacing);
            const bool fx = raw & kFlipX, fy = raw & kFlipY, fd = raw & kFlipDiagonal;
            const int ow = fd ? sh->tileHeight : sh->tileWidth, oh = fd ? sh->tileWidth : sh->tileHeight;
            // The drawn tile's bottom-left corner sits on the cell's bottom-left corner.
            const int dx0 = (col - col0) * ppc, dy0 = (row - row0 + 1) * ppc - oh;
            const Pixels& img = *sh->image;
            const int xBegin = std::max(0, x0 - dx0), xEnd = std::min(ow, x1 - dx0);
            // The fast path reads without checking each pixel, so the whole tile must lie inside
            // the sheet's image.
            const bool unflipped = !fx && !fy && !fd && sx0 >= 0 && sy0 >= 0 && sx0 + ow <= img.w && sy0 + oh <= img.h;
            for (int y = std::max(0, y0 - dy0); y < oh && dy0 + y < y1; ++y) {
                uint32_t* line = out.rgba.data() + static_cast<size_t>(dy0 + y) * out.w;
                if (unflipped) {
                    // The common tile: a straight run of the sheet's row, a pixel at a time.
                    const uint32_t* from = &img.rgba[static_cast<size_t>(sy0 + y) * img.w + sx0];
                    for (int x = xBegin; x < xEnd; ++x) {
                        uint32_t src = from[x];
                        // The layer's opacity scales the alpha byte and leaves the colour alone:
                        // alpha 200 at 0.5 becomes 100.
                        if (alpha < 1.f) src = (src & 0xFFFFFF00u) | static_cast<uint32_t>(std::lround((src & 0xFF) * alpha));
                        line[dx0 + x] = Over(line[dx0 + x], src);
                    }
                    continue;
                }
                for (int x = xBegin; x < xEnd; ++x) {
                    // Undo the flips: x and y flips last, the diagonal first.
                    const int ux = fx ? ow - 1 - x : x, uy = fy ? oh - 1 - y : y;
                    // The diagonal flip swaps the axes: for a 16x32 tile drawn as 32x16 with no
                    // other flip, drawn pixel (20, 3) comes from column 3, row 20 of the tile.
                    const int sx = sx0 + (fd ? uy : ux), sy = sy0 + (fd ? ux : uy);
                    if (sx < 0 || sy < 0 || sx >= img.w || sy >= img.h) continue;
                    uint32_t src = img.At(sx, sy);
                    if (alpha < 1.f) src = (src & 0xFFFFFF00u) | static_cast<uint32_t>(std::lround((src & 0xFF) * alpha));
                    line[dx0 + x] = Over(line[dx0 + x], src);
                }
            }
        }
}

Vec2 TileLayer::TopLeft() const {
    Vec2 base = object().position();
    return {base.x + origin.x, base.y + origin.y};
}

// Rounds down, so a point just left of the grid gives column -1 and not 0; the result may lie
// outside the grid. With cells of size 2 and the top-left corner at (0, 0), the point (3, -5) is
// in column 1, row 2.
Cell TileLayer::CellOf(Vec2 world) const {
    Vec2 tl = TopLeft();
    float s = cellSize > 0 ? cellSize : 1;
    auto toInt = [](float v) {
        constexpr float kLimit = 1e9f;
        // Converting a float beyond the range of int is undefined, so it is limited first; the
        // bound also leaves room for ChunksIn to add the reach.
        return static_cast<int>(std::clamp(std::floor(v), -kLimit, kLimit));
    };
    return {toInt((world.x - tl.x) / s), toInt((tl.y - world.y) / s)};
}

Vec2 TileLayer::CellCentre(int col, int row) const {
    Vec2 tl = TopLeft();
    return {tl.x + (col + 0.5f) * cellSize, tl.y - (row + 0.5f) * cellSize};
}

// The id comes back with its flip flags still in it, and 0 stands for both an empty cell and one
// outside the grid.
int TileLayer::GetTile(int col, int row) const {
    if (!InBounds(col, row)) return 0;
    return tiles_[static_cast<size_t>(row) * width_ + col];
}

bool TileLayer::SetTile(int col, int row, int id) {
    if (!InBounds(col, row)) return false;
    int& cell = tiles_[static_cast<size_t>(row) * width_ + col];
    // Writing the same id again still counts as success but keeps the stamps, so no chunk is
    // repainted for nothing.
    if (cell != id) {
        cell = id;
        Touch(col, row);
    }
    return true;
}

void TileLayer::ReadConfig(const Config& c) {
    c.Read("cellSize", cellSize);
    if (cellSize <= 0) c.Fail("cellSize", "expected a cell size > 0");
    c.Read("origin", origin);
    c.Read("order", order);
    c.Read("visible", visible);
    c.Read("opacity", opacity);
    int w = 0, h = 0;
    c.Read("width", w);
    c.Read("height", h);
    // Dividing the limit by the width avoids multiplying two large numbers, which could overflow.
    if (w < 0 || h < 0 || (w > 0 && h > kMaxCells / w))
        c.Fail("width", "expected a grid of at most " + std::to_string(kMaxCells) + " cells");
    std::vector<int> data;
    if (c.Has("tiles")) {
        const auto& t = c.Json("tiles");
        if (!t.is_array()) c.Fail("tiles", "expected an array of tile ids");
        if (t.size() != static_cast<size_t>(w) * h)
            c.Fail("tiles", "expected width*height = " + std::to_string(w * h) + " ids, got " + std::to_string(t.size()));
        for (const auto& id : t) {
            if (!id.is_number_integer()) c.Fail("tiles", "expected whole numbers, got " + id.dump());
            data.push_back(id.get<int>());
        }
    }
    // Without a `tiles` list the data is empty and SetGrid fills the whole grid with 0.
    SetGrid(w, h, std::move(data));
    if (c.Has("palette")) {
        const auto& p = c.Json("palette");
        if (!p.is_object()) c.Fail("palette", "expected {\"id\": \"picture or #colour\"}");
        for (const auto& [k, v] : p.items()) {
            char* end = nullptr;
            long id = std::strtol(k.c_str(), &end, 10);
            // The whole key must be a number: "12a" stops strtol before the end. An empty key
            // needs its own test because there the parse stops at the terminator straight away.
            if (k.empty() || *end != '\0' || !v.is_string()) c.Fail("palette", "bad entry \"" + k + "\": " + v.dump());
            palette[static_cast<int>(id)] = v.get<std::string>();
        }
    }
}


RPG_REGISTER_COMPONENT(TileLayer)

}  // namespace platform

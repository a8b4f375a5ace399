#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

/// An RGBA picture in memory. Each pixel is packed 0xRRGGBBAA (straight, not premultiplied
/// alpha), rows from the top. Needs no window: the art is plain pixels.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> rgba;
    /// Border in pixels that stays unstretched when the picture is drawn 9-sliced (0 = the
    /// picture stretches as a whole). Generated pictures are at twice the layout density, so a
    /// slice of 24 pixels covers 12 layout units.
    int slice = 0;

    Pixels() = default;
    Pixels(int width, int height, uint32_t fill = 0);
    uint32_t At(int x, int y) const { return rgba[static_cast<size_t>(y) * w + x]; }
    bool empty() const { return w <= 0 || h <= 0; }
};

/// Packs a colour as 0xRRGGBBAA.
constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

/// A small painter for anti-aliased shapes on Pixels. Distances and coordinates are in pixels,
/// with pixel centres at (x + 0.5, y + 0.5). Colours are blended "over" what is there.
class Painter {
public:
    explicit Painter(Pixels& target) : p_(target) {}
    /// A signed distance function: negative inside, in pixels.
    using Sdf = std::function<float(float x, float y)>;
    /// Colour at a point (lets shapes carry gradients and texture).
    using Shade = std::function<uint32_t(float x, float y)>;

    /// Covers the shape given by `sdf` with `shade`; `soft` widens the edge (blurred shadows).
    void Fill(const Sdf& sdf, const Shade& shade, float soft = 1.f);
    void Fill(const Sdf& sdf, uint32_t color, float soft = 1.f);
    /// Blends one pixel with a coverage of 0..1.
    void Blend(int x, int y, uint32_t color, float coverage);

    // Signed distance helpers for composing shapes.
    static float Circle(float x, float y, float cx, float cy, float r);
    static float RoundRect(float x, float y, float rx, float ry, float rw, float rh, float radius);
    static float Ellipse(float x, float y, float cx, float cy, float rx, float ry);
    static float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
    /// Polygon from (x, y) pairs, any winding.
    static float Polygon(float x, float y, const std::vector<float>& xy);

private:
    Pixels& p_;
};

/// A white mask with anti-aliased alpha of a rounded rectangle filling the picture, used
/// (tinted) for fills, outlines and shadows. `thickness` > 0 gives only the outline band;
/// `blur` > 0 softens the edge over that many pixels (the shape is inset by `blur`).
Pixels RoundRectMask(int w, int h, float radius, float thickness = 0, float blur = 0);
/// A white anti-aliased ellipse (or ring when thickness > 0) filling the picture.
Pixels EllipseMask(int w, int h, float thickness = 0);

/// The game's pictures by name, generated from code at first use and kept in memory.
/// A PNG named "<name>.png" in the art folder (<data dir>/art) replaces the generated picture.
///
/// Names: "pawn_<class id>", "frame_<rarity>" (0-4 or common/uncommon/rare/epic/legendary),
/// "icon_<kind>", "tile_grass", "tile_water", "tile_sand", "tile_forest", "tile_mountain",
/// "tile_road", "logo", "coin", "crystal", "heart", "mana", "button", "panel"; any other name
/// gives a placeholder whose colour comes from the name.
class Art {
public:
    /// The picture of that name. The reference stays valid until ClearCache() or
    /// SetArtFolder() is called.
    static const Pixels& Get(const std::string& name);
    /// Only the generated picture (no file lookup, no cache).
    static Pixels Generate(const std::string& name);
    /// Where override PNGs are looked for. Empty (the default) means "<data dir>/art" of the
    /// running engine, or of the built-in data folder when there is no engine.
    static void SetArtFolder(const std::string& folder);
    static std::string ArtFolder();
    static void ClearCache();
    /// Rises whenever cached pictures are dropped, so texture caches know to refresh.
    static uint64_t Generation();
    /// Reads a PNG into Pixels; returns empty Pixels (and logs why) when it cannot.
    static Pixels LoadPng(const std::string& path);
    /// Writes Pixels as a PNG; returns false when it cannot.
    static bool SavePng(const Pixels& pixels, const std::string& path);
};

}  // namespace platform

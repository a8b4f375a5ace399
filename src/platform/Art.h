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

/// Colour arithmetic for painting; colours are packed 0xRRGGBBAA.
namespace paint {
/// 0xRRGGBB as an opaque colour (or with the alpha given).
uint32_t Hex(uint32_t rgb, uint8_t a = 255);
/// Multiplies the colour's brightness (k > 1 lightens towards white, k < 1 darkens).
uint32_t Shade(uint32_t c, float k);
uint32_t WithAlpha(uint32_t c, uint8_t a);
/// From a (t = 0) to b (t = 1), alpha included.
uint32_t Mix(uint32_t a, uint32_t b, float t);
/// Hue, saturation and value in 0..1 (the hue wraps).
uint32_t Hsv(float h, float s, float v);
/// A coordinate hash in 0..1 for texture patterns: the same picture every run, and it leaves
/// the game's random sequence untouched.
float Hash01(uint32_t x, uint32_t y, uint32_t seed);
uint32_t HashName(const std::string& s);
/// Smooth value noise in 0..1 that repeats every `period` lattice cells (seamless tiles).
float Noise(float x, float y, int period, uint32_t seed);
}  // namespace paint

/// Pictures by name, made at first use and kept in memory. A PNG named "<name>.png" in the art
/// folder (<data dir>/art) replaces the made picture.
///
/// The game draws its own pictures through generators it adds; the platform itself draws only
/// the widget skins "button" and "panel", and for any name nobody draws a placeholder whose
/// colour comes from the name.
class Art {
public:
    /// Draws the picture of a name it knows; returns empty Pixels for any other name.
    using Generator = std::function<Pixels(const std::string& name)>;
    /// Adds a source of pictures; sources are asked in the order they were added. Pictures
    /// already in the cache stay until ClearCache().
    static void AddGenerator(Generator generator);

    /// The picture of that name. The reference stays valid until ClearCache() or
    /// SetArtFolder() is called.
    static const Pixels& Get(const std::string& name);
    /// Only the drawn picture (no file lookup, no cache).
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

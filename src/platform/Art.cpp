/*
 * Paints pictures in memory and serves them by name. Painter takes a shape as a signed distance
 * function, negative inside, turns the distance at each pixel into coverage and blends a colour
 * in; the masks and built-in pictures are made of such fills, later ones over earlier ones.
 * Art::Get looks in its cache, then for a PNG in the art folder, then asks Generate, which tries
 * the registered generators before the built-in pictures. Cache and generator list are shared by
 * the whole program, and a change of art folder empties the cache at the next Get.
 */
#include "platform/Art.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace platform {

// Negative sizes become 0, giving an empty picture. The pixel count uses the members w and h, so
// both must be declared before rgba in the class.
Pixels::Pixels(int width, int height, uint32_t fill)
    : w(std::max(0, width)), h(std::max(0, height)), rgba(static_cast<size_t>(w) * h, fill) {}


namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

struct Col {
    float r = 1, g = 1, b = 1, a = 1;
};

// A packed colour has red in the highest byte and alpha in the lowest: 0xFF000080 is full red with
// alpha 128 / 255, about 0.5.
Col Unpack(uint32_t c) {
    return {((c >> 24) & 255) / 255.f, ((c >> 16) & 255) / 255.f, ((c >> 8) & 255) / 255.f,
            (c & 255) / 255.f};
}

// Rounds to the nearest step instead of cutting, so a byte that goes through Unpack and Pack comes
// back unchanged.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f)); }

uint32_t Pack(Col c) { return Rgba(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)); }

}  // namespace


namespace paint {

uint32_t Hex(uint32_t rgb, uint8_t a) {
    return Rgba(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), a);
}

uint32_t Shade(uint32_t c, float k) {
    Col v = Unpack(c);
    if (k >= 1) {
        float t = k - 1;
        v.r += (1 - v.r) * t, v.g += (1 - v.g) * t, v.b += (1 - v.b) * t;
    } else {
        v.r *= k, v.g *= k, v.b *= k;
    }
    return Pack(v);
}

uint32_t WithAlpha(uint32_t c, uint8_t a) { return (c & 0xFFFFFF00u) | a; }

uint32_t Mix(uint32_t a, uint32_t b, float t) {
    Col x = Unpack(a), y = Unpack(b);
    t = Clamp01(t);
    return Pack({x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                 x.a + (y.a - x.a) * t});
}

// Hue is counted in turns, so 1 wraps back to red. The turn has six sectors, and f is the position
// within one: hue 0.5 at full s and v falls at the start of sector 3 and gives (0, 1, 1), cyan.
uint32_t Hsv(float h, float s, float v) {
    h = std::fmod(h, 1.f) * 6.f;
    int i = static_cast<int>(h);
    float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    Col c;
    switch (i % 6) {
        case 0: c = {v, t, p}; break;
        case 1: c = {q, v, p}; break;
        case 2: c = {p, v, t}; break;
        case 3: c = {p, q, v}; break;
        case 4: c = {t, p, v}; break;
        default: c = {v, p, q}; break;
    }
    return Pack(c);
}

namespace {
// Unsigned arithmetic wraps by definition, so the same cell and seed give the same value on every
// platform and painted textures come out the same each time.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
}  // namespace

// Keeps 24 bits, which a float holds exactly, so the result reaches 0 but stays below 1.
float Hash01(uint32_t x, uint32_t y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / float(0x1000000); }

// This is FNV-1a. The bytes are read as unsigned, so characters above 127 hash alike whether char
// is signed or not.
uint32_t HashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char ch : s) h = (h ^ ch) * 16777619u;
    return h;
}

// Blends pseudo-random values at the four surrounding grid corners. Corners wrap at period, which
// must be above 0, so the texture tiles: with period 4, column -1 becomes 3 and column 4 becomes
// 0.
float Noise(float x, float y, int period, uint32_t seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) {
        int wi = ((i % period) + period) % period, wj = ((j % period) + period) % period;
        return Hash01(wi, wj, seed);
    };
    // The smoothing curve is flat at 0 and 1, so neighbouring cells join without visible creases;
    // 0.25 becomes about 0.16.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

}  // namespace paint


using namespace paint;

// Lays the colour over the pixel, with colours not premultiplied by alpha. Pixels outside the
// picture are ignored, so shapes may stick out past its edges.
void Painter::Blend(int x, int y, uint32_t color, float coverage) {
    if (x < 0 || y < 0 || x >= p_.w || y >= p_.h || coverage <= 0) return;
    uint32_t& dst = p_.rgba[static_cast<size_t>(y) * p_.w + x];
    Col s = Unpack(color), d = Unpack(dst);
    float sa = s.a * Clamp01(coverage);
    if (sa <= 0) return;
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
        dst = 0;
        return;
    }
    // Dividing by the combined alpha keeps colours true on transparent ground: half-covering white
    // over an empty pixel stays white with alpha 0.5 and does not turn grey.
    auto ch = [&](float sc, float dc) { return (sc * sa + dc * d.a * (1 - sa)) / oa; };
    dst = Pack({ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), oa});
}

void Painter::Fill(const Sdf& sdf, const Shade& shade, float soft) {
    // Keeps the division by soft below from dividing by zero.
    soft = std::max(soft, 0.01f);
    for (int y = 0; y < p_.h; ++y)
        for (int x = 0; x < p_.w; ++x) {
            // Distances are measured at pixel centres, so a shape edge on a whole number falls
            // between two pixels and stays sharp.
            float px = x + 0.5f, py = y + 0.5f;
            float d = sdf(px, py);
            if (d >= soft * 0.5f + 0.5f) continue;
            // Coverage is half on the edge itself and runs out over soft / 2 to either side: with
            // soft 1, a distance of -0.5 is fully covered and 0.5 not at all.
            float t = Clamp01(0.5f - d / soft);
            // Only wide, blurred edges are eased; a one-pixel edge stays linear, as plain
            // antialiasing needs.
            if (soft > 1.01f) t = t * t * (3 - 2 * t);
            Blend(x, y, shade(px, py), t);
        }
}

void Painter::Fill(const Sdf& sdf, uint32_t color, float soft) {
    Fill(sdf, [color](float, float) { return color; }, soft);
}

float Painter::Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// Measures from the centre with absolute values, so one corner stands for all four. The radius is
// capped at half the shorter side. For a 10 by 10 box with radius 2, the centre gives qx = qy = -3
// and so 0 - 3 - 2 = -5, five units inside.
float Painter::RoundRect(float x, float y, float rx, float ry, float rw, float rh, float radius) {
    float hw = rw / 2, hh = rh / 2;
    radius = std::clamp(radius, 0.f, std::min(hw, hh));
    float qx = std::abs(x - (rx + hw)) - (hw - radius);
    float qy = std::abs(y - (ry + hh)) - (hh - radius);
    float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

// An estimate that is accurate near the edge, where coverage is decided. On a circle it is exact:
// radius 10 and a point 15 from the centre give 1.5 * 0.5 / 0.15 = 5. A shape without area reports
// a huge distance, so nothing is painted.
float Painter::Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    if (rx <= 0 || ry <= 0) return 1e6f;
    float px = x - cx, py = y - cy;
    float k0 = std::hypot(px / rx, py / ry);
    float k1 = std::hypot(px / (rx * rx), py / (ry * ry));
    // At the centre the formula would be 0 / 0, so the distance to the nearest edge is given
    // directly.
    if (k1 <= 1e-6f) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
}

float Painter::Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
    float len2 = bax * bax + bay * bay;
    // The nearest point is held between the two ends, which makes them round; a segment of zero
    // length becomes a circle.
    float h = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(pax - bax * h, pay - bay * h) - halfWidth;
}

// Points come as flat x, y pairs, in either winding, and the last joins the first. d holds the
// smallest squared distance to an edge, so one square root at the end is enough.
float Painter::Polygon(float x, float y, const std::vector<float>& xy) {
    size_t n = xy.size() / 2;
    if (n < 3) return 1e6f;
    float d = (x - xy[0]) * (x - xy[0]) + (y - xy[1]) * (y - xy[1]);
    float s = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        float vix = xy[2 * i], viy = xy[2 * i + 1], vjx = xy[2 * j], vjy = xy[2 * j + 1];
        float ex = vjx - vix, ey = vjy - viy, wx = x - vix, wy = y - viy;
        float ee = ex * ex + ey * ey;
        float h = ee > 0 ? std::clamp((wx * ex + wy * ey) / ee, 0.f, 1.f) : 0.f;
        float bx = wx - ex * h, by = wy - ey * h;
        d = std::min(d, bx * bx + by * by);
        // Flips the sign for each edge crossed by a ray from the point, so an odd number means
        // inside. Counting only one end of an edge's height range keeps a shared corner from being
        // counted twice.
        bool c1 = y >= viy, c2 = y < vjy, c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

Pixels RoundRectMask(int w, int h, float radius, float thickness, float blur) {
    Pixels px(w, h, Rgba(255, 255, 255, 0));
    Painter p(px);
    // The shape shrinks by the blur on all sides, leaving room for the soft edge to run out within
    // the picture.
    float inset = std::max(blur, 0.f);
    float rw = w - 2 * inset, rh = h - 2 * inset;
    auto outer = [=](float x, float y) { return Painter::RoundRect(x, y, inset, inset, rw, rh, radius); };
    // A positive thickness leaves a ring inward from the edge: with thickness 3, d = -1 gives
    // max(-1, -2) = -1, inside, while d = -5 gives max(-5, 2) = 2, outside.
    if (thickness > 0)
        p.Fill([=](float x, float y) { float d = outer(x, y); return std::max(d, -d - thickness); },
               Rgba(255, 255, 255), std::max(1.f, blur));
    else
        p.Fill(outer, Rgba(255, 255, 255), std::max(1.f, blur));
    return px;
}

Pixels EllipseMask(int w, int h, float thickness) {
    Pixels px(w, h, Rgba(255, 255, 255, 0));
    Painter p(px);
    float rx = w / 2.f, ry = h / 2.f;
    auto sdf = [=](float x, float y) { return Painter::Ellipse(x, y, rx, ry, rx, ry); };
    if (thickness > 0)
        p.Fill([=](float x, float y) { float d = sdf(x, y); return std::max(d, -d - thickness); },
               Rgba(255, 255, 255));
    else
        p.Fill(sdf, Rgba(255, 255, 255));
    return px;
}

// ---------------------------------------------------------------- the platform's own pictures

namespace {

/// Light grey pictures meant to be tinted by the widget colour and drawn 9-sliced.
Pixels Button() {
    Pixels px(96, 96, 0);
    Painter p(px);
    // The dark shape reaches down to y = 94 and the light face over it only to 88, so a 6 pixel
    // lip shows along the bottom.
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 2, 6, 92, 88, 24); }, Hex(0x8a8a8a));
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 2, 2, 92, 86, 24); },
           [](float, float y) { return Mix(Hex(0xffffff), Hex(0xd6d6d6), (y - 2) / 86); });
    // Taking the absolute distance turns the fill into an outline, here the 2 pixels just inside
    // the face's edge.
    p.Fill([](float x, float y) { return std::abs(Painter::RoundRect(x, y, 2, 2, 92, 86, 24) + 1) - 1; }, Rgba(255, 255, 255, 140));
    // The corner curves end 26 pixels in (2 + 24), so a slice of 30 keeps them whole when the
    // middle is stretched.
    px.slice = 30;
    return px;
}

Pixels Panel() {
    Pixels px(96, 96, 0);
    Painter p(px);
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 1, 1, 94, 94, 22); }, Hex(0x9c9c9c));
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 4, 4, 88, 88, 19); },
           [](float, float y) { return Mix(Hex(0xffffff), Hex(0xececec), y / 96); });
    p.Fill([](float x, float y) { return std::abs(Painter::RoundRect(x, y, 10, 10, 76, 76, 13)) - 0.8f; }, Rgba(0, 0, 0, 30));
    px.slice = 30;
    return px;
}

Pixels Placeholder(const std::string& name) {
    uint32_t h = HashName(name);
    Pixels px(64, 64, 0);
    Painter p(px);
    // The hue comes from the name, so a missing picture keeps the same colour from run to run and
    // can be told from others.
    uint32_t c = Hsv((h % 360) / 360.f, 0.45f, 0.85f);
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 2, 2, 60, 60, 12); }, Shade(c, 0.5f));
    p.Fill([](float x, float y) { return Painter::RoundRect(x, y, 4, 4, 56, 56, 10); },
           [c](float x, float y) { return ((int(x + y) / 8) % 2) ? Shade(c, 1.08f) : c; });
    p.Fill([](float x, float y) { return Painter::Circle(x, y, 32, 32, 12); }, Rgba(255, 255, 255, 150));
    return px;
}

/// Only plain names may become file names: no folders, no way out of the art folder.
bool SafeFileName(const std::string& name) {
    // A refused name is no error for Get: it skips the file and goes on to Generate.
    if (name.empty() || name.size() > 128 || name.find("..") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
}

struct ArtCache {
    // References into a std::map survive later insertions, so what Get hands out stays valid until
    // ClearCache.
    std::map<std::string, Pixels> pictures;
    std::string folder;        // set by SetArtFolder ("" = follow the engine)
    std::string cachedFolder;  // the folder the cached pictures came from
    uint64_t generation = 1;
};
ArtCache& Cache() {
    static ArtCache c;
    return c;
}

std::vector<Art::Generator>& Generators() {
    // Created on first use, so generators can be added during static initialisation whatever the
    // order of the files.
    static std::vector<Art::Generator> generators;
    return generators;
}

}  // namespace

void Art::AddGenerator(Generator generator) {
    if (generator) Generators().push_back(std::move(generator));
}

Pixels Art::Generate(const std::string& name) {
    for (const auto& generator : Generators()) {
        // An empty picture means the generator does not know the name. The first one that answers
        // wins, so a generator can also replace "button" or "panel".
        Pixels px = generator(name);
        if (!px.empty()) return px;
    }
    if (name == "button") return Button();
    if (name == "panel") return Panel();
    return Placeholder(name);
}

void Art::SetArtFolder(const std::string& folder) {
    Cache().folder = folder;
}

std::string Art::ArtFolder() {
    const auto& c = Cache();
    if (!c.folder.empty()) return c.folder;
    std::string data = (Engine::Exists() && !Engine::Get().dataDir.empty()) ? Engine::Get().dataDir : RPG_DEFAULT_DATA_DIR;
    return data + "/art";
}

void Art::ClearCache() {
    Cache().pictures.clear();
    // Clearing ends the references Get gave out; the raised number lets their holders notice and
    // ask again.
    ++Cache().generation;
}

uint64_t Art::Generation() { return Cache().generation; }

const Pixels& Art::Get(const std::string& name) {
    auto& c = Cache();
    std::string folder = ArtFolder();
    if (folder != c.cachedFolder) {
        ClearCache();
        c.cachedFolder = folder;
    }
    if (auto it = c.pictures.find(name); it != c.pictures.end()) return it->second;
    Pixels px;
    if (SafeFileName(name)) {
        std::string path = folder + "/" + name + ".png";
        std::error_code ec;
        // With an error code, a missing or unreadable path gives false here instead of throwing.
        if (std::filesystem::is_regular_file(path, ec)) px = LoadPng(path);
    }
    // Also covers a PNG that failed to load. The result is cached either way, so a file added
    // later is only seen after ClearCache.
    if (px.empty()) px = Generate(name);
    return c.pictures.emplace(name, std::move(px)).first->second;
}

Pixels Art::LoadPng(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Log::Write("Art: cannot read " + path + ": " + IMG_GetError());
        return {};
    }
    // This format keeps red in the highest byte of each 32-bit value, the layout Unpack expects,
    // so rows can be copied without reordering.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        Log::Write("Art: cannot convert " + path + ": " + SDL_GetError());
        return {};
    }
    Pixels px(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are found by pitch, in bytes, because SDL may pad them beyond the picture's width.
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch);
        std::copy(row, row + rgba->w, px.rgba.begin() + static_cast<ptrdiff_t>(y) * px.w);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return px;
}

bool Art::SavePng(const Pixels& pixels, const std::string& path) {
    if (pixels.empty()) return false;
    // SDL needs writable memory and the surface only borrows it, so this copy must live until the
    // surface is freed.
    std::vector<uint32_t> copy = pixels.rgba;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), pixels.w, pixels.h, 32, pixels.w * 4,
                                                        SDL_PIXELFORMAT_RGBA8888);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Log::Write("Art: cannot write " + path + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace platform

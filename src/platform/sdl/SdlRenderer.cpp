#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/TileLayer.h"
#include "platform/ui/Widget.h"

namespace platform::sdl {

using ui::Color;
using ui::Widget;
using ui::WidgetType;

Letterbox Letterbox::Fit(int outputW, int outputH) {
    Letterbox lb;
    lb.outputW = std::max(1, outputW);
    lb.outputH = std::max(1, outputH);
    lb.scale = std::min(lb.outputW / ui::Canvas::kWidth, lb.outputH / ui::Canvas::kHeight);
    lb.offsetX = (lb.outputW - ui::Canvas::kWidth * lb.scale) / 2;
    lb.offsetY = (lb.outputH - ui::Canvas::kHeight * lb.scale) / 2;
    return lb;
}

namespace {

constexpr Color kLetterboxColor{12, 14, 18, 255};
constexpr Color kWorldColor{27, 34, 48, 255};
constexpr Color kDarkText{42, 34, 48, 255};
constexpr Color kAccent{74, 144, 226, 255};
/// Frames a cached texture may stay unused before it is dropped.
constexpr uint64_t kEvictAfterFrames = 180;
/// Frames a spare chunk picture (one no camera shows or makes ahead) may stay unused.
constexpr uint64_t kChunkEvictAfterFrames = 900;
constexpr size_t kMaxTextTextures = 600;
/// The pixel layout of every texture and of the offscreen frame: the software renderer copies
/// between equal layouts with its fast blitters, and converts every pixel of every copy otherwise.
constexpr uint32_t kTextureFormat = SDL_PIXELFORMAT_ARGB8888;
/// Memory the baked pictures (below) may hold at most.
constexpr size_t kMaxBakedBytes = 96u << 20;
/// A baked picture is made only up to this size; anything larger is drawn piece by piece.
constexpr int kMaxBakedSide = 2048;

struct FRect {
    float x = 0, y = 0, w = 0, h = 0;
};

FRect Inset(FRect r, float d) { return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }

/// A size already rounded to quarter pixels, in quarters, for the names of cached shapes
/// (formatting a float costs more than drawing the shape from the cache).
std::string Quarters(float v) { return std::to_string(std::lround(v * 4)); }

float Luminance(Color c) { return (0.299f * c.r + 0.587f * c.g + 0.114f * c.b) / 255.f; }

Color Scaled(Color c, float k) {
    auto ch = [k](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * k, 0.f, 255.f)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

Color MixColor(Color a, Color b, float t) {
    auto ch = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

Color WithAlpha(Color c, float alpha) {
    c.a = static_cast<uint8_t>(std::clamp(alpha, 0.f, 1.f) * 255.f + 0.5f);
    return c;
}

float Alpha(Color c) { return c.a / 255.f; }

/// Layout -> pixels for a widget: pixel = layout * k + t (scales of animated parents included).
struct Xform {
    float k = 1;
    Vec2 t;
    FRect Map(const ui::Rect& r) const { return {r.x * k + t.x, r.y * k + t.y, r.w * k, r.h * k}; }
    /// This transform with an extra scale by s about the layout point c.
    Xform ScaledAbout(Vec2 c, float s) const { return {k * s, {t.x + c.x * k * (1 - s), t.y + c.y * k * (1 - s)}}; }
};

// ------------------------------------------------------------ the frame's own loops

/// One pixel blended as SDL's software renderer blends a texture: every channel
/// (src * a >> 8) + (dst * (255 - a) >> 8), the alpha channel counting 255 for the source;
/// opaque pixels replace, clear ones leave the frame as it is.
inline uint32_t BlendPixel(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    const uint32_t na = 255 - a;
    const uint32_t rb = (((s & 0xFF00FFu) * a >> 8) & 0xFF00FFu) + (((d & 0xFF00FFu) * na >> 8) & 0xFF00FFu);
    const uint32_t ga = (((((s >> 8) & 0xFFu) | 0xFF0000u) * a >> 8) & 0xFF00FFu) + ((((d >> 8) & 0xFF00FFu) * na >> 8) & 0xFF00FFu);
    return rb | (ga << 8);
}

/// Blends a row of n texture pixels over the frame, four at a time where the machine can.
void BlendRow(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i sa = _mm_and_si128(sv, amask);
        const __m128i opaque = _mm_cmpeq_epi32(sa, amask), clear = _mm_cmpeq_epi32(sa, zero);
        if (_mm_movemask_epi8(opaque) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        auto two = [&](__m128i s16, __m128i d16) {
            const __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            const __m128i from = _mm_srli_epi16(_mm_mullo_epi16(_mm_or_si128(s16, alphaLanes), a16), 8);
            const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16)), 8);
            return _mm_add_epi16(from, kept);
        };
        __m128i out = _mm_packus_epi16(two(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                                       two(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero)));
        out = _mm_or_si128(_mm_and_si128(opaque, sv), _mm_andnot_si128(opaque, out));
        out = _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i < n; ++i) d[i] = BlendPixel(s[i], d[i]);
}

/// A see-through colour over a row of the frame as SDL's software renderer fills: every
/// channel c * a / 255 + dst * (255 - a) / 255, the alpha channel a + dst * (255 - a) / 255.
void FillBlendRow(uint32_t* d, int n, Color c) {
    const uint32_t a = c.a, na = 255 - a;
    auto mul = [](uint32_t x, uint32_t y) { return x * y / 255; };
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), inv = _mm_set1_epi16(static_cast<short>(na));
    const __m128i by255 = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i add = _mm_set_epi16(static_cast<short>(a), static_cast<short>(mul(c.r, a)), static_cast<short>(mul(c.g, a)),
                                      static_cast<short>(mul(c.b, a)), static_cast<short>(a), static_cast<short>(mul(c.r, a)),
                                      static_cast<short>(mul(c.g, a)), static_cast<short>(mul(c.b, a)));
    auto two = [&](__m128i d16) {
        // x / 255 for x below 65536, exactly: (x * 0x8081) >> 23.
        return _mm_add_epi16(add, _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(d16, inv), by255), 7));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_packus_epi16(two(_mm_unpacklo_epi8(dv, zero)), two(_mm_unpackhi_epi8(dv, zero))));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t v = d[i];
        d[i] = (a + mul(v >> 24, na)) << 24 | (mul(c.r, a) + mul((v >> 16) & 0xFF, na)) << 16 |
               (mul(c.g, a) + mul((v >> 8) & 0xFF, na)) << 8 | (mul(c.b, a) + mul(v & 0xFF, na));
    }
}

/// Whether the loops above give exactly what this SDL's software renderer gives, and whether
/// a streaming texture of it shows its own pixels when locked: checked once, on a small
/// picture holding opaque, clear and see-through pixels over a varied frame. Without both,
/// every copy goes through SDL.
bool DirectDrawingMatchesSdl() {
    static const bool matches = [] {
        constexpr int kW = 18, kH = 16, kCount = kW * kH;  // rows of four pixels and a rest
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* sw = frame ? SDL_CreateSoftwareRenderer(frame) : nullptr;
        SDL_Texture* t = sw ? SDL_CreateTexture(sw, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH) : nullptr;
        bool ok = t != nullptr;
        std::vector<uint32_t> src(kCount), under(kCount), mine(kCount);
        for (int i = 0; i < kCount; ++i) {
            const uint32_t alpha = i % 5 == 0 ? 255u : i % 7 == 0 ? 0u : static_cast<uint32_t>(i * 37 % 256);
            src[static_cast<size_t>(i)] = alpha << 24 | static_cast<uint32_t>(i * 97 % 256) << 16 | static_cast<uint32_t>(i * 53 % 256) << 8 | static_cast<uint32_t>(i * 5 % 256);
            under[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 11 % 256) << 24 | static_cast<uint32_t>(i * 29 % 256) << 16 |
                                            static_cast<uint32_t>(i * 71 % 256) << 8 | static_cast<uint32_t>(i * 13 % 256);
        }
        auto frameRow = [&](int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame->pixels) + y * frame->pitch); };
        auto setFrame = [&] {
            for (int y = 0; y < kH; ++y) std::memcpy(frameRow(y), &under[static_cast<size_t>(y) * kW], kW * 4);
        };
        auto same = [&] {
            for (int y = 0; y < kH; ++y)
                if (std::memcmp(frameRow(y), &mine[static_cast<size_t>(y) * kW], kW * 4) != 0) return false;
            return true;
        };
        if (ok) {
            SDL_UpdateTexture(t, nullptr, src.data(), kW * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            setFrame();
            SDL_RenderCopy(sw, t, nullptr, nullptr);
            SDL_RenderFlush(sw);
            mine = under;
            for (int y = 0; y < kH; ++y) BlendRow(&mine[static_cast<size_t>(y) * kW], &src[static_cast<size_t>(y) * kW], kW);
            ok = same();
            void* pixels = nullptr;
            int pitch = 0;
            ok = ok && SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0;
            if (ok) {
                for (int y = 0; y < kH && ok; ++y)
                    ok = std::memcmp(static_cast<uint8_t*>(pixels) + y * pitch, &src[static_cast<size_t>(y) * kW], kW * 4) == 0;
                SDL_UnlockTexture(t);
            }
            const Color see{200, 90, 40, 150};
            setFrame();
            SDL_SetRenderDrawBlendMode(sw, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(sw, see.r, see.g, see.b, see.a);
            SDL_RenderFillRect(sw, nullptr);
            SDL_RenderFlush(sw);
            mine = under;
            for (int y = 0; y < kH; ++y) FillBlendRow(&mine[static_cast<size_t>(y) * kW], kW, see);
            ok = ok && same();
        }
        if (t) SDL_DestroyTexture(t);
        if (sw) SDL_DestroyRenderer(sw);
        if (frame) SDL_FreeSurface(frame);
        return ok;
    }();
    return matches;
}

struct Tex {
    Tex() = default;
    Tex(SDL_Texture* t, int width, int height, int sliced, uint64_t usedIn, uint64_t number = 0)
        : texture(t), w(width), h(height), slice(sliced), used(usedIn), serial(number) {}
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    int slice = 0;
    uint64_t used = 0;
    uint64_t serial = 0;  ///< names this texture in the keys of pictures baked from it
    /// What each block of kBlock x kBlock pixels holds (empty when not known), so that clear
    /// blocks are not copied at all and covered ones are copied without blending.
    std::vector<uint8_t> blocks;
    int blocksX = 0, blocksY = 0;
    /// A rectangle of it that is wholly opaque (a shape's middle), copied without blending;
    /// empty when there is none worth it.
    SDL_Rect solid{0, 0, 0, 0};
    /// Its pixels, where the frame's own loops read them (null: copied through SDL only).
    const uint32_t* px = nullptr;
    int pitch = 0;  ///< pixels from one row to the next
};
enum Coverage : uint8_t { kClear = 0, kCovered = 1, kPartly = 2 };
constexpr int kBlock = 16;

/// The coverage of a block of ARGB pixels.
Coverage CoverageOf(const uint32_t* px, int pitch, int w, int h) {
    bool any = false, all = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = px[static_cast<size_t>(y) * pitch + x] >> 24;
            any = any || a != 0;
            all = all && a == 255;
        }
    return all ? kCovered : any ? kPartly : kClear;
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

/// A fingerprint of everything a widget and the widgets on it draw from (after layout), so a
/// kept picture of them is used only while it is what they would draw.
struct LookHash {
    uint64_t h = 1469598103934665603ull;
    void Word(uint64_t v) { h = (h ^ v) * 1099511628211ull; }
    void F(float v) {
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        Word(u);
    }
    void C(Color c) { Word(uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(c.a) << 24); }
    void S(const std::string& s) {
        Word(s.size());
        for (unsigned char ch : s) Word(ch);
    }
    void Add(const Widget& w) {
        Word(w.shown);
        if (!w.shown) return;
        Word(static_cast<uint64_t>(w.type));
        F(w.rect.x), F(w.rect.y), F(w.rect.w), F(w.rect.h);
        C(w.color), S(w.picture), F(w.fill), F(w.cornerRadius), C(w.outline), F(w.opacity), F(w.scale);
        S(w.text), F(w.fontSize), Word(w.bold), Word(static_cast<uint64_t>(w.align + 2));
        Word(w.interactable), Word(w.pressed), F(w.value), F(w.minValue), F(w.maxValue);
        S(w.placeholder), Word(w.focused), F(w.scroll), F(w.stick.x), F(w.stick.y);
        Word(w.children.size());
        for (const auto& c : w.children) Add(*c);
    }
};

/// One world item to draw, in sort order.
struct WorldItem {
    int order = 0;
    float z = 0;
    ObjectId id = 0;
    size_t index = 0;
    Component* component = nullptr;
};

float WorldZ(const Object& o) {
    float z = 0;
    for (const Object* p = &o; p; p = p->parent()) z += p->local().z;
    return z;
}

float WorldRotation(const Object& o) {
    float r = 0;
    for (const Object* p = &o; p; p = p->parent()) r += p->local().rotation;
    return r;
}

/// Where an object is drawn: between its last two physics steps when the physics moves it.
Vec2 DrawnAt(const Object& o) { return Engine::Exists() ? Engine::Get().DrawPosition(o) : o.position(); }

bool ParseHexColor(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    out = Color::FromHex(s);
    return true;
}

}  // namespace

// ====================================================================== Impl

struct SdlRenderer::Impl {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // owned: the offscreen target
    SDL_Renderer* r = nullptr;
    bool isSoftware = false;
    bool hasVsync = false;
    Letterbox lb;
    uint64_t frame = 0;
    uint64_t artGeneration = 0;
    /// Into an offscreen surface of its own, the software renderer's copies and see-through
    /// fills are done by the loops above, straight into the surface (SDL's own blit a pixel at
    /// a time cost most of a frame); `fpx` is the surface while a frame is drawn into it.
    bool direct = false;
    uint32_t* fpx = nullptr;
    int fpitch = 0, fw = 0, fh = 0;

    std::unordered_map<std::string, Tex> pictures, masks, texts;
    /// Pictures baked at their size on screen and in their colour: a tinted, stretched or
    /// nine-sliced copy costs the software renderers many times a plain one, so each is made
    /// once and then copied as it is, frame after frame.
    std::unordered_map<std::string, Tex> baked;
    /// An output rectangle that something opaque drawn later covers: what lies wholly under it
    /// is not drawn (the world under a window, a shadow under its panel). Empty: nothing.
    SDL_Rect covered{0, 0, 0, 0};
    /// The opaque window that covers the world and the interface drawn before it, if any.
    const Widget* coverer = nullptr;
    size_t bakedBytes = 0;
    uint64_t serials = 0;
    bool baking = false;
    /// Chunk pictures of tile layers drawn from tile sheets, kept at their size on screen: a
    /// stretched copy every frame costs the software renderers most of a map frame, a plain
    /// copy next to nothing. When a chunk's stamp changes (the stamp is unique, so a new layer
    /// at an old address is no confusion) only the part of its picture that changed is made
    /// again, so the fog clearing cell by cell costs a few cells a step, not a chunk.
    ///
    /// A whole chunk keeps only its texture, and of a sparse layer (tree tops, roofs, fog half
    /// cleared) only the part that holds anything: the rectangle of its blocks that are not
    /// clear, `at` inside the chunk's size on screen.
    struct ChunkTex {
        Tex tex;
        SDL_Point at{0, 0};
        uint64_t stamp = 0;
        /// The chunk's picture as the layer composes it (pixelsPerCell a cell), kept only
        /// while it is made by parts; its size stays.
        Pixels picture;
        int pictureW = 0, pictureH = 0;
        /// A chunk made ahead of the camera is made a band of cell rows a frame: the rows
        /// made so far, or -1 once it is whole.
        int rowsMade = -1;
        /// Whether the texture is only a part of the chunk's w x h pixels on screen.
        bool Cropped(int w, int h) const { return at.x != 0 || at.y != 0 || tex.w != w || tex.h != h; }
    };
    /// Where the cells that changed in a whole chunk are composed again, to make its texture
    /// again there (one for every chunk: the chunks keep no picture of their own).
    Pixels scratch;
    /// By layer, chunk and size on screen: each camera keeps its own (a minimap beside the world).
    std::map<std::tuple<const TileLayer*, int, int, int, int>, ChunkTex> chunkTextures;
    /// The inside of an opaque panel as it was drawn with everything on it, kept while it
    /// looks the same: a window full of cards is then one copy, not hundreds of blended pieces.
    struct KeptLook {
        uint64_t seen = 0;  ///< the look of the last frame
        uint64_t look = 0;  ///< the look the pixels show
        bool kept = false;
        SDL_Rect at{0, 0, 0, 0};
        Tex tex;
        uint64_t used = 0;
    };
    std::unordered_map<uint64_t, KeptLook> keptLooks;  ///< by widget id
    std::map<std::pair<bool, int>, TTF_Font*> fonts;
    bool fontMissingLogged = false;
    std::vector<SDL_Rect> clips;
    std::unique_ptr<SdlRenderer> shot;  // 540x960 offscreen for screenshots of a window

    ~Impl() {
        for (auto* cache : {&pictures, &masks, &texts, &baked})
            for (auto& [k, t] : *cache) SDL_DestroyTexture(t.texture);
        for (auto& [k, c] : chunkTextures)
            if (c.tex.texture) SDL_DestroyTexture(c.tex.texture);
        for (auto& [k, l] : keptLooks)
            if (l.tex.texture) SDL_DestroyTexture(l.tex.texture);
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        if (r) SDL_DestroyRenderer(r);
        if (surface) SDL_FreeSurface(surface);
    }

    // ------------------------------------------------------------ textures

    /// Textures whose pixels the frame's own loops read are streaming ones: the software
    /// renderer keeps those as plain pixels and shows them when locked.
    SDL_TextureAccess Access() const { return direct ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC; }

    /// Notes where a texture's pixels are, for the frame's own loops.
    void Expose(Tex& t) const {
        t.px = nullptr;
        t.pitch = 0;
        void* pixels = nullptr;
        int pitch = 0;
        if (!direct || !t.texture || SDL_LockTexture(t.texture, nullptr, &pixels, &pitch) != 0) return;
        t.px = static_cast<const uint32_t*>(pixels);
        t.pitch = pitch / 4;
        SDL_UnlockTexture(t.texture);
    }

    SDL_Texture* MakeTexture(const Pixels& px, bool linear) {
        if (px.empty()) return nullptr;
        SDL_Texture* t = SDL_CreateTexture(r, kTextureFormat, Access(), px.w, px.h);
        if (!t) {
            Log::Write(std::string("Renderer: cannot make a texture: ") + SDL_GetError());
            return nullptr;
        }
        std::vector<uint32_t> argb(px.rgba.size());
        for (size_t i = 0; i < argb.size(); ++i) argb[i] = (px.rgba[i] >> 8) | (px.rgba[i] << 24);
        SDL_UpdateTexture(t, nullptr, argb.data(), px.w * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        return t;
    }

    const Tex* Picture(const std::string& name) {
        if (Art::Generation() != artGeneration) {
            for (auto& [k, t] : pictures) SDL_DestroyTexture(t.texture);
            pictures.clear();
            artGeneration = Art::Generation();
        }
        auto it = pictures.find(name);
        if (it == pictures.end()) {
            const Pixels& px = Art::Get(name);
            Tex t{MakeTexture(px, true), px.w, px.h, px.slice, 0, ++serials};
            Expose(t);
            // Art::Get may have just dropped its cache (the art folder changed).
            if (Art::Generation() != artGeneration) artGeneration = Art::Generation();
            it = pictures.emplace(name, t).first;
        }
        it->second.used = frame;
        return it->second.texture ? &it->second : nullptr;
    }

    const Tex* Mask(const std::string& key, const std::function<Pixels()>& make) {
        auto it = masks.find(key);
        if (it == masks.end()) {
            Pixels px = make();
            it = masks.emplace(key, Tex{MakeTexture(px, false), px.w, px.h, 0, 0, ++serials}).first;
            Expose(it->second);
        }
        it->second.used = frame;
        return it->second.texture ? &it->second : nullptr;
    }

    static size_t Bytes(const Tex& t) { return static_cast<size_t>(t.w) * t.h * 4; }

    void Evict() {
        for (auto* cache : {&pictures, &masks, &texts, &baked})
            for (auto it = cache->begin(); it != cache->end();) {
                if (frame - it->second.used > kEvictAfterFrames) {
                    if (cache == &baked) bakedBytes -= Bytes(it->second);
                    SDL_DestroyTexture(it->second.texture);
                    it = cache->erase(it);
                } else {
                    ++it;
                }
            }
        EvictChunks();
        for (auto it = keptLooks.begin(); it != keptLooks.end();) {
            if (frame - it->second.used > kEvictAfterFrames) {
                if (it->second.tex.texture) SDL_DestroyTexture(it->second.tex.texture);
                it = keptLooks.erase(it);
            } else {
                ++it;
            }
        }
    }

    /// Keeps the chunk pictures used this frame (those the cameras show, under a window too, and
    /// those within half a view round the main camera's), and of the others the kSpareChunks
    /// used last, for a while: walking on, the ground left behind is let go rather than kept
    /// for a walk back that may never come.
    void EvictChunks() {
        std::vector<decltype(chunkTextures)::iterator> spare;
        for (auto it = chunkTextures.begin(); it != chunkTextures.end();) {
            if (it->second.tex.used == frame) {
                ++it;
            } else if (!it->second.tex.texture) {
                it = chunkTextures.erase(it);  // a blank chunk: nothing to keep
            } else {
                spare.push_back(it++);
            }
        }
        std::sort(spare.begin(), spare.end(), [](const auto& a, const auto& b) { return a->second.tex.used > b->second.tex.used; });
        for (size_t i = 0; i < spare.size(); ++i)
            if (i >= SdlRenderer::kSpareChunks || frame - spare[i]->second.tex.used > kChunkEvictAfterFrames) {
                SDL_DestroyTexture(spare[i]->second.tex.texture);
                chunkTextures.erase(spare[i]);
            }
    }

    // ------------------------------------------------------------ clipping

    void PushClip(FRect fr) {
        SDL_Rect rc{static_cast<int>(std::floor(fr.x)), static_cast<int>(std::floor(fr.y)), 0, 0};
        rc.w = std::max(0, static_cast<int>(std::ceil(fr.x + fr.w)) - rc.x);
        rc.h = std::max(0, static_cast<int>(std::ceil(fr.y + fr.h)) - rc.y);
        if (!clips.empty()) {
            SDL_Rect out;
            if (!SDL_IntersectRect(&clips.back(), &rc, &out)) out = {0, 0, 0, 0};
            rc = out;
        }
        clips.push_back(rc);
        ApplyClip();
    }
    void PopClip() {
        if (!clips.empty()) clips.pop_back();
        ApplyClip();
    }
    void ApplyClip() {
        if (clips.empty()) {
            SDL_RenderSetClipRect(r, nullptr);
        } else if (clips.back().w <= 0 || clips.back().h <= 0) {
            // SDL treats an empty clip rectangle as "no clipping": park it off-screen instead.
            SDL_Rect none{-10, -10, 1, 1};
            SDL_RenderSetClipRect(r, &none);
        } else {
            SDL_RenderSetClipRect(r, &clips.back());
        }
    }
    bool ClipEmpty() const { return !clips.empty() && (clips.back().w <= 0 || clips.back().h <= 0); }

    // ------------------------------------------------------------ primitives

    /// The part of the frame that draws reach now: the clip, within the frame.
    SDL_Rect FrameClip() const {
        SDL_Rect all{0, 0, fw, fh}, out{0, 0, 0, 0};
        if (clips.empty()) return all;
        if (ClipEmpty() || !SDL_IntersectRect(&clips.back(), &all, &out)) return {0, 0, 0, 0};
        return out;
    }

    /// Copies a texture's pixels src (unscaled, untinted) to dst in the frame with the loops
    /// above; false when that cannot be done here (then SDL copies).
    bool DirectCopy(const Tex& t, const SDL_Rect* src, const SDL_Rect& dst, bool blend) {
        if (!fpx || baking || !t.px) return false;
        const SDL_Rect s = src ? *src : SDL_Rect{0, 0, t.w, t.h};
        if (s.w != dst.w || s.h != dst.h || s.x < 0 || s.y < 0 || s.x + s.w > t.w || s.y + s.h > t.h) return false;
        const SDL_Rect clip = FrameClip();
        SDL_Rect d;
        if (!SDL_IntersectRect(&clip, &dst, &d)) return true;
        SDL_RenderFlush(r);  // what SDL still holds is drawn first
        const int sx = s.x + d.x - dst.x, sy = s.y + d.y - dst.y;
        for (int y = 0; y < d.h; ++y) {
            uint32_t* to = fpx + static_cast<ptrdiff_t>(d.y + y) * fpitch + d.x;
            const uint32_t* from = t.px + static_cast<ptrdiff_t>(sy + y) * t.pitch + sx;
            if (blend)
                BlendRow(to, from, d.w);
            else
                std::memcpy(to, from, static_cast<size_t>(d.w) * 4);
        }
        return true;
    }

    void FillRect(FRect fr, Color c) {
        if (c.a == 0 || fr.w <= 0 || fr.h <= 0) return;
        // An opaque colour needs no blending: the software renderers then fill at memory speed.
        SDL_SetRenderDrawBlendMode(r, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        // Snap both edges so neighbouring rectangles meet without gaps or overlaps.
        SDL_Rect rc{static_cast<int>(std::lround(fr.x)), static_cast<int>(std::lround(fr.y)), 0, 0};
        rc.w = static_cast<int>(std::lround(fr.x + fr.w)) - rc.x;
        rc.h = static_cast<int>(std::lround(fr.y + fr.h)) - rc.y;
        if (rc.w <= 0 || rc.h <= 0) return;
        SDL_Rect under;
        if (!baking && covered.w > 0 && SDL_IntersectRect(&rc, &covered, &under)) {
            // What something opaque drawn later covers is not filled: the parts around it are.
            FillPixels({rc.x, rc.y, rc.w, under.y - rc.y}, c);
            FillPixels({rc.x, under.y + under.h, rc.w, rc.y + rc.h - under.y - under.h}, c);
            FillPixels({rc.x, under.y, under.x - rc.x, under.h}, c);
            FillPixels({under.x + under.w, under.y, rc.x + rc.w - under.x - under.w, under.h}, c);
            return;
        }
        FillPixels(rc, c);
    }

    /// Fills output pixels (the blend mode and colour are set).
    void FillPixels(const SDL_Rect& rc, Color c) {
        if (rc.w <= 0 || rc.h <= 0) return;
        if (c.a < 255 && fpx && !baking) {
            const SDL_Rect clip = FrameClip();
            SDL_Rect d;
            if (!SDL_IntersectRect(&clip, &rc, &d)) return;
            SDL_RenderFlush(r);
            for (int y = 0; y < d.h; ++y) FillBlendRow(fpx + static_cast<ptrdiff_t>(d.y + y) * fpitch + d.x, d.w, c);
            return;
        }
        SDL_RenderFillRect(r, &rc);
    }

    void RectOutline(FRect fr, float t, Color c) {
        t = std::min({t, fr.w / 2, fr.h / 2});
        FillRect({fr.x, fr.y, fr.w, t}, c);
        FillRect({fr.x, fr.y + fr.h - t, fr.w, t}, c);
        FillRect({fr.x, fr.y + t, t, fr.h - 2 * t}, c);
        FillRect({fr.x + fr.w - t, fr.y + t, t, fr.h - 2 * t}, c);
    }

    /// A plain copy: the texture's own colours, or tinted by c.
    void Copy(const Tex& t, const SDL_Rect* src, const SDL_Rect& dst, Color c) {
        SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t.texture, c.a);
        if (baking) {
            // Into a baked picture the pieces are written as they are, to be blended once later.
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(r, t.texture, src, &dst);
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            return;
        }
        if (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255 && DirectCopy(t, src, dst, true)) return;
        SDL_RenderCopy(r, t.texture, src, &dst);
    }

    /// Whether an output rectangle is wholly under `covered`.
    bool Covered(const SDL_Rect& d) const {
        return covered.w > 0 && d.x >= covered.x && d.y >= covered.y && d.x + d.w <= covered.x + covered.w &&
               d.y + d.h <= covered.y + covered.h;
    }

    /// Whether any of an output rectangle can show: inside the clip and not wholly under
    /// something opaque drawn over it later. Draws that cannot show are skipped.
    bool Shows(const SDL_Rect& d) const {
        if (d.w <= 0 || d.h <= 0 || ClipEmpty() || Covered(d)) return false;
        if (clips.empty()) return true;
        return SDL_HasIntersection(&clips.back(), &d) == SDL_TRUE;
    }

    /// The part of a rounded rectangle (output pixels) that its fill covers for sure.
    static SDL_Rect Inside(FRect fr, float radius) {
        const float in = 0.3f * radius + 1;
        const SDL_Rect d = Snap(Inset(fr, in));
        return d.w > 0 && d.h > 0 ? d : SDL_Rect{0, 0, 0, 0};
    }

    /// Draws through a picture baked once at the output size d (drawn by `paint`, with the
    /// picture's top-left corner at the given offset) and then copied plainly. `key` names
    /// what paint draws, apart from the size and colour.
    template <class Paint>
    void Baked(std::string key, const SDL_Rect& d, Color c, Paint paint) {
        if (baking) return paint(0, 0);
        if (!Shows(d)) return;
        if (d.w > kMaxBakedSide || d.h > kMaxBakedSide) return paint(0, 0);
        key += '|';
        key += std::to_string(d.w) + 'x' + std::to_string(d.h) + '|' +
               std::to_string(uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a);
        auto it = baked.find(key);
        if (it == baked.end()) {
            Tex t = Bake(d, c, paint);
            if (!t.texture) {
                paint(0, 0);
                return;
            }
            bakedBytes += Bytes(t);
            it = baked.emplace(std::move(key), t).first;
            while (bakedBytes > kMaxBakedBytes && baked.size() > 1) DropStalestBaked(it->first);
        }
        it->second.used = frame;
        if (it->second.solid.w > 0) return DrawSolid(it->second, d);
        if (!it->second.blocks.empty()) return DrawBlocks(it->second, d, 255);
        if (DirectCopy(it->second, nullptr, d, true)) return;
        SDL_SetTextureColorMod(it->second.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(it->second.texture, 255);
        SDL_RenderCopy(r, it->second.texture, nullptr, &d);
    }

    template <class Paint>
    Tex Bake(const SDL_Rect& d, Color c, Paint paint) {
        SDL_Texture* t = SDL_CreateTexture(r, kTextureFormat, SDL_TEXTUREACCESS_TARGET, d.w, d.h);
        if (!t) return {};
        SDL_Texture* before = SDL_GetRenderTarget(r);
        if (SDL_SetRenderTarget(r, t) != 0) {
            SDL_DestroyTexture(t);
            return {};
        }
        SDL_RenderSetClipRect(r, nullptr);
        // Clear pixels carry the colour, so the edges blend towards it and not towards black.
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 0);
        SDL_RenderClear(r);
        baking = true;
        paint(-d.x, -d.y);
        baking = false;
        Tex out{t, d.w, d.h, 0, frame, ++serials};
        std::vector<uint32_t> px;
        const bool large = d.w >= 2 * kBlock && d.h >= 2 * kBlock;
        if (isSoftware && (large || direct)) {
            // Reading the picture back is cheap in the software renderers.
            px.resize(static_cast<size_t>(d.w) * d.h);
            if (SDL_RenderReadPixels(r, nullptr, kTextureFormat, px.data(), d.w * 4) != 0) px.clear();
        }
        if (!px.empty() && large) {
            // A large picture is copied by blocks (its covered middle without blending).
            out.blocksX = (d.w + kBlock - 1) / kBlock;
            out.blocksY = (d.h + kBlock - 1) / kBlock;
            out.blocks.resize(static_cast<size_t>(out.blocksX) * out.blocksY);
            for (int by = 0; by < out.blocksY; ++by)
                for (int bx = 0; bx < out.blocksX; ++bx)
                    out.blocks[static_cast<size_t>(by) * out.blocksX + bx] =
                        CoverageOf(&px[static_cast<size_t>(by) * kBlock * d.w + bx * kBlock], d.w,
                                   std::min(kBlock, d.w - bx * kBlock), std::min(kBlock, d.h - by * kBlock));
            out.solid = SolidMiddle(px, d.w, d.h);
        }
        SDL_SetRenderTarget(r, before);
        ApplyClip();
        if (!px.empty() && direct) {
            // The frame's own loops copy it: the same pixels in a texture they can read.
            if (SDL_Texture* copy = SDL_CreateTexture(r, kTextureFormat, Access(), d.w, d.h)) {
                SDL_UpdateTexture(copy, nullptr, px.data(), d.w * 4);
                SDL_DestroyTexture(t);
                out.texture = t = copy;
                Expose(out);
            }
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);  // always copied at its own size
        return out;
    }

    void DropStalestBaked(const std::string& keep) {
        auto oldest = baked.end();
        for (auto it = baked.begin(); it != baked.end(); ++it)
            if (it->first != keep && (oldest == baked.end() || it->second.used < oldest->second.used)) oldest = it;
        if (oldest == baked.end()) return;
        bakedBytes -= Bytes(oldest->second);
        SDL_DestroyTexture(oldest->second.texture);
        baked.erase(oldest);
    }

    static SDL_Rect Moved(SDL_Rect rc, int dx, int dy) { return {rc.x + dx, rc.y + dy, rc.w, rc.h}; }

    /// Copies a texture (or a part) to d: plainly when it needs neither tint nor stretch,
    /// otherwise through a baked picture.
    void CopyBaked(const Tex& t, const SDL_Rect* src, const SDL_Rect& d, Color c) {
        const SDL_Rect whole{0, 0, t.w, t.h};
        const SDL_Rect s = src ? *src : whole;
        const bool plain = s.w == d.w && s.h == d.h && c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
        if (plain || baking) {
            if (Shows(d) || baking) Copy(t, src, d, c);
            return;
        }
        std::string key = "c";
        key += std::to_string(t.serial);
        if (!SameRect(s, whole))
            key += ':' + (std::to_string(s.x) + ',' + std::to_string(s.y) + ',' + std::to_string(s.w) + ',' + std::to_string(s.h));
        Baked(std::move(key), d, c, [&](int dx, int dy) { Copy(t, src, Moved(d, dx, dy), c); });
    }

    static SDL_Rect Snap(FRect fr) {
        int x0 = static_cast<int>(std::lround(fr.x)), y0 = static_cast<int>(std::lround(fr.y));
        int x1 = static_cast<int>(std::lround(fr.x + fr.w)), y1 = static_cast<int>(std::lround(fr.y + fr.h));
        return {x0, y0, x1 - x0, y1 - y0};
    }

    /// Draws a texture 9-sliced: corners of `corner` texture pixels stay unscaled, shown
    /// `dstCorner` output pixels wide; edges and centre stretch.
    void NineSlice(const Tex& t, int corner, float dstCorner, FRect fr, Color c) {
        const SDL_Rect d = Snap(fr);
        int dc = static_cast<int>(std::lround(std::min({dstCorner, d.w / 2.f, d.h / 2.f})));
        corner = std::min({corner, t.w / 2, t.h / 2});
        if (dc <= 0 || corner <= 0) {
            CopyBaked(t, nullptr, d, c);
            return;
        }
        std::string key = "n";
        key += std::to_string(t.serial) + ':' + std::to_string(corner) + ':' + std::to_string(dc);
        Baked(key, d, c, [&](int ox, int oy) {
            const int sx[4] = {0, corner, t.w - corner, t.w}, sy[4] = {0, corner, t.h - corner, t.h};
            const int x = d.x + ox, y = d.y + oy;
            const int dx[4] = {x, x + dc, x + d.w - dc, x + d.w}, dy[4] = {y, y + dc, y + d.h - dc, y + d.h};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    SDL_Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
                    SDL_Rect o{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                    if (s.w > 0 && s.h > 0 && o.w > 0 && o.h > 0) Copy(t, &s, o, c);
                }
        });
    }

    /// A rounded rectangle (filled, or its outline band when thickness > 0, or a soft shadow
    /// when blur > 0), all sizes in output pixels. The rectangle is the shape's edge; a blur
    /// spreads half outside it.
    void RoundRect(FRect fr, float radius, Color c, float thickness = 0, float blur = 0) {
        if (c.a == 0 || fr.w <= 0.5f || fr.h <= 0.5f || ClipEmpty()) return;
        radius = std::clamp(radius, 0.f, std::min(fr.w, fr.h) / 2);
        if (radius < 0.5f && thickness <= 0 && blur <= 0) {
            FillRect(fr, c);
            return;
        }
        auto q = [](float v) { return std::round(v * 4) / 4; };  // keeps the mask cache small
        radius = q(radius), thickness = q(thickness);
        int b = static_cast<int>(std::ceil(blur));
        FRect dst = Inset(fr, -static_cast<float>(b));
        int corner = static_cast<int>(std::ceil(std::max(radius, thickness) + 2 * b)) + 2;
        SDL_Rect d = Snap(dst);
        if (d.w > 2 * corner + 1 && d.h > 2 * corner + 1) {
            int m = 2 * corner + 1;
            std::string key = "rr" + std::to_string(m) + ":" + Quarters(radius) + ":" + Quarters(thickness) +
                              ":" + std::to_string(b);
            if (const Tex* t = Mask(key, [=] { return RoundRectMask(m, m, radius, thickness, static_cast<float>(b)); }))
                NineSlice(*t, corner, static_cast<float>(corner), dst, c);
        } else if (d.w > 0 && d.h > 0) {
            std::string key = "rf" + std::to_string(d.w) + "x" + std::to_string(d.h) + ":" + Quarters(radius) + ":" +
                              Quarters(thickness) + ":" + std::to_string(b);
            if (const Tex* t = Mask(key, [=] { return RoundRectMask(d.w, d.h, radius, thickness, static_cast<float>(b)); }))
                CopyBaked(*t, nullptr, d, c);
        }
    }

    /// A soft shadow under a shape; `under` is the part that the shape itself covers.
    void Shadow(FRect fr, float radius, float k, float alpha, SDL_Rect under = {}) {
        const SDL_Rect before = covered;
        if (covered.w == 0) covered = under;
        RoundRect({fr.x, fr.y + 3 * k, fr.w, fr.h}, radius + 2 * k, WithAlpha({0, 0, 0, 255}, alpha), 0, 8 * k);
        covered = before;
    }

    /// A shape mask at the exact output size, drawn rotated about its centre.
    void ShapeMask(FRect fr, Sprite::Shape shape, float radius, float thickness, Color c, double angle) {
        if (c.a == 0) return;
        int w = std::max(1, static_cast<int>(std::lround(fr.w))), h = std::max(1, static_cast<int>(std::lround(fr.h)));
        if (w > 4096 || h > 4096) return;  // far off-screen zoom: nothing sensible to draw
        bool ellipse = shape == Sprite::Shape::Circle || shape == Sprite::Shape::Ring;
        auto q = [](float v) { return std::round(v * 4) / 4; };
        radius = q(radius), thickness = q(thickness);
        std::string key = std::string(ellipse ? "e" : "r") + std::to_string(w) + "x" + std::to_string(h) + ":" +
                          Quarters(radius) + ":" + Quarters(thickness);
        const Tex* t = Mask(key, [=] {
            return ellipse ? EllipseMask(w, h, thickness) : RoundRectMask(w, h, radius, thickness);
        });
        if (!t) return;
        SDL_FRect d{fr.x + (fr.w - w) / 2, fr.y + (fr.h - h) / 2, static_cast<float>(w), static_cast<float>(h)};
        SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t->texture, c.a);
        if (angle == 0) {
            SDL_Rect di{static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)), w, h};
            CopyBaked(*t, nullptr, di, c);
        } else {
            SDL_RenderCopyExF(r, t->texture, nullptr, &d, angle, nullptr, SDL_FLIP_NONE);
        }
    }

    void DrawPicture(const std::string& name, FRect fr, Color tint, float k, double angle = 0, bool flipX = false) {
        const Tex* t = Picture(name);
        if (!t || tint.a == 0) return;
        if (t->slice > 0 && angle == 0 && !flipX) {
            // Generated pictures are at twice the layout density.
            NineSlice(*t, t->slice, t->slice * 0.5f * k, fr, tint);
            return;
        }
        SDL_SetTextureColorMod(t->texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(t->texture, tint.a);
        if (angle == 0 && !flipX) {
            CopyBaked(*t, nullptr, Snap(fr), tint);
        } else {
            SDL_FRect d{fr.x, fr.y, fr.w, fr.h};
            SDL_RenderCopyExF(r, t->texture, nullptr, &d, angle, nullptr, flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        }
    }

    // ------------------------------------------------------------ text

    TTF_Font* Font(bool bold, int px) {
        px = std::clamp(px, 4, 400);
        auto key = std::make_pair(bold, px);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(bold ? RPG_DEFAULT_FONT_BOLD : RPG_DEFAULT_FONT, px);
        if (!f && bold) f = TTF_OpenFont(RPG_DEFAULT_FONT, px);
        if (!f && !fontMissingLogged) {
            Log::Write(std::string("Renderer: the interface font cannot be opened (") + TTF_GetError() +
                       "); texts are not drawn");
            fontMissingLogged = true;
        }
        if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        fonts[key] = f;
        return f;
    }

    struct Piece {
        std::string text;
        Color color;
    };
    struct TextLine {
        std::vector<Piece> pieces;
        int width = 0;
    };

    static int Measure(TTF_Font* f, const std::string& s) {
        int w = 0, h = 0;
        if (!s.empty()) TTF_SizeUTF8(f, s.c_str(), &w, &h);
        return w;
    }

    /// Breaks coloured text into lines no wider than wrap pixels (0 = no wrapping); words
    /// longer than a line stand alone on theirs.
    static std::vector<TextLine> WrapText(TTF_Font* f, const std::string& text, Color base, int wrap) {
        struct Word {
            std::vector<Piece> pieces;
            int width = 0;
            bool newline = false;  // a line break, not a word
        };
        std::vector<Word> words;
        Word cur;
        auto endWord = [&] {
            if (!cur.pieces.empty()) words.push_back(std::move(cur));
            cur = Word{};
        };
        for (const auto& run : ui::ParseColorTags(text)) {
            Color c = run.hasColor ? Color{run.color.r, run.color.g, run.color.b, 255} : Color{base.r, base.g, base.b, 255};
            for (char ch : run.text) {
                if (ch == ' ' || ch == '\n' || ch == '\t') {
                    endWord();
                    if (ch == '\n') words.push_back(Word{{}, 0, true});
                    continue;
                }
                if (cur.pieces.empty() || !(cur.pieces.back().color == c)) cur.pieces.push_back({"", c});
                cur.pieces.back().text += ch;
            }
        }
        endWord();
        for (auto& w : words)
            for (auto& p : w.pieces) w.width += Measure(f, p.text);

        const int space = Measure(f, " ");
        std::vector<TextLine> lines(1);
        for (auto& w : words) {
            if (w.newline) {
                lines.emplace_back();
                continue;
            }
            TextLine& line = lines.back();
            bool fits = line.pieces.empty() || wrap <= 0 || line.width + space + w.width <= wrap;
            if (!fits) lines.emplace_back();
            TextLine& target = lines.back();
            if (!target.pieces.empty()) {
                target.pieces.back().text += ' ';
                target.width += space;
            }
            for (auto& p : w.pieces) {
                if (!target.pieces.empty() && target.pieces.back().color == p.color)
                    target.pieces.back().text += p.text;
                else
                    target.pieces.push_back(p);
            }
            target.width += w.width;
        }
        // Measure what is drawn: a run of words kerns a little differently from its words.
        for (auto& l : lines) {
            l.width = 0;
            for (auto& p : l.pieces) l.width += Measure(f, p.text);
        }
        return lines;
    }

    /// The texture of a block of text (cached by content, size, colour, wrap and alignment).
    const Tex* TextTexture(const std::string& text, int px, bool bold, int wrap, int align, Color base) {
        if (text.empty()) return nullptr;
        std::string key = text;
        key += '\x1f' + std::to_string(px) + (bold ? "b" : "r") + std::to_string(wrap) + ":" + std::to_string(align) +
               ":" + std::to_string(base.r) + "," + std::to_string(base.g) + "," + std::to_string(base.b);
        if (auto it = texts.find(key); it != texts.end()) {
            it->second.used = frame;
            return it->second.texture ? &it->second : nullptr;
        }
        if (texts.size() >= kMaxTextTextures) {
            // Texts that change every frame (timers) must not pile up: drop the stalest.
            auto oldest = std::min_element(texts.begin(), texts.end(),
                                           [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
            SDL_DestroyTexture(oldest->second.texture);
            texts.erase(oldest);
        }
        TTF_Font* f = Font(bold, px);
        Tex tex;
        tex.used = frame;
        if (f) {
            std::vector<TextLine> lines = WrapText(f, text, base, wrap);
            const int skip = TTF_FontLineSkip(f), height = TTF_FontHeight(f);
            int w = 1;
            for (auto& l : lines) w = std::max(w, l.width);
            w += 2;  // room for glyphs that reach past their advance
            int h = static_cast<int>(lines.size() - 1) * skip + height;
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (s) {
                // Transparent pixels carry the text colour so the glyph edges do not darken.
                SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, base.r, base.g, base.b, 0));
                int y = 0;
                for (auto& l : lines) {
                    int x = align < 0 ? 1 : align > 0 ? w - 1 - l.width : (w - l.width) / 2;
                    for (auto& p : l.pieces) {
                        SDL_Color sc{p.color.r, p.color.g, p.color.b, 255};
                        if (SDL_Surface* g = TTF_RenderUTF8_Blended(f, p.text.c_str(), sc)) {
                            SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_BLEND);
                            SDL_Rect at{x, y, g->w, g->h};
                            SDL_BlitSurface(g, nullptr, s, &at);
                            SDL_FreeSurface(g);
                        }
                        x += Measure(f, p.text);
                    }
                    y += skip;
                }
                if (direct) {
                    tex.texture = SDL_CreateTexture(r, kTextureFormat, Access(), w, h);
                    if (tex.texture) SDL_UpdateTexture(tex.texture, nullptr, s->pixels, s->pitch);
                } else {
                    tex.texture = SDL_CreateTextureFromSurface(r, s);
                }
                tex.w = w;
                tex.h = h;
                tex.serial = ++serials;
                Expose(tex);
                if (tex.texture) SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
                if (tex.texture) SDL_SetTextureScaleMode(tex.texture, SDL_ScaleModeNearest);  // drawn at its own size
                SDL_FreeSurface(s);
            }
        }
        auto it = texts.emplace(key, tex).first;
        return it->second.texture ? &it->second : nullptr;
    }

    /// Draws text inside a rectangle (output pixels): wrapped to its width less the padding,
    /// centred vertically, aligned horizontally. Returns the drawn width.
    int Text(const std::string& text, FRect fr, float fontPx, bool bold, int align, Color c, float pad = 0,
             bool wrap = true, bool shadow = false) {
        if (text.empty() || c.a == 0 || fontPx < 2) return 0;
        int px = static_cast<int>(std::lround(fontPx));
        int wrapPx = wrap ? static_cast<int>(fr.w - 2 * pad) : 0;
        const Tex* t = TextTexture(text, px, bold, std::max(0, wrapPx), align, c);
        if (!t) return 0;
        float x = align < 0 ? fr.x + pad : align > 0 ? fr.x + fr.w - pad - t->w : fr.x + (fr.w - t->w) / 2;
        float y = fr.y + (fr.h - t->h) / 2;
        SDL_Rect d{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), t->w, t->h};
        if (shadow) {
            int off = std::max(1, px / 16);
            SDL_Rect s{d.x, d.y + off, d.w, d.h};
            CopyBaked(*t, nullptr, s, {0, 0, 0, static_cast<uint8_t>(c.a * 0.45f)});
        }
        CopyBaked(*t, nullptr, d, {255, 255, 255, c.a});
        return t->w;
    }

    // ------------------------------------------------------------ the world

    /// Draws the world items through a view; `ahead`: the main camera's, which makes the
    /// chunks around it ahead of time.
    void DrawWorld(Scene& scene, const View& view, const std::vector<WorldItem>& items, bool ahead) {
        const Vec2 k = view.Scale();
        const float kx = k.x * lb.scale, ky = k.y * lb.scale;
        auto toPx = [&](Vec2 w) { return lb.ToPixels(view.WorldToScreen(w)); };
        for (const auto& item : items) {
            if (auto* tl = dynamic_cast<TileLayer*>(item.component))
                DrawTiles(*tl, view, kx, ky, toPx, ahead);
            else if (auto* sp = dynamic_cast<Sprite*>(item.component))
                DrawSprite(*sp, view, kx, ky, toPx);
            else if (auto* ln = dynamic_cast<Line*>(item.component))
                DrawLine(*ln, std::min(kx, ky), toPx);
        }
        (void)scene;
    }

    template <class ToPx>
    void DrawTiles(const TileLayer& tl, const View& view, float kx, float ky, ToPx toPx, bool ahead) {
        if (tl.width() <= 0 || tl.height() <= 0 || tl.cellSize <= 0) return;
        if (tl.HasSheets()) return DrawTileChunks(tl, view, toPx, ahead);
        Vec2 half = view.HalfExtents();
        Cell a = tl.CellOf({view.centre.x - half.x, view.centre.y + half.y});
        Cell b = tl.CellOf({view.centre.x + half.x, view.centre.y - half.y});
        int c0 = std::max(0, a.col), c1 = std::min(tl.width() - 1, b.col);
        int r0 = std::max(0, a.row), r1 = std::min(tl.height() - 1, b.row);
        Vec2 tlw = tl.TopLeft();
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col) {
                int id = tl.GetTile(col, row);
                if (id == 0) continue;
                Vec2 p0 = toPx({tlw.x + col * tl.cellSize, tlw.y - row * tl.cellSize});
                Vec2 p1 = toPx({tlw.x + (col + 1) * tl.cellSize, tlw.y - (row + 1) * tl.cellSize});
                FRect fr{p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
                auto it = tl.palette.find(id);
                const std::string entry = it != tl.palette.end() ? it->second : "tile_" + std::to_string(id);
                Color c;
                if (ParseHexColor(entry, c)) {
                    FillRect(fr, c);
                } else if (const Tex* t = Picture(entry)) {
                    CopyBaked(*t, nullptr, Snap(fr), {255, 255, 255, 255});
                }
            }
        (void)kx, (void)ky;
    }

    /// Where a chunk of a sheet layer lands in the output: its picture's rectangle (a fixed
    /// size for the scale, a pixel more rather than a gap between chunks) and how much of it is
    /// drawn, up to where the next chunk begins. False when it is too small or large to draw.
    template <class ToPx>
    static bool ChunkPlace(const TileLayer& tl, int cx, int cy, ToPx toPx, SDL_Rect& d, int& exactW, int& exactH) {
        const Vec2 at = tl.ChunkTopLeft(cx, cy), size = tl.ChunkWorldSize(cx, cy);
        const Vec2 p0 = toPx(at), p1 = toPx({at.x + size.x, at.y - size.y});
        const int w = static_cast<int>(std::ceil(p1.x - p0.x - 0.01f)), h = static_cast<int>(std::ceil(p1.y - p0.y - 0.01f));
        if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
        d = {static_cast<int>(std::lround(p0.x)), static_cast<int>(std::lround(p0.y)), w, h};
        exactW = static_cast<int>(std::lround(p1.x)) - d.x, exactH = static_cast<int>(std::lround(p1.y)) - d.y;
        return true;
    }

    /// Makes `rows` more cell rows of a chunk being made by parts (all that are left at most);
    /// the stamp it started from stays, so what changed meanwhile is made again when it shows.
    void MakeRows(const TileLayer& tl, ChunkTex& ct, int cx, int cy, int rows) {
        const int ppc = tl.pixelsPerCell(), total = ct.pictureH / ppc;
        const int from = ct.rowsMade, to = std::min(total, from + rows);
        const int col0 = cx * TileLayer::kChunkCells, row0 = cy * TileLayer::kChunkCells;
        tl.ComposeCells(ct.picture, cx, cy, {col0, row0 + from}, {col0 + ct.pictureW / ppc - 1, row0 + to - 1});
        // The texture pixels those rows reach, a pixel of filtering into the rows beside them
        // included, so the band's edges come right as the next band is made.
        UpdateArea(ct, ct.picture, {0, from * ppc, ct.pictureW, (to - from) * ppc}, ct.tex.w, ct.tex.h);
        ct.rowsMade = to >= total ? -1 : to;
        if (ct.rowsMade < 0) Seal(ct, ct.tex.w, ct.tex.h);
    }

    /// Starts making a chunk ahead of the camera, by parts: a clear picture and texture.
    void StartChunk(const TileLayer& tl, ChunkTex& ct, int cx, int cy, int w, int h) {
        ct.stamp = tl.ChunkStamp(cx, cy);
        if (tl.ChunkBlank(cx, cy)) return UpdateChunk(ct, {}, w, h);
        Pixels canvas = tl.ChunkCanvas(cx, cy);
        const bool made = NewChunkTexture(ct, w, h, kClear);
        ct.pictureW = canvas.w, ct.pictureH = canvas.h;
        ct.picture = std::move(canvas);
        if (made) ct.rowsMade = 0;
    }

    /// A new texture of a chunk's whole w x h pixels on screen in place of its old one, every
    /// block of it classed `blocks`; false when it cannot be made.
    bool NewChunkTexture(ChunkTex& ct, int w, int h, Coverage blocks) {
        if (ct.tex.texture) SDL_DestroyTexture(ct.tex.texture);
        SDL_Texture* t = SDL_CreateTexture(r, kTextureFormat, Access(), w, h);
        ct.tex = Tex{t, w, h, 0, frame, 0};
        ct.at = {0, 0};
        if (!t) return false;
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        Expose(ct.tex);
        ct.tex.blocksX = (w + kBlock - 1) / kBlock;
        ct.tex.blocksY = (h + kBlock - 1) / kBlock;
        ct.tex.blocks.assign(static_cast<size_t>(ct.tex.blocksX) * ct.tex.blocksY, blocks);
        return true;
    }

    /// A chunk's picture at w x h pixels brought up to date with its tiles (only the cells that
    /// changed when that is known), or null when it was never made and `make` is false.
    ChunkTex* ReadyChunk(const TileLayer& tl, int cx, int cy, int w, int h, bool make = true) {
        const auto key = std::make_tuple(&tl, cx, cy, w, h);
        auto it = chunkTextures.find(key);
        if (it == chunkTextures.end()) {
            if (!make) return nullptr;
            it = chunkTextures.emplace(key, ChunkTex{}).first;
        }
        ChunkTex& ct = it->second;
        ct.tex.used = frame;
        // A chunk made ahead and shown before it is whole is finished now.
        if (ct.rowsMade >= 0) MakeRows(tl, ct, cx, cy, TileLayer::kChunkCells);
        const uint64_t stamp = tl.ChunkStamp(cx, cy);
        Cell lo, hi;
        if (ct.stamp != stamp && ct.tex.texture && tl.ChangedSince(cx, cy, ct.stamp, lo, hi)) {
            // A few cells changed (the fog clearing): only they are drawn again, composed with
            // the cells around them that the texture's pixels there are filtered from.
            ct.stamp = stamp;
            const int ppc = tl.pixelsPerCell(), col0 = cx * TileLayer::kChunkCells, row0 = cy * TileLayer::kChunkCells;
            const float k = std::max(float(ct.pictureW) / w, float(ct.pictureH) / h);
            const int around = static_cast<int>(std::ceil(((kBlock + 2) * k + 4) / ppc));
            if (scratch.w != ct.pictureW || scratch.h != ct.pictureH) scratch = Pixels(ct.pictureW, ct.pictureH, 0);
            tl.ComposeCells(scratch, cx, cy, {lo.col - around, lo.row - around}, {hi.col + around, hi.row + around});
            SDL_Rect cells{(lo.col - col0) * ppc, (lo.row - row0) * ppc, (hi.col - lo.col + 1) * ppc, (hi.row - lo.row + 1) * ppc};
            const SDL_Rect whole{0, 0, ct.pictureW, ct.pictureH};
            SDL_Rect part;
            // Something new outside the part of a sparse chunk kept: the chunk is made again.
            if (SDL_IntersectRect(&cells, &whole, &part) && !UpdateArea(ct, scratch, part, w, h))
                UpdateChunk(ct, tl.ComposeChunk(cx, cy), w, h);
        } else if (ct.stamp != stamp) {
            ct.stamp = stamp;
            UpdateChunk(ct, tl.ComposeChunk(cx, cy), w, h);
        }
        return &ct;
    }

    /// Cell rows of chunks a frame may make ahead of the camera, besides the chunks it shows:
    /// an eighth of a chunk (about a millisecond at the map's chunks).
    static constexpr int kRowsAheadPerFrame = TileLayer::kChunkCells / 8;
    int rowsAheadLeft = 0;
    /// Where the main camera looked in the last frame: it walks on the same way.
    Vec2 lastCentre;
    bool hasLastCentre = false;

    /// A sheet layer: only the chunks in view, each one picture. While the camera moves, the
    /// chunks that come within half the view of its edge on the side it is heading are made
    /// ahead, nearest to where it is going first, a few a frame, so walking into new
    /// ground shows chunks already made instead of making a whole row of them in one frame; a
    /// chunk that shows and is not ready is made at once. The chunks within that half view all
    /// round are kept; the others are let go (EvictChunks).
    template <class ToPx>
    void DrawTileChunks(const TileLayer& tl, const View& view, ToPx toPx, bool ahead) {
        const Vec2 half = view.HalfExtents();
        const TileLayer::ChunkRange cr = tl.ChunksIn(view.centre - half, view.centre + half);
        const auto alpha = static_cast<uint8_t>(std::lround(std::clamp(tl.opacity, 0.f, 1.f) * 255));
        if (alpha == 0) return;
        for (int cy = cr.r0; cy <= cr.r1; ++cy)
            for (int cx = cr.c0; cx <= cr.c1; ++cx) {
                SDL_Rect d;
                int exactW = 0, exactH = 0;
                if (!ChunkPlace(tl, cx, cy, toPx, d, exactW, exactH)) continue;
                if (!Shows(d)) {
                    // Under a window: kept as it is for when the window closes, not made.
                    const auto it = chunkTextures.find(std::make_tuple(&tl, cx, cy, d.w, d.h));
                    if (it != chunkTextures.end()) it->second.tex.used = frame;
                    continue;
                }
                ChunkTex* ct = ReadyChunk(tl, cx, cy, d.w, d.h);
                // Drawn up to where the next chunk begins: a see-through pixel drawn by two
                // chunks would show as a dark seam in the fog's soft rims.
                if (ct->tex.texture)
                    DrawBlocks(ct->tex, {d.x + ct->at.x, d.y + ct->at.y, ct->tex.w, ct->tex.h}, alpha, exactW - ct->at.x, exactH - ct->at.y);
            }
        if (!ahead || cr.empty() || !hasLastCentre) return;
        const Vec2 heading = view.centre - lastCentre;
        const bool still = heading.Length() < 1e-4f;
        const Vec2 toward = view.centre + heading * 30.f;  // where the camera is in half a second
        struct Near {
            float distance;
            int cx, cy;
            bool ahead;
        };
        std::vector<Near> ring;
        const Vec2 margin = half;  // half the view beyond each edge
        const TileLayer::ChunkRange near = tl.ChunksIn(view.centre - half - margin, view.centre + half + margin);
        for (int cy = near.r0; cy <= near.r1; ++cy)
            for (int cx = near.c0; cx <= near.c1; ++cx) {
                if (cx >= cr.c0 && cx <= cr.c1 && cy >= cr.r0 && cy <= cr.r1) continue;
                const Vec2 at = tl.ChunkTopLeft(cx, cy), size = tl.ChunkWorldSize(cx, cy);
                const Vec2 middle{at.x + size.x / 2, at.y - size.y / 2}, off = middle - view.centre;
                // Those behind the camera are kept if they are there, not made.
                ring.push_back({(middle - toward).Length(), cx, cy, !still && off.x * heading.x + off.y * heading.y > 0});
            }
        std::sort(ring.begin(), ring.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
        for (const Near& n : ring) {
            SDL_Rect d;
            int exactW = 0, exactH = 0;
            if (!ChunkPlace(tl, n.cx, n.cy, toPx, d, exactW, exactH) || tl.ChunkStamp(n.cx, n.cy) == 0) continue;
            const auto key = std::make_tuple(&tl, n.cx, n.cy, d.w, d.h);
            auto it = chunkTextures.find(key);
            if (it == chunkTextures.end()) {
                if (!n.ahead || rowsAheadLeft <= 0) continue;
                it = chunkTextures.emplace(key, ChunkTex{}).first;
                StartChunk(tl, it->second, n.cx, n.cy, d.w, d.h);
            }
            ChunkTex& ct = it->second;
            ct.tex.used = frame;
            if (ct.rowsMade < 0 || !n.ahead || rowsAheadLeft <= 0) continue;
            const int before = ct.rowsMade;
            MakeRows(tl, ct, n.cx, n.cy, rowsAheadLeft);
            rowsAheadLeft -= (ct.rowsMade < 0 ? ct.pictureH / tl.pixelsPerCell() : ct.rowsMade) - before;
        }
    }

    /// Whether the first thing the main camera draws is a sheet layer whose chunks, all made
    /// and wholly opaque, cover the viewport `port` (output pixels): then nothing under it shows.
    template <class ToPx>
    bool GroundCovers(const std::vector<WorldItem>& items, const View& view, ToPx toPx, const SDL_Rect& port) {
        if (items.empty()) return false;
        const auto* tl = dynamic_cast<const TileLayer*>(items.front().component);
        if (!tl || !tl->HasSheets() || tl->opacity < 1.f || tl->cellSize <= 0) return false;
        const Vec2 half = view.HalfExtents();
        const TileLayer::ChunkRange cr = tl->ChunksIn(view.centre - half, view.centre + half);
        if (cr.empty()) return false;
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        for (int cy = cr.r0; cy <= cr.r1; ++cy)
            for (int cx = cr.c0; cx <= cr.c1; ++cx) {
                SDL_Rect d;
                int exactW = 0, exactH = 0;
                if (!ChunkPlace(*tl, cx, cy, toPx, d, exactW, exactH) || exactW > d.w || exactH > d.h) return false;
                const auto it = chunkTextures.find(std::make_tuple(tl, cx, cy, d.w, d.h));
                if (it == chunkTextures.end() || it->second.stamp != tl->ChunkStamp(cx, cy) || !it->second.tex.texture ||
                    it->second.rowsMade >= 0 || it->second.tex.w != d.w || it->second.tex.h != d.h)
                    return false;
                const auto& blocks = it->second.tex.blocks;
                if (!std::all_of(blocks.begin(), blocks.end(), [](uint8_t b) { return b == kCovered; })) return false;
                x0 = std::min(x0, d.x), y0 = std::min(y0, d.y);
                x1 = std::max(x1, d.x + exactW), y1 = std::max(y1, d.y + exactH);
            }
        // The chunks of a range meet edge to edge, so their bounds are what they cover.
        return x0 <= port.x && y0 <= port.y && x1 >= port.x + port.w && y1 >= port.y + port.h;
    }

    /// The largest rectangle inset equally from every side that is wholly opaque, when it
    /// holds at least half the picture (a filled shape); empty otherwise.
    static SDL_Rect SolidMiddle(const std::vector<uint32_t>& px, int w, int h) {
        std::vector<int> left(static_cast<size_t>(h)), right(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = &px[static_cast<size_t>(y) * w];
            int l = 0, r1 = w;
            const int mid = w / 2;
            if ((row[mid] >> 24) != 255) {
                left[static_cast<size_t>(y)] = w, right[static_cast<size_t>(y)] = 0;
                continue;
            }
            for (l = mid; l > 0 && (row[l - 1] >> 24) == 255;) --l;
            for (r1 = mid + 1; r1 < w && (row[r1] >> 24) == 255;) ++r1;
            left[static_cast<size_t>(y)] = l, right[static_cast<size_t>(y)] = r1;
        }
        for (int t = 0; 2 * t < std::min(w, h); ++t) {
            bool ok = true;
            for (int y = t; y < h - t && ok; ++y) ok = left[static_cast<size_t>(y)] <= t && right[static_cast<size_t>(y)] >= w - t;
            if (ok) {
                const SDL_Rect in{t, t, w - 2 * t, h - 2 * t};
                return 2 * in.w * in.h >= w * h ? in : SDL_Rect{0, 0, 0, 0};
            }
        }
        return {0, 0, 0, 0};
    }

    /// Copies a texture as its opaque middle without blending and the bands around it blended.
    void DrawSolid(const Tex& t, const SDL_Rect& d) {
        SDL_SetTextureColorMod(t.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(t.texture, 255);
        const SDL_Rect& m = t.solid;
        auto copy = [&](SDL_Rect src, bool blend) {
            const SDL_Rect dst{d.x + src.x, d.y + src.y, src.w, src.h};
            if (!Shows(dst)) return;
            if (DirectCopy(t, &src, dst, blend)) return;
            SDL_SetTextureBlendMode(t.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_RenderCopy(r, t.texture, &src, &dst);
        };
        copy(m, false);
        copy({0, 0, t.w, m.y}, true);
        copy({0, m.y + m.h, t.w, t.h - m.y - m.h}, true);
        copy({0, m.y, m.x, m.h}, true);
        copy({m.x + m.w, m.y, t.w - m.x - m.w, m.h}, true);
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    }

    /// DrawBlocks with the frame's own loops (no copy costs a call of its own, so a run of
    /// equal blocks goes row by row); false when they cannot be used here.
    bool DirectBlocks(const Tex& ct, const SDL_Rect& d, int limitW, int limitH) {
        if (!fpx || baking || !ct.px) return false;
        const SDL_Rect clip = FrameClip(), area{d.x, d.y, std::min(ct.w, limitW), std::min(ct.h, limitH)};
        SDL_Rect in;
        if (!SDL_IntersectRect(&clip, &area, &in)) return true;
        SDL_RenderFlush(r);
        const int bx0 = (in.x - d.x) / kBlock, bx1 = (in.x + in.w - 1 - d.x) / kBlock;
        const int by0 = (in.y - d.y) / kBlock, by1 = (in.y + in.h - 1 - d.y) / kBlock;
        for (int by = by0; by <= by1; ++by) {
            const int y0 = std::max(in.y, d.y + by * kBlock), y1 = std::min(in.y + in.h, d.y + (by + 1) * kBlock);
            // A block under something opaque counts as clear.
            auto at = [&](int bx) {
                const SDL_Rect b{d.x + bx * kBlock, d.y + by * kBlock, std::min(kBlock, ct.w - bx * kBlock), std::min(kBlock, ct.h - by * kBlock)};
                return Covered(b) ? kClear : static_cast<Coverage>(ct.blocks[static_cast<size_t>(by) * ct.blocksX + bx]);
            };
            for (int bx = bx0; bx <= bx1;) {
                const Coverage c = at(bx);
                int end = bx + 1;
                while (end <= bx1 && at(end) == c) ++end;
                if (c != kClear) {
                    const int x0 = std::max(in.x, d.x + bx * kBlock), x1 = std::min(in.x + in.w, d.x + end * kBlock);
                    for (int y = y0; y < y1; ++y) {
                        uint32_t* to = fpx + static_cast<ptrdiff_t>(y) * fpitch + x0;
                        const uint32_t* from = ct.px + static_cast<ptrdiff_t>(y - d.y) * ct.pitch + (x0 - d.x);
                        if (c == kCovered)
                            std::memcpy(to, from, static_cast<size_t>(x1 - x0) * 4);
                        else
                            BlendRow(to, from, x1 - x0);
                    }
                }
                bx = end;
            }
        }
        return true;
    }

    /// Copies `ct` to `d` block by block (clear runs skipped, covered runs copied without
    /// blending, the rest blended); `limitW`/`limitH` cut it short on the right and bottom.
    void DrawBlocks(const Tex& ct, const SDL_Rect& d, uint8_t alpha, int limitW = INT_MAX, int limitH = INT_MAX) {
        if (alpha == 255 && DirectBlocks(ct, d, limitW, limitH)) return;
        SDL_Texture* t = ct.texture;
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, alpha);
        auto copy = [&](int x0, int y0, int x1, int y1, Coverage c) {
            x1 = std::min(x1, limitW), y1 = std::min(y1, limitH);
            if (x1 <= x0 || y1 <= y0) return;
            const SDL_Rect src{x0, y0, x1 - x0, y1 - y0}, dst{d.x + x0, d.y + y0, x1 - x0, y1 - y0};
            if (!Shows(dst)) return;
            if (alpha == 255 && DirectCopy(ct, &src, dst, c != kCovered)) return;
            SDL_SetTextureBlendMode(t, c == kCovered && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(r, t, &src, &dst);
        };
        const bool allCovered = std::all_of(ct.blocks.begin(), ct.blocks.end(), [](uint8_t b) { return b == kCovered; });
        if (allCovered && covered.w == 0) return copy(0, 0, ct.w, ct.h, kCovered);
        // Each block row as runs of equal blocks; rows whose runs are the same (the middle of
        // a panel, a stretch of fog) go as one copy a run.
        struct Run {
            int x0, x1;
            Coverage c;
            bool operator==(const Run&) const = default;
        };
        std::vector<Run> runs, next;
        auto rowRuns = [&](int by, std::vector<Run>& out) {
            out.clear();
            const int y0 = by * kBlock, y1 = std::min(ct.h, y0 + kBlock);
            // A block under something opaque counts as clear.
            auto at = [&](int bx) {
                const SDL_Rect b{d.x + bx * kBlock, d.y + y0, std::min(kBlock, ct.w - bx * kBlock), y1 - y0};
                return Covered(b) ? kClear : static_cast<Coverage>(ct.blocks[static_cast<size_t>(by) * ct.blocksX + bx]);
            };
            for (int bx = 0; bx < ct.blocksX;) {
                const Coverage c = at(bx);
                int end = bx + 1;
                while (end < ct.blocksX && at(end) == c) ++end;
                if (c != kClear) out.push_back({bx * kBlock, std::min(ct.w, end * kBlock), c});
                bx = end;
            }
        };
        for (int by = 0; by < ct.blocksY;) {
            rowRuns(by, runs);
            int end = by + 1;
            while (end < ct.blocksY && (rowRuns(end, next), next == runs)) ++end;
            for (const Run& run : runs) copy(run.x0, by * kBlock, run.x1, std::min(ct.h, end * kBlock), run.c);
            by = end;
        }
    }

    /// Makes a chunk's texture again from its newly composed picture at w x h pixels on screen.
    void UpdateChunk(ChunkTex& ct, Pixels px, int w, int h) {
        ct.rowsMade = -1;
        if (px.empty()) {
            if (ct.tex.texture) SDL_DestroyTexture(ct.tex.texture);
            ct.tex.texture = nullptr;
            ct.picture = {};
            return;
        }
        if ((!ct.tex.texture || ct.Cropped(w, h)) && !NewChunkTexture(ct, w, h, kPartly)) return;
        ct.pictureW = px.w, ct.pictureH = px.h;
        UpdateArea(ct, px, {0, 0, px.w, px.h}, w, h);
        ct.picture = std::move(px);
        Seal(ct, w, h);
    }

    /// A chunk made whole: its picture goes, and a sparse one keeps only the rectangle of its
    /// blocks that hold anything (when that saves a quarter of it).
    void Seal(ChunkTex& ct, int w, int h) {
        Tex& t = ct.tex;
        int bx0 = t.blocksX, by0 = t.blocksY, bx1 = -1, by1 = -1;
        for (int by = 0; by < t.blocksY; ++by)
            for (int bx = 0; bx < t.blocksX; ++bx)
                if (t.blocks[static_cast<size_t>(by) * t.blocksX + bx] != kClear)
                    bx0 = std::min(bx0, bx), by0 = std::min(by0, by), bx1 = std::max(bx1, bx), by1 = std::max(by1, by);
        const SDL_Rect box = bx1 < 0 ? SDL_Rect{0, 0, 0, 0}
                                     : SDL_Rect{bx0 * kBlock, by0 * kBlock, std::min(w, (bx1 + 1) * kBlock) - bx0 * kBlock,
                                                std::min(h, (by1 + 1) * kBlock) - by0 * kBlock};
        if (t.texture && !ct.Cropped(w, h) && size_t(box.w) * box.h * 4 <= size_t(w) * h * 3 && !ct.picture.empty()) {
            SDL_Texture* small = box.w > 0 ? SDL_CreateTexture(r, kTextureFormat, Access(), box.w, box.h) : nullptr;
            Tex kept{small, box.w, box.h, 0, t.used, 0};
            if (small) {
                // Straight from the whole texture's pixels where they can be read.
                if (t.px) {
                    SDL_UpdateTexture(small, nullptr, t.px + static_cast<size_t>(box.y) * t.pitch + box.x, t.pitch * 4);
                } else {
                    std::vector<uint32_t> out(static_cast<size_t>(box.w) * box.h);
                    Resample(ct.picture, w, h, box, out);
                    SDL_UpdateTexture(small, nullptr, out.data(), box.w * 4);
                }
                SDL_SetTextureScaleMode(small, SDL_ScaleModeNearest);
                Expose(kept);
                kept.blocksX = bx1 - bx0 + 1, kept.blocksY = by1 - by0 + 1;
                kept.blocks.resize(static_cast<size_t>(kept.blocksX) * kept.blocksY);
                for (int by = 0; by < kept.blocksY; ++by)
                    for (int bx = 0; bx < kept.blocksX; ++bx)
                        kept.blocks[static_cast<size_t>(by) * kept.blocksX + bx] = t.blocks[static_cast<size_t>(by + by0) * t.blocksX + bx + bx0];
            }
            SDL_DestroyTexture(t.texture);
            t = std::move(kept);
            ct.at = {box.x, box.y};
        }
        ct.picture = {};
    }

    /// Makes the texture pixels of a chunk that the picture's pixels `changed` reach again,
    /// from `src` (the chunk's picture, or one right at least around those pixels). False when
    /// they hold something outside the part of a sparse chunk kept (nothing is changed then).
    bool UpdateArea(ChunkTex& ct, const Pixels& src, const SDL_Rect& changed, int w, int h) {
        // The texture pixels that the changed picture pixels reach (a pixel more on each side
        // for the filtering), widened to whole blocks so that each block is classed again whole.
        const float kx = float(ct.pictureW) / w, ky = float(ct.pictureH) / h;
        auto lo = [](int v, float k) { return std::max(0, static_cast<int>(std::floor((v - 1) / k)) - 1); };
        auto hi = [](int v, float k, int n) { return std::min(n, static_cast<int>(std::ceil((v + 1) / k)) + 1); };
        int x0 = lo(changed.x, kx), y0 = lo(changed.y, ky);
        int x1 = hi(changed.x + changed.w, kx, w), y1 = hi(changed.y + changed.h, ky, h);
        x0 = x0 / kBlock * kBlock, y0 = y0 / kBlock * kBlock;
        x1 = std::min(w, (x1 + kBlock - 1) / kBlock * kBlock);
        y1 = std::min(h, (y1 + kBlock - 1) / kBlock * kBlock);
        const SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
        if (area.w <= 0 || area.h <= 0) return true;
        std::vector<uint32_t> out(static_cast<size_t>(area.w) * area.h);
        Resample(src, w, h, area, out);
        // The kept part, in blocks of the whole chunk.
        Tex& t = ct.tex;
        const int kbx0 = ct.at.x / kBlock, kby0 = ct.at.y / kBlock;
        std::vector<std::pair<size_t, Coverage>> classed;
        for (int by = y0 / kBlock; by * kBlock < y1; ++by)
            for (int bx = x0 / kBlock; bx * kBlock < x1; ++bx) {
                const int bw = std::min(x1, (bx + 1) * kBlock) - bx * kBlock, bh = std::min(y1, (by + 1) * kBlock) - by * kBlock;
                const uint32_t* px = &out[static_cast<size_t>(by * kBlock - y0) * area.w + (bx * kBlock - x0)];
                const Coverage c = CoverageOf(px, area.w, bw, bh);
                const bool inside = bx >= kbx0 && by >= kby0 && bx < kbx0 + t.blocksX && by < kby0 + t.blocksY;
                if (!inside && c != kClear) return false;
                if (inside) classed.push_back({static_cast<size_t>(by - kby0) * t.blocksX + (bx - kbx0), c});
            }
        const SDL_Rect kept{ct.at.x, ct.at.y, t.w, t.h};
        SDL_Rect part;
        if (SDL_IntersectRect(&area, &kept, &part)) {
            const uint32_t* from = &out[static_cast<size_t>(part.y - y0) * area.w + (part.x - x0)];
            const SDL_Rect local{part.x - ct.at.x, part.y - ct.at.y, part.w, part.h};
            SDL_UpdateTexture(t.texture, &local, from, area.w * 4);
        }
        for (const auto& [i, c] : classed) t.blocks[i] = c;
        return true;
    }

    /// Between two colours by f/256, two channels at a time.
    static uint32_t Lerp(uint32_t p, uint32_t q, uint32_t f) {
        constexpr uint32_t m = 0x00FF00FF, half = 0x00800080;
        const uint32_t rb = (((p & m) * (256 - f) + (q & m) * f + half) >> 8) & m;
        const uint32_t ag = ((((p >> 8) & m) * (256 - f) + ((q >> 8) & m) * f + half)) & ~m;
        return rb | ag;
    }

    /// The area `area` of a picture scaled to w x h with bilinear filtering (pixel centres
    /// matched, edges held), as ARGB texture pixels. Any part comes out as it would in the whole.
    static void Resample(const Pixels& src, int w, int h, const SDL_Rect& area, std::vector<uint32_t>& out) {
        auto toArgb = [](uint32_t c) { return (c >> 8) | (c << 24); };
        if (w == src.w && h == src.h) {
            for (int y = 0; y < area.h; ++y)
                for (int x = 0; x < area.w; ++x)
                    out[static_cast<size_t>(y) * area.w + x] = toArgb(src.At(area.x + x, area.y + y));
            return;
        }
        struct Tap {
            int i0, i1;
            uint32_t f;  // weight of i1, 0..256
        };
        auto taps = [](int from, int n, int size, int srcSize) {
            std::vector<Tap> t(static_cast<size_t>(n));
            const double k = double(srcSize) / size;
            for (int i = 0; i < n; ++i) {
                const double u = std::clamp((from + i + 0.5) * k - 0.5, 0.0, srcSize - 1.0);
                const int i0 = static_cast<int>(u);
                t[static_cast<size_t>(i)] = {i0, std::min(srcSize - 1, i0 + 1), static_cast<uint32_t>(std::lround((u - i0) * 256))};
            }
            return t;
        };
        const std::vector<Tap> tx = taps(area.x, area.w, w, src.w), ty = taps(area.y, area.h, h, src.h);
        for (int y = 0; y < area.h; ++y) {
            const Tap& vy = ty[static_cast<size_t>(y)];
            const uint32_t* row0 = &src.rgba[static_cast<size_t>(vy.i0) * src.w];
            const uint32_t* row1 = &src.rgba[static_cast<size_t>(vy.i1) * src.w];
            uint32_t* o = &out[static_cast<size_t>(y) * area.w];
            for (int x = 0; x < area.w; ++x) {
                const Tap& vx = tx[static_cast<size_t>(x)];
                const uint32_t a = row0[vx.i0], b = row0[vx.i1], c = row1[vx.i0], e = row1[vx.i1];
                if (a == b && a == c && a == e) {
                    o[x] = toArgb(a);
                    continue;
                }
                o[x] = toArgb(Lerp(Lerp(a, b, vx.f), Lerp(c, e, vx.f), vy.f));
            }
        }
    }

    template <class ToPx>
    void DrawSprite(const Sprite& sp, const View& view, float kx, float ky, ToPx toPx) {
        const Object& o = sp.object();
        Vec2 pos = DrawnAt(o), ws = sp.WorldSize();
        if (!view.InView(pos, 0.5f * std::hypot(ws.x, ws.y))) return;
        Vec2 c = toPx(pos);
        FRect fr{c.x - ws.x * kx / 2, c.y - ws.y * ky / 2, ws.x * kx, ws.y * ky};
        if (fr.w < 0.25f || fr.h < 0.25f) return;
        double angle = -WorldRotation(o);
        float k = std::min(kx, ky), scale = std::fabs(o.worldScale());
        if (!sp.picture.empty()) {
            DrawPicture(sp.picture, fr, sp.color, k, angle, sp.flipX);
            if (sp.outline.a > 0 && sp.outlineWidth > 0)
                ShapeMask(fr, Sprite::Shape::Circle, 0, sp.outlineWidth * scale * k, sp.outline, angle);
        } else {
            float shortSide = std::min(fr.w, fr.h);
            float radius = sp.radius >= 0 ? sp.radius * scale * k : shortSide / 4;
            float band = sp.outline.a > 0 ? sp.outlineWidth * scale * k : 0;
            float ringW = sp.thickness >= 0 ? sp.thickness * scale * k : shortSide / 6;
            switch (sp.shape) {
                case Sprite::Shape::Rect:
                    if (angle == 0) {
                        FillRect(fr, sp.color);
                        if (band > 0) RectOutline(fr, band, sp.outline);
                    } else {
                        ShapeMask(fr, sp.shape, 0, 0, sp.color, angle);
                        if (band > 0) ShapeMask(fr, sp.shape, 0, band, sp.outline, angle);
                    }
                    break;
                case Sprite::Shape::RoundRect:
                    if (angle == 0) {
                        RoundRect(fr, radius, sp.color);
                        if (band > 0) RoundRect(fr, radius, sp.outline, band);
                    } else {
                        ShapeMask(fr, sp.shape, radius, 0, sp.color, angle);
                        if (band > 0) ShapeMask(fr, sp.shape, radius, band, sp.outline, angle);
                    }
                    break;
                case Sprite::Shape::Circle:
                    ShapeMask(fr, sp.shape, 0, 0, sp.color, angle);
                    if (band > 0) ShapeMask(fr, sp.shape, 0, band, sp.outline, angle);
                    break;
                case Sprite::Shape::Ring:
                    ShapeMask(fr, sp.shape, 0, std::max(1.f, ringW), sp.color, angle);
                    if (band > 0) {
                        ShapeMask(fr, sp.shape, 0, band, sp.outline, angle);
                        FRect inner = Inset(fr, ringW);
                        if (inner.w > 1 && inner.h > 1) ShapeMask(inner, sp.shape, 0, band, sp.outline, angle);
                    }
                    break;
            }
        }
        if (!sp.emblemPicture.empty()) {
            FRect e{fr.x + fr.w * 0.15f, fr.y + fr.h * 0.15f, fr.w * 0.7f, fr.h * 0.7f};
            DrawPicture(sp.emblemPicture, e, sp.emblemColor, k, angle);
        }
        if (!sp.emblem.empty()) Text(sp.emblem, fr, fr.h * 0.5f, true, 0, sp.emblemColor, 0, false, true);
    }

    template <class ToPx>
    void DrawLine(const Line& ln, float k, ToPx toPx) {
        if (ln.color.a == 0) return;
        const float half = std::max(0.5f, ln.width * k / 2);
        const SDL_Color col{ln.color.r, ln.color.g, ln.color.b, ln.color.a};
        std::vector<SDL_Vertex> verts;
        for (const auto& piece : ln.Pieces()) {
            for (size_t i = 1; i < piece.size(); ++i) {
                Vec2 a = toPx(piece[i - 1]), b = toPx(piece[i]);
                Vec2 d = b - a;
                float len = d.Length();
                if (len < 1e-3f) continue;
                Vec2 n{-d.y / len * half, d.x / len * half};
                SDL_Vertex q[4] = {{{a.x + n.x, a.y + n.y}, col, {0, 0}},
                                   {{b.x + n.x, b.y + n.y}, col, {0, 0}},
                                   {{b.x - n.x, b.y - n.y}, col, {0, 0}},
                                   {{a.x - n.x, a.y - n.y}, col, {0, 0}}};
                for (int idx : {0, 1, 2, 0, 2, 3}) verts.push_back(q[idx]);
            }
        }
        if (!verts.empty()) {
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(r, nullptr, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
        }
        // Round joints hide the notches between segments of a solid polyline.
        if (!ln.dashed && ln.points.size() > 2 && half >= 1.5f)
            for (size_t i = 1; i + 1 < ln.points.size(); ++i) {
                Vec2 p = toPx(ln.points[i]);
                ShapeMask({p.x - half, p.y - half, 2 * half, 2 * half}, Sprite::Shape::Circle, 0, 0, ln.color, 0);
            }
    }

    static std::vector<WorldItem> CollectWorld(Scene& scene) {
        std::vector<WorldItem> items;
        scene.ForEachObject([&](Object& o) {
            if (o.destroyed() || !o.activeInHierarchy()) return;
            const auto& comps = o.components();
            for (size_t i = 0; i < comps.size(); ++i) {
                Component* c = comps[i].get();
                int order = 0;
                if (auto* s = dynamic_cast<Sprite*>(c)) {
                    if (!s->Drawn()) continue;
                    order = s->order;
                } else if (auto* l = dynamic_cast<Line*>(c)) {
                    if (!l->Drawn()) continue;
                    order = l->order;
                } else if (auto* t = dynamic_cast<TileLayer*>(c)) {
                    if (!t->Drawn()) continue;
                    order = t->order;
                } else {
                    continue;
                }
                items.push_back({order, WorldZ(o), o.id(), i, c});
            }
        });
        std::sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
            if (a.order != b.order) return a.order < b.order;
            if (a.z != b.z) return a.z > b.z;
            if (a.id != b.id) return a.id < b.id;
            return a.index < b.index;
        });
        return items;
    }

    // ------------------------------------------------------------ the interface

    /// The inside of a panel (output pixels) that is worth keeping as drawn: a plain opaque
    /// panel with widgets on it, large, wholly in the clip and not under something drawn later.
    bool Keepable(const Widget& w, const FRect& fr, float k, float opacity, SDL_Rect& inside) const {
        if (!fpx || baking || w.type != WidgetType::Panel || !w.picture.empty() || w.children.empty()) return false;
        if (WithAlpha(w.color, Alpha(w.color) * opacity).a != 255) return false;
        constexpr long kLeastPixels = 64 * 64;
        inside = Inside(fr, w.cornerRadius * k);
        if (long(inside.w) * inside.h < kLeastPixels) return false;
        const SDL_Rect clip = FrameClip();
        SDL_Rect in;
        if (!SDL_IntersectRect(&clip, &inside, &in) || !SameRect(in, inside)) return false;
        return covered.w == 0 || !SDL_HasIntersection(&covered, &inside);
    }

    /// Keeps the frame's pixels of `inside` as the picture of `look`.
    void KeepLook(KeptLook& kept, const SDL_Rect& inside, uint64_t look) {
        if (!kept.tex.texture || kept.tex.w != inside.w || kept.tex.h != inside.h) {
            if (kept.tex.texture) SDL_DestroyTexture(kept.tex.texture);
            kept.tex = Tex{SDL_CreateTexture(r, kTextureFormat, Access(), inside.w, inside.h), inside.w, inside.h, 0, frame};
            Expose(kept.tex);
        }
        kept.kept = false;
        if (!kept.tex.texture || !kept.tex.px) return;
        SDL_RenderFlush(r);
        SDL_UpdateTexture(kept.tex.texture, nullptr, fpx + static_cast<ptrdiff_t>(inside.y) * fpitch + inside.x, fpitch * 4);
        kept.look = look;
        kept.kept = true;
    }

    void DrawWidget(Widget& w, Xform xf, float opacity) {
        if (!w.shown) return;
        if (&w == coverer) covered = {};  // the window itself and what comes after it show
        opacity *= std::clamp(w.opacity, 0.f, 1.f);
        if (w.scale != 1.f && std::isfinite(w.scale)) xf = xf.ScaledAbout(w.rect.Centre(), std::max(0.f, w.scale));
        if (opacity <= 0.003f || xf.k <= 0) return;
        SDL_Rect inside;
        if (!Keepable(w, xf.Map(w.rect), xf.k, opacity, inside)) return DrawWidgetLook(w, xf, opacity);
        LookHash hash;
        hash.Add(w);
        hash.F(xf.k), hash.F(xf.t.x), hash.F(xf.t.y), hash.F(opacity), hash.Word(Art::Generation());
        const uint64_t look = hash.h;
        KeptLook& kept = keptLooks[w.id];
        kept.used = frame;
        if (kept.kept && kept.look == look && SameRect(kept.at, inside)) {
            // Only what reaches out of the inside is drawn; the inside is the kept picture.
            const SDL_Rect before = covered;
            covered = inside;
            DrawWidgetLook(w, xf, opacity);
            covered = before;
            DirectCopy(kept.tex, nullptr, inside, false);
            return;
        }
        DrawWidgetLook(w, xf, opacity);
        // A look that stays for a second frame is worth keeping.
        if (kept.seen == look && SameRect(kept.at, inside)) KeepLook(kept, inside, look);
        kept.seen = look;
        kept.at = inside;
    }

    void DrawWidgetLook(Widget& w, Xform xf, float opacity) {
        const FRect fr = xf.Map(w.rect);
        const float k = xf.k;
        auto faded = [opacity](Color c) { return WithAlpha(c, Alpha(c) * opacity); };

        // A widget scrolled out of its list (or off the screen) draws nothing of its own; its
        // shadow reaches a little beyond it.
        const float reach = 16 * k;
        const bool shows = Shows(Snap({fr.x - reach, fr.y - reach, fr.w + 2 * reach, fr.h + 2 * reach}));
        if (shows) switch (w.type) {
            case WidgetType::Panel: DrawPanel(w, fr, k, faded, true); break;
            case WidgetType::Image: DrawImage(w, fr, k, faded); break;
            case WidgetType::Text:
                Text(w.text, fr, w.fontSize * k, w.bold, w.align, faded(w.color), 0, true, Luminance(w.color) > 0.75f);
                break;
            case WidgetType::Button: DrawButton(w, fr, k, faded); break;
            case WidgetType::Slider: DrawSlider(w, fr, k, faded); break;
            case WidgetType::InputField: DrawInput(w, fr, k, faded); break;
            case WidgetType::Joystick: DrawJoystick(w, fr, k, faded); break;
            case WidgetType::ScrollList:
            case WidgetType::Grid:
                if (w.outline.a > 0) RoundRect(fr, w.cornerRadius * k, faded(w.outline), std::max(1.f, 2 * k));
                break;
        }

        const bool list = w.type == WidgetType::ScrollList || w.type == WidgetType::Grid;
        if (list) PushClip(fr);
        for (auto& c : w.children) DrawWidget(*c, xf, opacity);
        if (list) {
            PopClip();
            float maxScroll = ui::Canvas::MaxScroll(w);
            if (maxScroll > 0 && w.rect.h > 0) {
                // A slim bar shows that there is more to scroll and where we are.
                float content = maxScroll + w.rect.h;
                float barH = std::max(24 * k, fr.h * w.rect.h / content);
                float barY = fr.y + (fr.h - barH) * std::clamp(w.scroll / maxScroll, 0.f, 1.f);
                RoundRect({fr.x + fr.w - 6 * k, barY, 4 * k, barH}, 2 * k, faded({255, 255, 255, 90}));
            }
        }
    }

    template <class Faded>
    void DrawPanel(const Widget& w, FRect fr, float k, Faded faded, bool shadow) {
        Color fill = faded(w.color);
        float radius = w.cornerRadius * k;
        bool fullScreen = w.rect.w >= ui::Canvas::kWidth - 1 && w.rect.h >= ui::Canvas::kHeight - 1;
        if (shadow && radius > 0 && fill.a > 200 && !fullScreen)
            Shadow(fr, radius, k, 0.3f * Alpha(fill), fill.a == 255 && w.picture.empty() ? Inside(fr, radius) : SDL_Rect{});
        if (!w.picture.empty())
            DrawPicture(w.picture, fr, fill, k);
        else
            RoundRect(fr, radius, fill);
        if (w.outline.a > 0) RoundRect(fr, radius, faded(w.outline), std::max(1.f, 2 * k));
    }

    template <class Faded>
    void DrawImage(const Widget& w, FRect fr, float k, Faded faded) {
        float f = std::clamp(w.fill, 0.f, 1.f);
        if (f <= 0) return;
        bool cut = f < 1;
        if (cut) PushClip({fr.x, fr.y, fr.w * f, fr.h});
        DrawPanel(w, fr, k, faded, false);
        if (cut) PopClip();
    }

    template <class Faded>
    void DrawButton(const Widget& w, FRect fr, float k, Faded faded) {
        Color base = w.color;
        if (!w.interactable) base = MixColor(base, {128, 132, 140, base.a}, 0.55f);
        if (w.pressed && w.interactable) base = Scaled(base, 0.88f);
        Color fill = faded(base);
        if (!w.interactable) fill.a = static_cast<uint8_t>(fill.a * 0.7f);
        float radius = (w.cornerRadius > 0 ? w.cornerRadius : std::min(w.rect.h * 0.3f, 16.f)) * k;
        float lip = std::min(4 * k, fr.h * 0.1f);
        float sink = (w.pressed && w.interactable) ? lip * 0.75f : 0;
        FRect face{fr.x, fr.y + sink, fr.w, fr.h - lip};

        if (!w.picture.empty()) {
            if (fill.a > 200) Shadow(fr, radius, k, 0.28f * Alpha(fill));
            DrawPicture(w.picture, {fr.x, fr.y + sink, fr.w, fr.h}, fill, k);
            face = {fr.x, fr.y + sink, fr.w, fr.h};
        } else if (fill.a > 0) {
            if (fill.a > 200)
                Shadow(fr, radius, k, 0.3f * Alpha(fill) * (w.interactable ? 1.f : 0.5f), fill.a == 255 ? Inside(fr, radius) : SDL_Rect{});
            {
                // The lip shows only below the face.
                const SDL_Rect before = covered;
                if (covered.w == 0 && fill.a == 255) covered = Inside(face, radius);
                RoundRect(fr, radius, Scaled(fill, 0.68f));
                covered = before;
            }
            RoundRect(face, radius, fill);
            // A soft light on the upper half gives the face a little volume.
            PushClip({face.x, face.y, face.w, face.h * 0.5f});
            RoundRect(Inset(face, 1.5f * k), std::max(0.f, radius - 1.5f * k), WithAlpha({255, 255, 255, 255}, 0.07f * Alpha(fill)));
            PopClip();
        }
        if (w.outline.a > 0) RoundRect(fr, radius, faded(w.outline), std::max(1.f, 2 * k));
        Color text = Luminance(base) > 0.62f ? kDarkText : Color{255, 255, 255, 255};
        text = faded(text);
        if (!w.interactable) text.a = static_cast<uint8_t>(text.a * 0.65f);
        Text(w.text, face, w.fontSize * k, w.bold, w.align, text, 10 * k, true, Luminance(text) > 0.5f);
    }

    template <class Faded>
    void DrawSlider(const Widget& w, FRect fr, float k, Faded faded) {
        float span = w.maxValue - w.minValue;
        float t = span > 0 ? std::clamp((w.value - w.minValue) / span, 0.f, 1.f) : 0.f;
        float handle = std::clamp(fr.h * 0.9f, 14 * k, 40 * k);
        float track = std::clamp(fr.h * 0.32f, 4 * k, 14 * k);
        float x0 = fr.x + handle / 2, x1 = fr.x + fr.w - handle / 2;
        float cy = fr.y + fr.h / 2;
        float hx = x0 + (x1 - x0) * t;
        float dim = w.interactable ? 1.f : 0.55f;
        // A slider nobody can drag is a bar that fills: the whole height, no handle.
        const bool bar = !w.interactable;
        if (bar) {
            track = std::min(fr.h, 14 * k);
            hx = fr.x + fr.w * t;
            dim = 1.f;
        }
        FRect tr{fr.x, cy - track / 2, fr.w, track};
        RoundRect(tr, track / 2, faded(WithAlpha({0, 0, 0, 255}, 0.35f)));
        if (bar) {
            if (t > 0) {
                PushClip({fr.x, fr.y, hx - fr.x, fr.h});
                RoundRect(tr, track / 2, faded(w.color));
                PopClip();
            }
            return;
        }
        PushClip({fr.x, fr.y, hx - fr.x, fr.h});
        RoundRect(tr, track / 2, faded(WithAlpha(w.color, Alpha(w.color) * dim)));
        PopClip();
        FRect hd{hx - handle / 2, cy - handle / 2, handle, handle};
        RoundRect({hd.x, hd.y + 2 * k, hd.w, hd.h}, handle / 2, faded(WithAlpha({0, 0, 0, 255}, 0.3f)), 0, 4 * k);
        ShapeMask(hd, Sprite::Shape::Circle, 0, 0, faded(WithAlpha({250, 250, 250, 255}, dim)), 0);
        ShapeMask(hd, Sprite::Shape::Circle, 0, std::max(1.f, 1.5f * k), faded({0, 0, 0, 70}), 0);
    }

    template <class Faded>
    void DrawInput(const Widget& w, FRect fr, float k, Faded faded) {
        float radius = (w.cornerRadius > 0 ? w.cornerRadius : 10) * k;
        Color fill = faded(w.color);
        RoundRect(fr, radius, fill);
        Color edge = w.focused ? kAccent : (w.outline.a > 0 ? w.outline : Color{0, 0, 0, 70});
        RoundRect(fr, radius, faded(edge), std::max(1.f, (w.focused ? 2.5f : 1.5f) * k));
        Color ink = Luminance(w.color) > 0.55f ? kDarkText : Color{240, 240, 240, 255};
        if (!w.interactable) ink.a = 150;
        const float pad = 14 * k;
        PushClip(Inset(fr, 2 * k));
        int drawn = 0;
        if (!w.text.empty())
            drawn = Text(w.text, fr, w.fontSize * k, w.bold, -1, faded(ink), pad, false);
        else if (!w.placeholder.empty())
            Text(w.placeholder, fr, w.fontSize * k, false, -1, faded(WithAlpha(ink, 0.45f)), pad, false);
        if (w.focused) {
            float h = w.fontSize * k * 1.1f;
            FillRect({fr.x + pad + drawn + 1 * k, fr.y + (fr.h - h) / 2, std::max(1.f, 2 * k), h}, faded(kAccent));
        }
        PopClip();
    }

    template <class Faded>
    void DrawJoystick(const Widget& w, FRect fr, float k, Faded faded) {
        float d = std::min(fr.w, fr.h);
        FRect base{fr.x + (fr.w - d) / 2, fr.y + (fr.h - d) / 2, d, d};
        ShapeMask(base, Sprite::Shape::Circle, 0, 0, faded(WithAlpha(w.color, Alpha(w.color) * 0.22f)), 0);
        ShapeMask(base, Sprite::Shape::Ring, 0, std::max(1.f, 3 * k), faded(WithAlpha({255, 255, 255, 255}, 0.6f)), 0);
        float knob = d * 0.44f;
        Vec2 s = w.stick;
        float len = s.Length();
        if (len > 1) s = s * (1 / len);
        float reach = (d - knob) / 2;
        float cx = base.x + d / 2 + s.x * reach, cy = base.y + d / 2 - s.y * reach;
        FRect kn{cx - knob / 2, cy - knob / 2, knob, knob};
        RoundRect({kn.x, kn.y + 3 * k, kn.w, kn.h}, knob / 2, faded(WithAlpha({0, 0, 0, 255}, 0.3f)), 0, 5 * k);
        ShapeMask(kn, Sprite::Shape::Circle, 0, 0, faded(WithAlpha({255, 255, 255, 255}, 0.88f)), 0);
        ShapeMask(kn, Sprite::Shape::Circle, 0, std::max(1.f, 1.5f * k), faded({0, 0, 0, 60}), 0);
    }

    // ------------------------------------------------------------ the frame

    /// The largest plain opaque panel that covers at least a quarter of the screen, drawn as it
    /// is (fully opaque, unscaled, not in a scrolling list), and the part of the screen it covers.
    void FindCoverer(const Widget& w, const Xform& xf, const SDL_Rect& screenPx) {
        if (!w.shown || w.opacity < 1.f || w.scale != 1.f) return;
        if (w.type == WidgetType::ScrollList || w.type == WidgetType::Grid) return;
        if (w.type == WidgetType::Panel && w.picture.empty() && w.color.a == 255) {
            const SDL_Rect in = Inside(xf.Map(w.rect), w.cornerRadius * xf.k);
            const long area = long(in.w) * in.h, best = long(covered.w) * covered.h;
            if (area * 4 >= long(screenPx.w) * screenPx.h && area > best) {
                coverer = &w;
                covered = in;
            }
        }
        for (const auto& c : w.children) FindCoverer(*c, xf, screenPx);
    }

    void DrawScene(Scene& scene) {
        ++frame;
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(r, &ow, &oh);
        fpx = nullptr;
        if (direct && surface && surface->format->format == kTextureFormat && surface->w == ow && surface->h == oh &&
            !SDL_MUSTLOCK(surface)) {
            fpx = static_cast<uint32_t*>(surface->pixels);
            fpitch = surface->pitch / 4, fw = surface->w, fh = surface->h;
        }
        lb = Letterbox::Fit(ow, oh);
        clips.clear();
        SDL_RenderSetClipRect(r, nullptr);
        FRect screen{lb.offsetX, lb.offsetY, ui::Canvas::kWidth * lb.scale, ui::Canvas::kHeight * lb.scale};
        // Each filled screen costs the software renderers a good part of a frame: the bars
        // are cleared only when there are bars, and the world's colour only shows where no
        // camera fills its view.
        const SDL_Rect screenPx = Snap(screen);
        if (screenPx.x > 0 || screenPx.y > 0 || screenPx.w < ow || screenPx.h < oh) {
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, kLetterboxColor.r, kLetterboxColor.g, kLetterboxColor.b, 255);
            SDL_RenderClear(r);
        }
        PushClip(screen);

        // An opaque window over most of the screen hides the world and the interface before it.
        ui::Widget& root = scene.ui();
        ui::Canvas::Layout(root);
        const Xform rootXf{lb.scale, {lb.offsetX, lb.offsetY}};
        coverer = nullptr;
        covered = {};
        FindCoverer(root, rootXf, screenPx);

        // The world, through the main camera, then through the others (minimaps) on top.
        std::vector<WorldItem> items = CollectWorld(scene);
        Camera* main = Camera::Main(scene);
        std::vector<View> views;
        auto viewOf = [](const Camera& cam) {
            View v = cam.view();
            v.centre = v.centre + (DrawnAt(cam.object()) - cam.object().position());
            return v;
        };
        if (main) {
            views.push_back(viewOf(*main));
        } else {
            // No camera: one world unit per layout unit, the origin at the screen's centre.
            View v;
            v.size = ui::Canvas::kHeight / 2;
            views.push_back(v);
        }
        std::vector<Color> backgrounds{main ? main->background : Color{0, 0, 0, 0}};
        const ui::Rect& mainPort = views.front().viewport;
        const bool mainPortWhole = mainPort.x <= 0 && mainPort.y <= 0 && mainPort.x + mainPort.w >= ui::Canvas::kWidth &&
                                   mainPort.y + mainPort.h >= ui::Canvas::kHeight;
        const bool mainCovers = backgrounds.front().a == 255 && mainPortWhole;
        for (auto* cam : scene.FindComponents<Camera>())
            if (cam != main && cam->ActiveAndEnabled() && !cam->object().destroyed()) {
                views.push_back(viewOf(*cam));
                backgrounds.push_back(cam->background);
            }
        // Where the ground's chunks, opaque and ready, fill a camera's view, nothing is filled
        // under them.
        std::vector<bool> groundCovers(views.size());
        std::vector<FRect> ports(views.size());
        for (size_t i = 0; i < views.size(); ++i) {
            const ui::Rect& vp = views[i].viewport;
            const Vec2 a = lb.ToPixels({vp.x, vp.y});
            ports[i] = {a.x, a.y, vp.w * lb.scale, vp.h * lb.scale};
            auto toPx = [&](Vec2 w) { return lb.ToPixels(views[i].WorldToScreen(w)); };
            SDL_Rect port;
            const SDL_Rect viewPx = Snap(ports[i]);
            if (SDL_IntersectRect(&viewPx, &screenPx, &port)) groundCovers[i] = GroundCovers(items, views[i], toPx, port);
        }
        if (!mainCovers && !(mainPortWhole && groundCovers.front())) FillRect(screen, kWorldColor);
        rowsAheadLeft = kRowsAheadPerFrame;
        for (size_t i = 0; i < views.size(); ++i) {
            PushClip(ports[i]);
            if (!groundCovers[i]) FillRect(ports[i], backgrounds[i]);
            if (!items.empty()) DrawWorld(scene, views[i], items, main && i == 0);
            PopClip();
        }
        if (main) {
            lastCentre = views.front().centre;
            hasLastCentre = true;
        }

        // The interface.
        DrawWidget(root, rootXf, 1.f);
        covered = {};
        PopClip();
        SDL_RenderSetClipRect(r, nullptr);
        fpx = nullptr;
        Evict();
    }
};

// ====================================================================== SdlRenderer

namespace {
void InitText() {
    if (!TTF_WasInit() && TTF_Init() != 0) Log::Write(std::string("Renderer: text is off: ") + TTF_GetError());
    static bool imageReady = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    (void)imageReady;
}
}  // namespace

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlRenderer::~SdlRenderer() = default;

std::unique_ptr<SdlRenderer> SdlRenderer::ForWindow(SDL_Window* window) {
    InitText();
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    // A software renderer shows its frames through the window's own surface; left alone, SDL
    // would show that surface through an OpenGL texture, which costs more than the drawing
    // where OpenGL itself runs in software.
    auto plainSurface = [] { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); };
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver && SDL_strcasecmp(driver, "software") == 0) plainSurface();
    impl->r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!impl->r) {
        Log::Write(std::string("Renderer: no accelerated renderer (") + SDL_GetError() + "), using the software one");
        plainSurface();
        impl->r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!impl->r) {
        Log::Write(std::string("Renderer: cannot draw into the window: ") + SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(impl->r, &info);
    impl->isSoftware = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    impl->hasVsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Log::Write(std::string("Renderer: ") + (info.name ? info.name : "?") + (impl->hasVsync ? ", vsync" : ""));
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::Offscreen(int width, int height, Copies copies) {
    InitText();
    auto impl = std::make_unique<Impl>();
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (impl->surface) impl->r = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->r) {
        Log::Write(std::string("Renderer: cannot make an offscreen surface: ") + SDL_GetError());
        return nullptr;
    }
    impl->isSoftware = true;
    impl->direct = copies == Copies::Own && DirectDrawingMatchesSdl();
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

void SdlRenderer::Draw(Scene& scene) { impl_->DrawScene(scene); }

void SdlRenderer::Render(Scene& scene) {
    impl_->DrawScene(scene);
    if (Engine::Exists()) Engine::Get().outputScale = impl_->lb.scale;
    SDL_RenderPresent(impl_->r);
}

bool SdlRenderer::Screenshot(Scene& scene, const std::string& path) {
    bool ownSize = impl_->surface && impl_->surface->w == 540 && impl_->surface->h == 960;
    if (!ownSize) {
        if (!impl_->shot) impl_->shot = Offscreen(540, 960);
        return impl_->shot && impl_->shot->Screenshot(scene, path);
    }
    impl_->DrawScene(scene);
    SDL_RenderFlush(impl_->r);
    if (IMG_SavePNG(impl_->surface, path.c_str()) != 0) {
        Log::Write("Screenshot: cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    return true;
}

Pixels SdlRenderer::ReadPixels() const {
    SDL_RenderFlush(impl_->r);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->r, &w, &h);
    Pixels px(w, h);
    if (w > 0 && h > 0 &&
        SDL_RenderReadPixels(impl_->r, nullptr, SDL_PIXELFORMAT_RGBA8888, px.rgba.data(), w * 4) != 0)
        return {};
    return px;
}

Vec2 SdlRenderer::WindowToLayout(Vec2 p) const {
    float sx = 1, sy = 1;
    if (impl_->window) {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(impl_->window, &ww, &wh);
        SDL_GetRendererOutputSize(impl_->r, &ow, &oh);
        if (ww > 0 && wh > 0) sx = float(ow) / ww, sy = float(oh) / wh;
        Letterbox lb = Letterbox::Fit(ow, oh);
        return lb.ToLayout({p.x * sx, p.y * sy});
    }
    return impl_->lb.ToLayout(p);
}

Letterbox SdlRenderer::letterbox() const { return impl_->lb; }
bool SdlRenderer::software() const { return impl_->isSoftware; }
bool SdlRenderer::vsync() const { return impl_->hasVsync; }
SDL_Renderer* SdlRenderer::sdl() const { return impl_->r; }
size_t SdlRenderer::CachedTextures() const {
    return impl_->pictures.size() + impl_->masks.size() + impl_->texts.size() + impl_->baked.size();
}
size_t SdlRenderer::CachedChunks() const {
    return static_cast<size_t>(std::count_if(impl_->chunkTextures.begin(), impl_->chunkTextures.end(),
                                             [](const auto& c) { return c.second.tex.texture != nullptr; }));
}
size_t SdlRenderer::ChunkBytes() const {
    size_t bytes = 0;
    for (const auto& [k, c] : impl_->chunkTextures)
        if (c.tex.texture) bytes += Impl::Bytes(c.tex) + c.picture.rgba.size() * sizeof(uint32_t) + c.tex.blocks.size();
    return bytes + impl_->scratch.rgba.size() * sizeof(uint32_t);
}

}  // namespace platform::sdl

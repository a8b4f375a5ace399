#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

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
constexpr size_t kMaxTextTextures = 600;

struct FRect {
    float x = 0, y = 0, w = 0, h = 0;
};

FRect Inset(FRect r, float d) { return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }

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

struct Tex {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    int slice = 0;
    uint64_t used = 0;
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

    std::unordered_map<std::string, Tex> pictures, masks, texts;
    /// Chunk pictures of tile layers drawn from tile sheets, made again when a chunk's stamp
    /// changes (the stamp is unique, so a new layer at an old address is no confusion).
    struct ChunkTex {
        Tex tex;
        uint64_t stamp = 0;
        bool opaque = false;
        /// The chunk already scaled to its size on screen: a stretched copy every frame costs
        /// the software renderers most of a map frame, a plain copy next to nothing.
        Tex scaled;
    };
    std::map<std::tuple<const TileLayer*, int, int>, ChunkTex> chunkTextures;
    std::map<std::pair<bool, int>, TTF_Font*> fonts;
    bool fontMissingLogged = false;
    std::vector<SDL_Rect> clips;
    std::unique_ptr<SdlRenderer> shot;  // 540x960 offscreen for screenshots of a window

    ~Impl() {
        for (auto* cache : {&pictures, &masks, &texts})
            for (auto& [k, t] : *cache) SDL_DestroyTexture(t.texture);
        for (auto& [k, c] : chunkTextures) {
            SDL_DestroyTexture(c.tex.texture);
            if (c.scaled.texture) SDL_DestroyTexture(c.scaled.texture);
        }
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        if (r) SDL_DestroyRenderer(r);
        if (surface) SDL_FreeSurface(surface);
    }

    // ------------------------------------------------------------ textures

    SDL_Texture* MakeTexture(const Pixels& px, bool linear) {
        if (px.empty()) return nullptr;
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, px.w, px.h);
        if (!t) {
            Log::Write(std::string("Renderer: cannot make a texture: ") + SDL_GetError());
            return nullptr;
        }
        SDL_UpdateTexture(t, nullptr, px.rgba.data(), px.w * 4);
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
            Tex t{MakeTexture(px, true), px.w, px.h, px.slice, 0};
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
            it = masks.emplace(key, Tex{MakeTexture(px, false), px.w, px.h, 0, 0}).first;
        }
        it->second.used = frame;
        return it->second.texture ? &it->second : nullptr;
    }

    void Evict() {
        for (auto* cache : {&pictures, &masks, &texts})
            for (auto it = cache->begin(); it != cache->end();) {
                if (frame - it->second.used > kEvictAfterFrames) {
                    SDL_DestroyTexture(it->second.texture);
                    it = cache->erase(it);
                } else {
                    ++it;
                }
            }
        for (auto it = chunkTextures.begin(); it != chunkTextures.end();) {
            if (frame - it->second.tex.used > kEvictAfterFrames) {
                SDL_DestroyTexture(it->second.tex.texture);
                if (it->second.scaled.texture) SDL_DestroyTexture(it->second.scaled.texture);
                it = chunkTextures.erase(it);
            } else {
                ++it;
            }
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

    void FillRect(FRect fr, Color c) {
        if (c.a == 0 || fr.w <= 0 || fr.h <= 0) return;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        // Snap both edges so neighbouring rectangles meet without gaps or overlaps.
        SDL_Rect rc{static_cast<int>(std::lround(fr.x)), static_cast<int>(std::lround(fr.y)), 0, 0};
        rc.w = static_cast<int>(std::lround(fr.x + fr.w)) - rc.x;
        rc.h = static_cast<int>(std::lround(fr.y + fr.h)) - rc.y;
        if (rc.w > 0 && rc.h > 0) SDL_RenderFillRect(r, &rc);
    }

    void RectOutline(FRect fr, float t, Color c) {
        t = std::min({t, fr.w / 2, fr.h / 2});
        FillRect({fr.x, fr.y, fr.w, t}, c);
        FillRect({fr.x, fr.y + fr.h - t, fr.w, t}, c);
        FillRect({fr.x, fr.y + t, t, fr.h - 2 * t}, c);
        FillRect({fr.x + fr.w - t, fr.y + t, t, fr.h - 2 * t}, c);
    }

    void Copy(const Tex& t, const SDL_Rect* src, const SDL_Rect& dst, Color c) {
        SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t.texture, c.a);
        SDL_RenderCopy(r, t.texture, src, &dst);
    }

    static SDL_Rect Snap(FRect fr) {
        int x0 = static_cast<int>(std::lround(fr.x)), y0 = static_cast<int>(std::lround(fr.y));
        int x1 = static_cast<int>(std::lround(fr.x + fr.w)), y1 = static_cast<int>(std::lround(fr.y + fr.h));
        return {x0, y0, x1 - x0, y1 - y0};
    }

    /// Draws a texture 9-sliced: corners of `corner` texture pixels stay unscaled, shown
    /// `dstCorner` output pixels wide; edges and centre stretch.
    void NineSlice(const Tex& t, int corner, float dstCorner, FRect fr, Color c) {
        SDL_Rect d = Snap(fr);
        int dc = static_cast<int>(std::lround(std::min({dstCorner, d.w / 2.f, d.h / 2.f})));
        corner = std::min({corner, t.w / 2, t.h / 2});
        if (dc <= 0 || corner <= 0) {
            Copy(t, nullptr, d, c);
            return;
        }
        const int sx[4] = {0, corner, t.w - corner, t.w}, sy[4] = {0, corner, t.h - corner, t.h};
        const int dx[4] = {d.x, d.x + dc, d.x + d.w - dc, d.x + d.w}, dy[4] = {d.y, d.y + dc, d.y + d.h - dc, d.y + d.h};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                SDL_Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
                SDL_Rect o{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                if (s.w > 0 && s.h > 0 && o.w > 0 && o.h > 0) Copy(t, &s, o, c);
            }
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
            std::string key = "rr" + std::to_string(m) + ":" + std::to_string(radius) + ":" + std::to_string(thickness) +
                              ":" + std::to_string(b);
            if (const Tex* t = Mask(key, [=] { return RoundRectMask(m, m, radius, thickness, static_cast<float>(b)); }))
                NineSlice(*t, corner, static_cast<float>(corner), dst, c);
        } else if (d.w > 0 && d.h > 0) {
            std::string key = "rf" + std::to_string(d.w) + "x" + std::to_string(d.h) + ":" + std::to_string(radius) + ":" +
                              std::to_string(thickness) + ":" + std::to_string(b);
            if (const Tex* t = Mask(key, [=] { return RoundRectMask(d.w, d.h, radius, thickness, static_cast<float>(b)); }))
                Copy(*t, nullptr, d, c);
        }
    }

    void Shadow(FRect fr, float radius, float k, float alpha) {
        RoundRect({fr.x, fr.y + 3 * k, fr.w, fr.h}, radius + 2 * k, WithAlpha({0, 0, 0, 255}, alpha), 0, 8 * k);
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
                          std::to_string(radius) + ":" + std::to_string(thickness);
        const Tex* t = Mask(key, [=] {
            return ellipse ? EllipseMask(w, h, thickness) : RoundRectMask(w, h, radius, thickness);
        });
        if (!t) return;
        SDL_FRect d{fr.x + (fr.w - w) / 2, fr.y + (fr.h - h) / 2, static_cast<float>(w), static_cast<float>(h)};
        SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t->texture, c.a);
        if (angle == 0) {
            SDL_Rect di{static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)), w, h};
            SDL_RenderCopy(r, t->texture, nullptr, &di);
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
            SDL_Rect d = Snap(fr);
            SDL_RenderCopy(r, t->texture, nullptr, &d);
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
                tex.texture = SDL_CreateTextureFromSurface(r, s);
                tex.w = w;
                tex.h = h;
                if (tex.texture) SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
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
            Copy(*t, nullptr, s, {0, 0, 0, static_cast<uint8_t>(c.a * 0.45f)});
        }
        Copy(*t, nullptr, d, {255, 255, 255, c.a});
        return t->w;
    }

    // ------------------------------------------------------------ the world

    void DrawWorld(Scene& scene, const View& view, const std::vector<WorldItem>& items) {
        const Vec2 k = view.Scale();
        const float kx = k.x * lb.scale, ky = k.y * lb.scale;
        auto toPx = [&](Vec2 w) { return lb.ToPixels(view.WorldToScreen(w)); };
        for (const auto& item : items) {
            if (auto* tl = dynamic_cast<TileLayer*>(item.component))
                DrawTiles(*tl, view, kx, ky, toPx);
            else if (auto* sp = dynamic_cast<Sprite*>(item.component))
                DrawSprite(*sp, view, kx, ky, toPx);
            else if (auto* ln = dynamic_cast<Line*>(item.component))
                DrawLine(*ln, std::min(kx, ky), toPx);
        }
        (void)scene;
    }

    template <class ToPx>
    void DrawTiles(const TileLayer& tl, const View& view, float kx, float ky, ToPx toPx) {
        if (tl.width() <= 0 || tl.height() <= 0 || tl.cellSize <= 0) return;
        if (tl.HasSheets()) return DrawTileChunks(tl, view, toPx);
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
                    SDL_Rect d = Snap(fr);
                    Copy(*t, nullptr, d, {255, 255, 255, 255});
                }
            }
        (void)kx, (void)ky;
    }

    /// A sheet layer: only the chunks in view, each one picture.
    template <class ToPx>
    void DrawTileChunks(const TileLayer& tl, const View& view, ToPx toPx) {
        const Vec2 half = view.HalfExtents();
        const TileLayer::ChunkRange cr = tl.ChunksIn(view.centre - half, view.centre + half);
        const auto alpha = static_cast<uint8_t>(std::lround(std::clamp(tl.opacity, 0.f, 1.f) * 255));
        if (alpha == 0) return;
        for (int cy = cr.r0; cy <= cr.r1; ++cy)
            for (int cx = cr.c0; cx <= cr.c1; ++cx) {
                const uint64_t stamp = tl.ChunkStamp(cx, cy);
                ChunkTex& ct = chunkTextures[{&tl, cx, cy}];
                if (ct.stamp != stamp) {
                    if (ct.tex.texture) SDL_DestroyTexture(ct.tex.texture);
                    if (ct.scaled.texture) SDL_DestroyTexture(ct.scaled.texture);
                    ct.scaled = Tex{};
                    const Pixels px = tl.ComposeChunk(cx, cy);
                    ct.tex = Tex{MakeTexture(px, true), px.w, px.h, 0, 0};
                    ct.stamp = stamp;
                    ct.opaque = !px.empty() && std::all_of(px.rgba.begin(), px.rgba.end(), [](uint32_t c) { return (c & 0xFF) == 0xFF; });
                }
                ct.tex.used = frame;
                if (!ct.tex.texture) continue;
                // Ground that covers its chunk is copied without blending, which costs far less.
                SDL_SetTextureBlendMode(ct.tex.texture, ct.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                const Vec2 at = tl.ChunkTopLeft(cx, cy), size = tl.ChunkWorldSize(cx, cy);
                const Vec2 p0 = toPx(at), p1 = toPx({at.x + size.x, at.y - size.y});
                // A fixed size for the scale (a pixel more rather than a gap between chunks).
                const int w = static_cast<int>(std::ceil(p1.x - p0.x - 0.01f)), h = static_cast<int>(std::ceil(p1.y - p0.y - 0.01f));
                const Tex* shown = &ct.tex;
                if ((w != ct.tex.w || h != ct.tex.h) && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
                    if (ct.scaled.w != w || ct.scaled.h != h || !ct.scaled.texture) ScaleChunk(ct, w, h);
                    if (ct.scaled.texture) shown = &ct.scaled;
                }
                SDL_SetTextureBlendMode(shown->texture, ct.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                const SDL_Rect d{static_cast<int>(std::lround(p0.x)), static_cast<int>(std::lround(p0.y)),
                                 shown == &ct.tex ? Snap({p0.x, p0.y, p1.x - p0.x, p1.y - p0.y}).w : w,
                                 shown == &ct.tex ? Snap({p0.x, p0.y, p1.x - p0.x, p1.y - p0.y}).h : h};
                Copy(*shown, nullptr, d, {255, 255, 255, alpha});
            }
    }

    /// Makes the chunk's picture at w x h output pixels, once (again only when the size changes).
    void ScaleChunk(ChunkTex& ct, int w, int h) {
        if (ct.scaled.texture) SDL_DestroyTexture(ct.scaled.texture);
        ct.scaled = Tex{};
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!t) return;
        SDL_Texture* before = SDL_GetRenderTarget(r);
        Uint8 cr = 0, cg = 0, cb = 0, ca = 0;
        SDL_GetRenderDrawColor(r, &cr, &cg, &cb, &ca);
        if (SDL_SetRenderTarget(r, t) != 0) {
            SDL_DestroyTexture(t);
            return;
        }
        SDL_RenderSetClipRect(r, nullptr);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_RenderClear(r);
        SDL_SetTextureBlendMode(ct.tex.texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureAlphaMod(ct.tex.texture, 255);
        SDL_SetTextureColorMod(ct.tex.texture, 255, 255, 255);
        SDL_RenderCopy(r, ct.tex.texture, nullptr, nullptr);
        SDL_SetRenderTarget(r, before);
        SDL_SetRenderDrawColor(r, cr, cg, cb, ca);
        ApplyClip();
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        ct.scaled = Tex{t, w, h, 0, frame};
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

    void DrawWidget(Widget& w, Xform xf, float opacity) {
        if (!w.shown) return;
        opacity *= std::clamp(w.opacity, 0.f, 1.f);
        if (w.scale != 1.f && std::isfinite(w.scale)) xf = xf.ScaledAbout(w.rect.Centre(), std::max(0.f, w.scale));
        if (opacity <= 0.003f || xf.k <= 0) return;
        const FRect fr = xf.Map(w.rect);
        const float k = xf.k;
        auto faded = [opacity](Color c) { return WithAlpha(c, Alpha(c) * opacity); };

        switch (w.type) {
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
        if (shadow && radius > 0 && fill.a > 200 && !fullScreen) Shadow(fr, radius, k, 0.3f * Alpha(fill));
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
            if (fill.a > 200) Shadow(fr, radius, k, 0.3f * Alpha(fill) * (w.interactable ? 1.f : 0.5f));
            RoundRect(fr, radius, Scaled(fill, 0.68f));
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
        FRect tr{fr.x, cy - track / 2, fr.w, track};
        RoundRect(tr, track / 2, faded(WithAlpha({0, 0, 0, 255}, 0.35f)));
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

    void DrawScene(Scene& scene) {
        ++frame;
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(r, &ow, &oh);
        lb = Letterbox::Fit(ow, oh);
        clips.clear();
        SDL_RenderSetClipRect(r, nullptr);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, kLetterboxColor.r, kLetterboxColor.g, kLetterboxColor.b, 255);
        SDL_RenderClear(r);
        FRect screen{lb.offsetX, lb.offsetY, ui::Canvas::kWidth * lb.scale, ui::Canvas::kHeight * lb.scale};
        PushClip(screen);
        FillRect(screen, kWorldColor);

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
        for (auto* cam : scene.FindComponents<Camera>())
            if (cam != main && cam->ActiveAndEnabled() && !cam->object().destroyed()) {
                views.push_back(viewOf(*cam));
                backgrounds.push_back(cam->background);
            }
        for (size_t i = 0; i < views.size(); ++i) {
            const ui::Rect& vp = views[i].viewport;
            Vec2 a = lb.ToPixels({vp.x, vp.y});
            FRect px{a.x, a.y, vp.w * lb.scale, vp.h * lb.scale};
            PushClip(px);
            FillRect(px, backgrounds[i]);
            if (!items.empty()) DrawWorld(scene, views[i], items);
            PopClip();
        }

        // The interface.
        ui::Widget& root = scene.ui();
        ui::Canvas::Layout(root);
        DrawWidget(root, Xform{lb.scale, {lb.offsetX, lb.offsetY}}, 1.f);
        PopClip();
        SDL_RenderSetClipRect(r, nullptr);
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
    impl->r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!impl->r) {
        Log::Write(std::string("Renderer: no accelerated renderer (") + SDL_GetError() + "), using the software one");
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

std::unique_ptr<SdlRenderer> SdlRenderer::Offscreen(int width, int height) {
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
    return impl_->pictures.size() + impl_->masks.size() + impl_->texts.size();
}

}  // namespace platform::sdl

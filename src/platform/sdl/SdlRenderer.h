#pragma once
#include <memory>
#include <string>

#include "platform/Art.h"
#include "platform/Engine.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform::sdl {

/// How the 540x960 layout sits in an output of some pixel size: scaled uniformly to fit and
/// centred, with bars on the two other sides.
struct Letterbox {
    float scale = 1;  ///< output pixels per layout unit
    float offsetX = 0, offsetY = 0;
    int outputW = 540, outputH = 960;

    static Letterbox Fit(int outputW, int outputH);
    Vec2 ToPixels(Vec2 layout) const { return {offsetX + layout.x * scale, offsetY + layout.y * scale}; }
    Vec2 ToLayout(Vec2 pixels) const { return {(pixels.x - offsetX) / scale, (pixels.y - offsetY) / scale}; }
};

/// Draws a scene with SDL: tile layers, sprites and lines through the main camera (then any
/// other active cameras into their own viewports, e.g. a minimap), then the interface.
///
/// World items are drawn by `order` (low first), then by z (a larger z is farther away and
/// drawn first), then in creation order. Text is rendered at the real output resolution, so it
/// stays crisp in any window size. Buttons with no corner radius get a gentle default one.
class SdlRenderer : public Renderer {
public:
    /// Draws into a window: accelerated with vsync, or the software renderer when there is no
    /// GPU. Returns nullptr (and logs why) when neither can be made.
    static std::unique_ptr<SdlRenderer> ForWindow(SDL_Window* window);
    /// How an offscreen frame is drawn: its copies and see-through fills by the renderer's own
    /// loops (the same pixels as SDL's, several times faster, and an opaque window's inside
    /// kept as drawn while it looks the same), or every one of them by SDL (to compare with).
    enum class Copies { Own, Sdl };
    /// Draws into a software surface of the given size; the same scene gives the same pixels
    /// on every run. Returns nullptr (and logs why) when it cannot be made.
    static std::unique_ptr<SdlRenderer> Offscreen(int width = 540, int height = 960, Copies copies = Copies::Own);
    ~SdlRenderer() override;

    /// Draws the scene and shows it.
    void Render(Scene& scene) override;
    /// Renders the scene into a 540x960 software surface and writes it as a PNG.
    bool Screenshot(Scene& scene, const std::string& path) override;

    /// Draws the scene without presenting it.
    void Draw(Scene& scene);
    /// The pixels of the last drawn frame.
    Pixels ReadPixels() const;
    /// A window point (as mouse events give them) in layout units; handles high-DPI windows
    /// and the letterbox bars.
    Vec2 WindowToLayout(Vec2 windowPoint) const;
    Letterbox letterbox() const;
    bool software() const;
    bool vsync() const;
    SDL_Renderer* sdl() const;

    /// Texture caches (pictures, shape masks, texts); for tests and benchmarks.
    size_t CachedTextures() const;
    /// Tile chunk pictures kept besides those the cameras show and those within half a view
    /// round the main one (the ones used last): a step back finds them still there.
    static constexpr size_t kSpareChunks = 8;
    /// Tile chunk pictures made and kept (those ahead of the camera included); for tests.
    size_t CachedChunks() const;
    /// The memory those chunk pictures hold, bytes (their textures, the pictures of those being
    /// made by parts, and the one picture their changed cells are composed in); for tests and
    /// benchmarks.
    size_t ChunkBytes() const;

    struct Impl;

private:
    explicit SdlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::sdl

// What the drawing keeps between frames must never show an old picture: a chunk made again
// only where its tiles changed equals one made whole, and a frame drawn from the renderer's
// kept pictures (chunks at their size on screen and those made ahead of a moving camera, baked
// shapes and texts, a window covering the world, the inside of an opaque window as it was
// drawn) equals the same frame drawn by a renderer that keeps nothing yet. The renderer's own
// copying loops draw exactly what SDL's copies draw.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/TileLayer.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/Widget.h"

using namespace platform;
using nlohmann::json;

namespace {

constexpr int kTilePx = 8;

/// A sheet of five 8x8 tiles: opaque stripes, a soft disc, a see-through wash, clear with one
/// dot, and a tall tile (8x16) in the last two rows that reaches up over the cell above it.
std::shared_ptr<const Pixels> Sheet() {
    auto px = std::make_shared<Pixels>(4 * kTilePx, 3 * kTilePx, 0);
    auto put = [&](int tile, int x, int y, uint32_t c) { px->rgba[static_cast<size_t>(y) * px->w + (tile % 4) * kTilePx + x] = c; };
    for (int y = 0; y < kTilePx; ++y)
        for (int x = 0; x < kTilePx; ++x) {
            put(0, x, y, (x + y) % 3 ? Rgba(200, 60, 40) : Rgba(40, 60, 200));
            const int d = (x - 4) * (x - 4) + (y - 4) * (y - 4);
            put(1, x, y, d < 12 ? Rgba(250, 240, 120, static_cast<uint8_t>(255 - d * 20)) : 0);
            put(2, x, y, Rgba(20, 200, 90, 110));
            if (x == 3 && y == 5) put(3, x, y, Rgba(255, 255, 255));
        }
    for (int y = 0; y < 2 * kTilePx; ++y)
        for (int x = 2; x < 6; ++x) px->rgba[static_cast<size_t>(y + kTilePx) * px->w + x] = Rgba(90, 50, 20, y < 4 ? 160 : 255);
    return px;
}

std::vector<TileSheet> Sheets() {
    TileSheet small{Sheet(), 1, kTilePx, kTilePx, 4, 4, 0, 0};
    // The tall tile is the sheet's fifth: one of 8x16 cut from the rows below the small ones.
    TileSheet tall{small.image, 5, kTilePx, 2 * kTilePx, 1, 1, 0, 0};
    tall.image = [&] {
        auto px = std::make_shared<Pixels>(kTilePx, 2 * kTilePx, 0);
        for (int y = 0; y < px->h; ++y)
            for (int x = 0; x < px->w; ++x) px->rgba[static_cast<size_t>(y) * px->w + x] = small.image->At(x, y + kTilePx);
        return std::shared_ptr<const Pixels>(std::move(px));
    }();
    return {small, tall};
}

int RandomTile() {
    static const uint32_t kFlips[] = {0, TileLayer::kFlipX, TileLayer::kFlipY, TileLayer::kFlipDiagonal};
    const int id = Random::RangeInclusive(0, 5);
    return id == 0 ? 0 : static_cast<int>(static_cast<uint32_t>(id) | kFlips[Random::Range(0, 4)]);
}

/// A world of two layers drawn as one (ground and a see-through layer over it) under a fog
/// layer, with a camera, and a window over part of the screen.
const json kWorld = json::parse(R"({
  "objects": [
    {"name": "Cam", "position": [200, -300], "components": [{"type": "Camera", "size": 333, "main": true, "background": "#101820"}]},
    {"name": "Ground", "components": [{"type": "TileLayer", "cellSize": 25, "order": -20}]},
    {"name": "Wash", "components": [{"type": "TileLayer", "cellSize": 25, "order": -20}]},
    {"name": "Fog", "components": [{"type": "TileLayer", "cellSize": 25, "order": 60}]},
    {"name": "Mark", "position": [150, -250], "components": [{"type": "Sprite", "shape": "roundrect", "size": [40, 30], "color": "#E0C040"}]}
  ],
  "ui": {"name": "Root", "color": "#00000000", "children": [
    {"name": "Window", "type": "panel", "pos": [0, 60], "size": [420, 600], "radius": 24, "color": "#2B2635", "outline": "#C8A860",
     "children": [{"name": "Title", "type": "text", "text": "Bag", "anchor": "top", "pos": [0, 30], "size": [300, 40], "fontSize": 26}]},
    {"name": "Badge", "type": "button", "text": "12", "pos": [-200, -420], "size": [90, 60], "color": "#3C6EC8"}]}
})");

class RedrawCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetMuted(true);
        Random::Seed(11);
        scene = &engine.OpenScene("Redraw", kWorld);
        for (const char* name : {"Ground", "Wash", "Fog"}) layer(name).SetSheets(Sheets(), kTilePx);
        const int w = 70, h = 90;
        std::vector<int> ground(w * h), wash(w * h, 0), fog(w * h, 0);
        for (int i = 0; i < w * h; ++i) {
            ground[i] = 1 + (i * 7 % 13 == 0 ? 4 : 0);
            if (i % 5 == 0) wash[i] = 3;
            if (i % 17 < 9) fog[i] = (i % 3) ? 2 : 4;
        }
        layer("Ground").SetGrid(w, h, ground);
        layer("Wash").SetGrid(w, h, wash);
        layer("Fog").SetGrid(w, h, fog);
        ASSERT_TRUE(layer("Wash").DrawWith(layer("Ground")));
        kept = sdl::SdlRenderer::Offscreen(540, 960);
        ASSERT_TRUE(kept);
    }
    TileLayer& layer(const char* name) { return *scene->Find(name)->GetComponent<TileLayer>(); }

    /// The frame from the renderer that keeps its pictures, and from a fresh one (drawing
    /// with SDL's own copies when asked).
    void ExpectSameAsFresh(const char* when, sdl::SdlRenderer::Copies copies = sdl::SdlRenderer::Copies::Own) {
        kept->Draw(*scene);
        const Pixels a = kept->ReadPixels();
        auto fresh = sdl::SdlRenderer::Offscreen(540, 960, copies);
        ASSERT_TRUE(fresh);
        fresh->Draw(*scene);
        const Pixels b = fresh->ReadPixels();
        ASSERT_EQ(a.rgba.size(), b.rgba.size());
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < a.rgba.size(); ++i)
            if (a.rgba[i] != b.rgba[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << when << ": first at (" << first % 540 << ", " << first / 540 << ")";
    }
    /// Draws a few frames of the scene as it is: what stays the same for a frame is kept.
    void Settle() {
        for (int i = 0; i < 3; ++i) kept->Draw(*scene);
    }
    void MoveCamera(Vec2 by) {
        Object& cam = *scene->Find("Cam");
        cam.SetPosition(cam.position() + by);
    }

    Engine engine;
    Scene* scene = nullptr;
    std::unique_ptr<sdl::SdlRenderer> kept;
};

}  // namespace

TEST_F(RedrawCacheTest, AChunkMadeAgainWhereItChangedEqualsOneMadeWhole) {
    TileLayer& ground = layer("Ground");
    TileLayer& wash = layer("Wash");
    struct Kept {
        uint64_t stamp;
        Pixels picture;
    };
    std::vector<Kept> chunks;
    for (int cy = 0; cy < ground.chunkRows(); ++cy)
        for (int cx = 0; cx < ground.chunkColumns(); ++cx) chunks.push_back({ground.ChunkStamp(cx, cy), ground.ComposeChunk(cx, cy)});
    int partial = 0, unknown = 0;
    for (int round = 0; round < 40; ++round) {
        // A few edits of either layer, some on chunk edges (the tall tile reaches into the
        // chunk above), some rounds with more edits than a chunk keeps.
        const bool many = round % 10 == 9;
        const int edits = many ? 80 : Random::RangeInclusive(1, 4);
        for (int e = 0; e < edits; ++e) {
            TileLayer& l = Random::Range(0, 3) ? ground : wash;
            int col = Random::Range(0, ground.width());
            int row = Random::Range(0, 2) ? Random::Range(0, ground.height()) : Random::Range(0, 5) * TileLayer::kChunkCells;
            if (many) col = Random::Range(0, TileLayer::kChunkCells), row = TileLayer::kChunkCells + Random::Range(0, TileLayer::kChunkCells);
            l.SetTile(col, row, RandomTile());
        }
        for (int cy = 0; cy < ground.chunkRows(); ++cy)
            for (int cx = 0; cx < ground.chunkColumns(); ++cx) {
                Kept& k = chunks[static_cast<size_t>(cy) * ground.chunkColumns() + cx];
                const uint64_t now = ground.ChunkStamp(cx, cy);
                Cell lo, hi;
                if (now != k.stamp && !k.picture.empty() && ground.ChangedSince(cx, cy, k.stamp, lo, hi)) {
                    ++partial;
                    ground.ComposeCells(k.picture, cx, cy, lo, hi);
                    const Pixels whole = ground.ComposeChunk(cx, cy);
                    EXPECT_TRUE(whole.rgba == k.picture.rgba) << "chunk " << cx << "," << cy << " round " << round;
                } else if (now != k.stamp) {
                    ++unknown;
                    k.picture = ground.ComposeChunk(cx, cy);
                }
                k.stamp = now;
            }
    }
    EXPECT_GT(partial, 50);
    EXPECT_GT(unknown, 0) << "rounds of many edits outrun what a chunk keeps";

    // Hiding a layer drawn with the ground changes every chunk in a way no cell list says.
    const uint64_t before = ground.ChunkStamp(1, 1);
    wash.visible = false;
    Cell lo, hi;
    EXPECT_NE(ground.ChunkStamp(1, 1), before);
    EXPECT_FALSE(ground.ChangedSince(1, 1, before, lo, hi));
    EXPECT_FALSE(ground.ChangedSince(1, 1, ground.ChunkStamp(1, 1), lo, hi)) << "nothing changed";
}

TEST_F(RedrawCacheTest, FramesFromKeptPicturesEqualFreshOnes) {
    ExpectSameAsFresh("first frame");
    ExpectSameAsFresh("the same frame again");

    // The fog clearing a few cells at a time, the ground changing under it.
    for (int step = 0; step < 6; ++step) {
        for (int e = 0; e < 3; ++e) layer("Fog").SetTile(10 + step * 2 + e, 14 + e, 0);
        layer("Ground").SetTile(5 + step, 20, 2);
        ExpectSameAsFresh("after fog and ground edits");
    }
    // A zoom: the chunks are made at their new size on screen.
    scene->Find("Cam")->GetComponent<Camera>()->size = 410;
    ExpectSameAsFresh("zoomed out");
    layer("Fog").SetTile(12, 15, 1);
    ExpectSameAsFresh("zoomed out, fog edited");

    // The interface: a colour, a text, a window moved (it covers a different part of the
    // world) and one taken away (the world under it shows).
    scene->Widget("Badge")->color = ui::Color{200, 80, 60, 255};
    scene->Widget("Window/Title")->text = "Bag and hero";
    ExpectSameAsFresh("colour and text changed");
    scene->Widget("Window")->offset = {30, 20};
    ExpectSameAsFresh("window moved");
    // The window's inside is kept once it looks the same for a frame; any change on it shows.
    Settle();
    scene->Widget("Window/Title")->color = ui::Color{250, 200, 90, 255};
    ExpectSameAsFresh("a text on the kept window recoloured");
    Settle();
    scene->Widget("Window/Title")->shown = false;
    ExpectSameAsFresh("a text on the kept window hidden");
    Settle();
    scene->Widget("Window/Title")->shown = true;
    layer("Fog").SetTile(9, 12, 0);
    ExpectSameAsFresh("the world changed under the kept window");
    scene->Widget("Window")->opacity = 0.6f;
    ExpectSameAsFresh("window see-through");
    scene->Widget("Window")->shown = false;
    ExpectSameAsFresh("window closed");
}

TEST_F(RedrawCacheTest, OwnCopiesDrawWhatSdlDraws) {
    // See-through fog and wash, a window (its shadow, outline and text), a button, clipped at
    // the screen's and the camera's edges; the same frame kept and made again.
    ExpectSameAsFresh("first frame", sdl::SdlRenderer::Copies::Sdl);
    Settle();
    ExpectSameAsFresh("from kept pictures", sdl::SdlRenderer::Copies::Sdl);
    scene->Widget("Window")->offset = {-170, 300};  // half off the screen
    ExpectSameAsFresh("window at the edge", sdl::SdlRenderer::Copies::Sdl);
}

TEST_F(RedrawCacheTest, ChunksMadeAheadOfTheCameraAndGroundCoveringTheViewStayTrue) {
    // An opaque ground and a see-through camera: where the ground's chunks cover the view,
    // nothing is filled under them, and beyond the world's edge the world colour shows.
    scene->Find("Cam")->GetComponent<Camera>()->background = ui::Color{0, 0, 0, 0};
    scene->Widget("Window")->shown = false;
    TileLayer& ground = layer("Ground");
    ground.SetGrid(ground.width(), ground.height(), std::vector<int>(static_cast<size_t>(ground.width()) * ground.height(), 1));
    ExpectSameAsFresh("opaque ground");
    // The view ends just short of the second column of chunks (x = 400); walking east, the
    // chunks there are made before they show.
    const size_t inView = kept->CachedChunks();
    for (int step = 0; step < 2; ++step) {
        MoveCamera({5, 0});
        ExpectSameAsFresh("walking east");
    }
    EXPECT_GT(kept->CachedChunks(), inView) << "chunks made ahead of the camera";
    // Ground and fog change in the chunks made ahead, then the camera walks onto them.
    for (int col = 17; col < 30; ++col) {
        ground.SetTile(col, 5, 2);
        layer("Fog").SetTile(col, 6, 0);
    }
    for (int step = 0; step < 6; ++step) {
        MoveCamera({40, 0});
        ExpectSameAsFresh("walking onto changed chunks");
    }
    // On to the world's edge (x = 1750) and past it.
    for (int step = 0; step < 8; ++step) {
        MoveCamera({150, 0});
        ExpectSameAsFresh("walking past the world's edge");
    }
}

TEST_F(RedrawCacheTest, WalkingFarKeepsOnlyTheChunksAroundTheCameraAndOnesMadeAgainDrawTheSame) {
    // A walk around the whole world (5 x 6 chunks a layer) and back to where it began: at every
    // step the chunks kept are at most those within half a view of the view's edges, of the
    // ground and of the fog, and the spare ones.
    scene->Widget("Window")->shown = false;
    const Camera& cam = *scene->Find("Cam")->GetComponent<Camera>();
    const std::array<const TileLayer*, 2> drawn{&layer("Ground"), &layer("Fog")};
    auto bound = [&] {
        View view;
        view.centre = scene->Find("Cam")->position();
        view.size = cam.size;
        const Vec2 reach = view.HalfExtents() * 2.f;
        size_t n = sdl::SdlRenderer::kSpareChunks;
        for (const TileLayer* l : drawn) {
            const TileLayer::ChunkRange near = l->ChunksIn(view.centre - reach, view.centre + reach);
            n += static_cast<size_t>((near.c1 - near.c0 + 1) * (near.r1 - near.r0 + 1));
        }
        return n;
    };
    // The fog left in a patch in the middle of every chunk: its chunks keep only that part, and
    // fog added beside it or cleared in it shows as in a chunk made whole.
    TileLayer& fog = layer("Fog");
    std::vector<int> patches(static_cast<size_t>(fog.width()) * fog.height());
    for (size_t i = 0; i < patches.size(); ++i) {
        const int col = static_cast<int>(i) % fog.width() % TileLayer::kChunkCells, row = static_cast<int>(i) / fog.width() % TileLayer::kChunkCells;
        patches[i] = col >= 5 && col < 9 && row >= 4 && row < 8 ? 4 : 0;
    }
    fog.SetGrid(fog.width(), fog.height(), patches);
    ExpectSameAsFresh("where the walk begins");
    ExpectSameAsFresh("where the walk begins, drawn by SDL's copies", sdl::SdlRenderer::Copies::Sdl);
    const float pxPerUnit = 960 / (2 * cam.size);
    const auto side = static_cast<size_t>(std::ceil(TileLayer::kChunkCells * fog.cellSize * pxPerUnit));
    EXPECT_LT(kept->ChunkBytes(), kept->CachedChunks() * side * side * 4 * 3 / 4) << "the fog's chunks keep their patch only";
    fog.SetTile(12, 12, 2);
    ExpectSameAsFresh("fog beside the part of its chunk kept");
    fog.SetTile(6, 5, 0);
    ExpectSameAsFresh("fog cleared in the part kept");
    const size_t all = drawn.size() * static_cast<size_t>(layer("Ground").chunkColumns() * layer("Ground").chunkRows());
    size_t most = 0;
    const struct Leg {
        Vec2 step;
        int frames;
    } legs[] = {{{8, 0}, 175}, {{0, -8}, 210}, {{-8, 0}, 175}, {{0, 8}, 210}};
    int frames = 0;
    for (const Leg& leg : legs)
        for (int i = 0; i < leg.frames; ++i) {
            MoveCamera(leg.step);
            kept->Draw(*scene);
            most = std::max(most, kept->CachedChunks());
            ASSERT_LE(kept->CachedChunks(), bound()) << "frame " << frames;
            if (++frames % 150 == 0) {
                // The fog where the walk began changes meanwhile: its chunks, let go by now, are
                // made again as they are when the camera comes back.
                for (int col = 2; col < 12; ++col) fog.SetTile(col, 2 + frames / 150, col % 3 ? 0 : 2);
                ExpectSameAsFresh("on the walk");
            }
        }
    EXPECT_LT(most, all) << "chunks let go on the way";
    ExpectSameAsFresh("back where the walk began");
    // Standing still, none of the chunks around the camera is let go.
    const size_t standing = kept->CachedChunks();
    for (int i = 0; i < 60; ++i) kept->Draw(*scene);
    EXPECT_EQ(kept->CachedChunks(), standing);
}

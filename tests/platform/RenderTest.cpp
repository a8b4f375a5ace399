// Drawing: tile grids, dashed lines, generated art and its PNG overrides, offscreen screenshots,
// and the desktop backend's event handling (which needs no window).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/Art.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/TileLayer.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlRenderer.h"

using namespace platform;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The process id in the name keeps two test runs at the same time out of each other's folders, and
// leftovers under that name are wiped first, so each test starts from an empty folder. Callers
// remove the folder themselves at their end.
fs::path TempDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("rpg_render_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The channels are ints, not bytes, so that the differences taken in Near can go below zero.
struct Rgb {
    int r, g, b;
};
// A pixel is packed with red in the top byte and alpha in the lowest, so 0x3F8F5AFF reads as 63,
// 143, 90 and the alpha is dropped. The point is in picture pixels, and its fraction is cut off.
Rgb At(const Pixels& px, Vec2 p) {
    uint32_t c = px.At(static_cast<int>(p.x), static_cast<int>(p.y));
    return {int(c >> 24), int((c >> 16) & 255), int((c >> 8) & 255)};
}
// Each channel is compared by itself and the tolerance is inclusive: a red of 0x80 (128) accepts
// 122 to 134.
bool Near(Rgb a, Rgb b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetMuted(true); }
    // Art is used without an instance, so its folder and its cache outlive the engine of one test.
    // Without this reset, a picture read from one test's temporary folder could turn up in the
    // next.
    void TearDown() override {
        Art::SetArtFolder("");
        Art::ClearCache();
    }
    // GoogleTest builds a new fixture for each test, so no scene or input state passes from one to
    // another. The scenes the tests hold by reference belong to this engine.
    Engine engine;
};

}  // namespace

// ---------------------------------------------------------------- tile layers

TEST_F(RenderTest, TileCellsOwnTheirLeftAndTopEdgesAlsoBelowZero) {
    // Object at (-3, 4), origin (1, 0): the grid's top-left corner is (-2, 4); cells are 2 wide.
    Scene& s = engine.OpenScene("Tiles", json{{"objects", {{{"name", "Map"}, {"position", {-3, 4}},
        {"components", {{{"type", "TileLayer"}, {"cellSize", 2}, {"origin", {1, 0}}, {"width", 3}, {"height", 2},
                         {"tiles", {1, 2, 3, 4, 5, 6}}}}}}}}});
    const TileLayer& t = *s.Find("Map")->GetComponent<TileLayer>();
    struct Case {
        Vec2 world;
        Cell cell;
    };
    // The expected cells come from rounding down, with rows counted downwards while world y goes
    // up: column = floor((x + 2) / 2), row = floor((4 - y) / 2). For (-7, -3) that is floor(-2.5)
    // = -3 and floor(3.5) = 3. Cells beyond the 3 x 2 grid are reported as they are, not clamped
    // to it.
    const Case cases[] = {
        {{-2, 4}, {0, 0}},          // the corner itself
        {{-0.001f, 3}, {0, 0}},     // just left of the first column's right edge
        {{0, 3}, {1, 0}},           // on the edge: the next column
        {{-1, 2}, {0, 1}},          // on the row edge: the row below
        {{-2.001f, 4.001f}, {-1, -1}},  // just outside: negative, not truncated to 0
        {{-7, -3}, {-3, 3}},
        {{5, 0}, {3, 2}},
    };
    for (const auto& c : cases) {
        Cell got = t.CellOf(c.world);
        EXPECT_EQ(got, c.cell) << c.world.x << "," << c.world.y << " -> " << got.col << "," << got.row;
    }
    // The way back has to hold outside the grid as well: cell (-4, 7) has its centre at (-9, -11),
    // which gives floor(-3.5) = -4 and floor(7.5) = 7 again.
    for (Cell c : {Cell{0, 0}, Cell{2, 1}, Cell{-4, 7}}) EXPECT_EQ(t.CellOf(t.CellCentre(c)), c);
    // Tiles are listed row by row from the top, at index row * width + column: (2, 0) is index 2
    // and (0, 1) is index 3.
    EXPECT_EQ(t.GetTile(2, 0), 3);
    EXPECT_EQ(t.GetTile(0, 1), 4);
}

TEST_F(RenderTest, TileEditsStayInsideTheGrid) {
    Scene& s = engine.OpenScene("Tiles", json{{"objects", {{{"name", "Map"}, {"components", {{{"type", "TileLayer"}}}}}}}});
    TileLayer& t = *s.Find("Map")->GetComponent<TileLayer>();
    t.SetGrid(3, 2, {7, 7});  // short data: the rest is empty
    EXPECT_EQ(t.tiles(), (std::vector<int>{7, 7, 0, 0, 0, 0}));
    EXPECT_TRUE(t.SetTile(2, 1, 9));
    EXPECT_EQ(t.GetTile(2, 1), 9);
    // One cell just past each of the four sides: a write there is refused and a read gives 0, the
    // same as an empty cell, so callers need no bounds check of their own.
    for (Cell c : {Cell{3, 0}, Cell{0, 2}, Cell{-1, 0}, Cell{0, -1}}) {
        EXPECT_FALSE(t.SetTile(c.col, c.row, 5));
        EXPECT_EQ(t.GetTile(c.col, c.row), 0);
    }
    EXPECT_TRUE(t.RemoveTile(0, 0));
    EXPECT_EQ(t.tiles(), (std::vector<int>{0, 7, 0, 0, 0, 9}));
    // The product of these sides is 2^40, more than a 32-bit int holds. The 3 x 2 grid set earlier
    // is expected to be gone too, not kept.
    t.SetGrid(1 << 20, 1 << 20, {});  // a broken map's size: refused, not allocated
    EXPECT_EQ(t.width() * t.height(), 0);

    // Scene data is held to a stricter rule than SetGrid: three tiles for a 2 x 2 grid is an error
    // here, where SetGrid fills short data up with empty cells.
    EXPECT_THROW(engine.OpenScene("Bad", json{{"objects", {{{"name", "Map"}, {"components",
        {{{"type", "TileLayer"}, {"width", 2}, {"height", 2}, {"tiles", {1, 2, 3}}}}}}}}}), std::runtime_error);
}

// ---------------------------------------------------------------- lines

TEST_F(RenderTest, DashesRunOnAcrossCorners) {
    // The line is 4 long, 1 across and 3 up. With a dash of 2 and a gap of 1, the dashes cover
    // lengths 0 to 2 and 3 to 5, and the second is cut at the line's end at 4.
    Line line;
    line.points = {{0, 0}, {1, 0}, {1, 3}};
    line.dash = 2;
    line.gap = 1;
    // Dash and gap lengths alone change nothing; the dashed flag decides.
    EXPECT_EQ(line.Pieces().size(), 1u);  // solid: the polyline itself
    line.dashed = true;
    auto pieces = line.Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    // The first dash turns the corner: (0,0) -> (1,0) -> (1,1); the gap ends at (1,2).
    ASSERT_EQ(pieces[0].size(), 3u);
    EXPECT_NEAR(pieces[0][2].y, 1, 1e-5);
    EXPECT_NEAR(pieces[1][0].y, 2, 1e-5);
    EXPECT_NEAR(pieces[1][1].y, 3, 1e-5);
    line.gap = 0;  // no gap: one unbroken run, cut into dashes
    // Only lengths within a piece are added, so a hole between two pieces would make the total
    // fall short of 4.
    float total = 0;
    for (auto& p : line.Pieces())
        for (size_t i = 1; i < p.size(); ++i) total += (p[i] - p[i - 1]).Length();
    EXPECT_NEAR(total, 4, 1e-4);
}

// ---------------------------------------------------------------- art

TEST_F(RenderTest, GeneratedArtIsStableAndGroundTilesHaveNoHoles) {
    // A picture must come back even for names such as icon_nonsense and something_else, so that a
    // missing drawing never leaves a caller with an empty one.
    for (const char* name : {"pawn_1", "pawn_2", "frame_legendary", "icon_sword", "icon_nonsense", "logo", "coin",
                             "crystal", "heart", "mana", "button", "panel", "something_else"}) {
        Pixels a = Art::Generate(name), b = Art::Generate(name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a.rgba, b.rgba) << name << " differs between runs";
        // The low byte is alpha: at least one pixel must be something other than fully clear.
        EXPECT_TRUE(std::any_of(a.rgba.begin(), a.rgba.end(), [](uint32_t c) { return (c & 255) != 0; })) << name;
    }
    EXPECT_NE(Art::Generate("pawn_1").rgba, Art::Generate("pawn_2").rgba);
    EXPECT_GT(Art::Generate("panel").slice, 0);
    for (const char* name : {"tile_grass", "tile_water", "tile_sand", "tile_forest", "tile_mountain", "tile_road"}) {
        Pixels t = Art::Generate(name);
        // Ground tiles need full alpha in every pixel, a stricter test than the one above, which
        // is content with a single visible pixel.
        EXPECT_TRUE(std::all_of(t.rgba.begin(), t.rgba.end(), [](uint32_t c) { return (c & 255) == 255; }))
            << name << " lets the background show through";
    }
}

TEST_F(RenderTest, PngInTheArtFolderReplacesTheGeneratedPicture) {
    fs::path dir = TempDir("art");
    fs::create_directories(dir / "art");
    Pixels magenta(4, 3, Rgba(255, 0, 255));
    ASSERT_TRUE(Art::SavePng(magenta, (dir / "art" / "coin.png").string()));
    // This one lies beside the art folder, exactly where the name "../outside" would lead if it
    // were joined to the folder as a path.
    ASSERT_TRUE(Art::SavePng(magenta, (dir / "outside.png").string()));

    // No call to Art follows the change, so Art::Get has to notice the new data folder by itself.
    engine.dataDir = dir.string();
    const Pixels& coin = Art::Get("coin");
    EXPECT_EQ(coin.w, 4);
    EXPECT_EQ(coin.h, 3);
    EXPECT_EQ(coin.rgba, magenta.rgba);
    // Names are not paths: nothing outside the art folder is read.
    EXPECT_NE(Art::Get("../outside").rgba, magenta.rgba);
    // A broken file falls back to the generated picture.
    std::ofstream(dir / "art" / "heart.png") << "not a png";
    // The heart is asked for only after its broken file is written; a picture cached earlier could
    // hide whether the file was tried at all.
    EXPECT_EQ(Art::Get("heart").rgba, Art::Generate("heart").rgba);

    // The magenta coin was cached under the same name, so this fails if the cache outlives a
    // change of folder. It also relies on the default data folder having no coin.png of its own.
    engine.dataDir = RPG_DEFAULT_DATA_DIR;  // another data folder: its own pictures
    EXPECT_EQ(Art::Get("coin").rgba, Art::Generate("coin").rgba);
    fs::remove_all(dir);
}

// ---------------------------------------------------------------- offscreen screenshots

namespace {

// The camera's size is half the height it shows, so 960 pixels span 200 units, 4.8 pixels each,
// and the view is 112.5 units wide. The 4 x 4 ground runs from -100 to 100 both ways and fills it.
// The tests sample fixed points of this scene, so moving or resizing anything here means working
// those points out again.
const json kTinyScene = json::parse(R"({
  "objects": [
    {"name": "Cam", "components": [{"type": "Camera", "size": 100, "main": true}]},
    {"name": "Ground", "components": [{"type": "TileLayer", "cellSize": 50, "origin": [-100, 100], "width": 4, "height": 4,
      "order": -10, "tiles": [1, 1, 2, 2, 1, 3, 3, 2, 1, 3, 2, 2, 3, 3, 3, 3],
      "palette": {"1": "tile_grass", "2": "tile_water", "3": "#806040"}}]},
    {"comment": "overlapping squares: the higher order wins although it was made first",
     "name": "Top", "position": [30, -20], "components": [{"type": "Sprite", "shape": "rect", "color": "#FF0000", "size": [20, 20], "order": 5}]},
    {"name": "Under", "position": [30, -20], "components": [{"type": "Sprite", "shape": "rect", "color": "#0000FF", "size": [30, 30], "order": 1}]},
    {"name": "Ball", "position": [-30, 40], "components": [{"type": "Sprite", "shape": "circle", "color": "#FFFF00", "size": [30, 30], "emblem": "3"}]},
    {"name": "Hidden", "position": [-30, -20], "active": false, "components": [{"type": "Sprite", "color": "#FF00FF", "size": [30, 30]}]}
  ],
  "ui": {"name": "Root", "type": "panel", "color": "#00000000", "children": [
    {"name": "Box", "type": "panel", "anchor": [0.5, 0.85], "size": [400, 160], "color": "#F4EEDD", "radius": 18, "children": [
      {"name": "Say", "type": "text", "anchor": [0.5, 0.3], "size": [380, 40], "fontSize": 22, "color": "#333333",
       "text": "Hello <color=#D9534F>red</color> world"},
      {"name": "Go", "type": "button", "anchor": [0.5, 0.72], "size": [200, 56], "color": "#3F8F5A", "text": "Go", "fontSize": 24}
    ]}
  ]}
})");

}  // namespace

// The 1080 x 1700 renderer differs from the layout in proportion as well as in size, so neither
// its scale nor its borders may reach the picture written.
TEST_F(RenderTest, ScreenshotIsTheLayoutSizeAndTheSameEveryTime) {
    Scene& s = engine.OpenScene("Tiny", kTinyScene);
    fs::path dir = TempDir("shot");
    // A window-sized renderer still writes 540x960 screenshots.
    auto big = sdl::SdlRenderer::Offscreen(1080, 1700);
    ASSERT_TRUE(big);
    ASSERT_TRUE(big->Screenshot(s, (dir / "a.png").string()));
    ASSERT_TRUE(big->Screenshot(s, (dir / "b.png").string()));
    Pixels a = Art::LoadPng((dir / "a.png").string()), b = Art::LoadPng((dir / "b.png").string());
    ASSERT_EQ(a.w, 540);
    ASSERT_EQ(a.h, 960);
    EXPECT_EQ(a.rgba, b.rgba);

    const Camera& cam = *s.Find("Cam")->GetComponent<Camera>();
    EXPECT_TRUE(Near(At(a, cam.WorldToScreen({30, -20})), {255, 0, 0}));
    // Both squares share a centre; the upper reaches 10 units from it and the lower 15, so 13
    // units to the side only the lower one shows.
    EXPECT_TRUE(Near(At(a, cam.WorldToScreen({30 + 13, -20})), {0, 0, 255}));   // the lower square's rim
    // Twelve units from the centre is still inside the ball's radius of 15, and away from the
    // emblem in its middle.
    EXPECT_TRUE(Near(At(a, cam.WorldToScreen({-30 + 12, 40})), {255, 255, 0}));  // world y is up
    // The ground shows here: column floor(70 / 50) = 1 and row floor(120 / 50) = 2 give index 9,
    // tile 3, which the palette maps to #806040.
    EXPECT_TRUE(Near(At(a, cam.WorldToScreen({-30, -20})), {0x80, 0x60, 0x40}));  // inactive object not drawn
    // The box's top left is (70, 736), which puts the button at x 170 to 370 and y 823 to 879.
    // This point is 15 pixels in from its left edge, clear of the label in the middle.
    EXPECT_TRUE(Near(At(a, {185, 862}), {0x3F, 0x8F, 0x5A}));                   // the button's face
    bool redWord = false;  // the <color> run of the text
    // The loops cover the text's own rectangle: its centre is (270, 784) and its size 380 x 40.
    for (int y = 764; y < 804; ++y)
        for (int x = 80; x < 460; ++x) {
            // The run's colour is (217, 83, 79). The limits are loose because glyph edges blend
            // with the box; the box itself fails on green and the dark text on red, so one
            // matching pixel is enough.
            Rgb c = At(a, {float(x), float(y)});
            redWord = redWord || (c.r > 180 && c.g < 120 && c.b < 110);
        }
    EXPECT_TRUE(redWord);

    // The same frame again in a fresh renderer: no state leaks from caches between renders.
    auto fresh = sdl::SdlRenderer::Offscreen();
    ASSERT_TRUE(fresh->Screenshot(s, (dir / "c.png").string()));
    EXPECT_EQ(Art::LoadPng((dir / "c.png").string()).rgba, a.rgba);
    // The folder "missing" was never made: a screenshot reports the failure by returning false and
    // does not create the folder.
    EXPECT_FALSE(fresh->Screenshot(s, (dir / "missing" / "d.png").string()));
    fs::remove_all(dir);
}

TEST_F(RenderTest, LetterboxKeepsThePortraitLayoutCentred) {
    struct Case {
        int w, h;
        float scale, x, y;
    };
    // The scale is the smaller of w / 540 and h / 960, and the space left over is split evenly.
    // For 1000 x 960 the scale is 1 and (1000 - 540) / 2 = 230; for 270 x 960 it is 0.5, the
    // layout is 480 high and (960 - 480) / 2 = 240.
    const Case cases[] = {{540, 960, 1, 0, 0}, {1080, 1920, 2, 0, 0}, {1000, 960, 1, 230, 0}, {540, 1200, 1, 0, 120},
                          {270, 960, 0.5f, 0, 240}};
    for (const auto& c : cases) {
        auto lb = sdl::Letterbox::Fit(c.w, c.h);
        EXPECT_FLOAT_EQ(lb.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(lb.offsetX, c.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(lb.offsetY, c.y) << c.w << "x" << c.h;
        Vec2 p = lb.ToLayout(lb.ToPixels({123, 456}));
        EXPECT_NEAR(p.x, 123, 1e-3);
        EXPECT_NEAR(p.y, 456, 1e-3);
    }
}

// ---------------------------------------------------------------- desktop events

namespace {

// Keeps every call in order rather than the last state, so a test can tell one pause from two.
class PauseProbe : public Component {
public:
    std::vector<bool> heard;
    void OnApplicationPause(bool paused) override { heard.push_back(paused); }
};
// Registration lets scene JSON create the probe by its type name, as the focus test below does.
RPG_REGISTER_COMPONENT(PauseProbe)

SDL_Event MouseButton(bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    // SDL marks mouse events it makes from a touch with SDL_TOUCH_MOUSEID here; the default 0
    // stands for a real mouse.
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// SDL gives finger positions as fractions of the window, 0 to 1, unlike the mouse's window points.
// A touch id of SDL_MOUSE_TOUCHID marks a finger event made from the mouse.
SDL_Event Finger(Uint32 type, float x, float y, SDL_TouchID touch = 1, SDL_FingerID finger = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}
SDL_Event Key(bool down, SDL_Keycode key) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}

// The feeder takes the fixture's engine and two functions: one turns window points into layout
// points, the other gives the window size that finger fractions are multiplied by.
class RenderEventTest : public RenderTest {
protected:
    // A window twice the layout size: window point / 2 = layout point.
    sdl::EventFeeder feeder{engine, [](Vec2 p) { return p * 0.5f; }, [] { return Vec2{1080, 1920}; }};
};

}  // namespace

TEST_F(RenderEventTest, QuickClickIsAPressThenAReleaseOnTheNextFrame) {
    feeder.BeginFrame();
    feeder.Handle(MouseButton(true, 200, 400));
    // Press and release arrive within one frame. The release waits for the next BeginFrame, or the
    // game would never see the pointer down, and its position waits with it: 100 in this frame,
    // 105 in the next.
    feeder.Handle(MouseButton(false, 210, 400));
    EXPECT_TRUE(engine.input.PointerDown());
    EXPECT_FALSE(engine.input.PointerUp());
    EXPECT_EQ(engine.input.PointerPosition().x, 100);
    feeder.BeginFrame();
    EXPECT_TRUE(engine.input.PointerUp());
    EXPECT_FALSE(engine.input.PointerHeld());
    EXPECT_EQ(engine.input.PointerPosition().x, 105);
    feeder.BeginFrame();
    EXPECT_FALSE(engine.input.PointerUp());
}

TEST_F(RenderEventTest, ATouchCountsOnceWhateverCopiesSdlMakes) {
    feeder.BeginFrame();
    // A touch screen: SDL sends the finger and a mouse copy of it.
    feeder.Handle(Finger(SDL_FINGERDOWN, 0.25f, 0.5f));
    feeder.Handle(MouseButton(true, 270, 960, SDL_TOUCH_MOUSEID));
    EXPECT_TRUE(engine.input.PointerDown());
    EXPECT_FLOAT_EQ(engine.input.PointerPosition().x, 135);  // 0.25 * 1080 / 2
    feeder.BeginFrame();
    feeder.Handle(MouseButton(false, 270, 960, SDL_TOUCH_MOUSEID));
    EXPECT_TRUE(engine.input.PointerHeld()) << "the mouse copy released the finger";
    // Finger 8 is not the finger 7 that pressed, so its leaving must not end the press.
    feeder.Handle(Finger(SDL_FINGERUP, 0.25f, 0.5f, 1, 8));  // another finger leaves: not ours
    EXPECT_TRUE(engine.input.PointerHeld());
    feeder.Handle(Finger(SDL_FINGERUP, 0.25f, 0.5f));
    // The press was a frame ago, so this release shows at once instead of being held back as in a
    // quick click.
    EXPECT_TRUE(engine.input.PointerUp());

    // A mouse: SDL may send touch copies of it; only the mouse counts.
    feeder.BeginFrame();
    feeder.Handle(Finger(SDL_FINGERDOWN, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    EXPECT_FALSE(engine.input.PointerDown());
    feeder.Handle(MouseButton(true, 100, 100));
    EXPECT_TRUE(engine.input.PointerDown());
}

TEST_F(RenderEventTest, LosingFocusPausesOnceAndLetsGoOfKeys) {
    Scene& s = engine.OpenScene("Pause", json{{"objects", {{{"name", "P"}, {"components", {{{"type", "PauseProbe"}}}}}}}});
    auto& heard = s.Find("P")->GetComponent<PauseProbe>()->heard;
    feeder.BeginFrame();
    feeder.Handle(Key(true, SDLK_LEFT));
    feeder.Handle(MouseButton(true, 10, 10));
    EXPECT_TRUE(engine.input.KeyHeld("Left"));

    feeder.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    feeder.Handle(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    // Losing focus and being minimised both mean being away, but the components hear of it once.
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    EXPECT_FALSE(engine.input.KeyHeld("Left")) << "the key-up may never arrive while away";
    feeder.BeginFrame();
    // The pointer went down in the same frame the focus was lost, so its release comes a frame
    // later, as with a quick click.
    EXPECT_TRUE(engine.input.PointerUp());

    feeder.Handle(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_EQ(heard, (std::vector<bool>{true})) << "restored but still without focus";
    feeder.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    feeder.Handle(quit);
    EXPECT_TRUE(engine.quitRequested);
}

TEST_F(RenderTest, WindowSizeIsRememberedAndJunkIgnored) {
    fs::path dir = TempDir("window");
    EXPECT_FALSE(sdl::LoadWindowSize(dir.string()));
    ASSERT_TRUE(sdl::SaveWindowSize(dir.string(), {600, 1000}));
    auto size = sdl::LoadWindowSize(dir.string());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->x, 600);
    EXPECT_EQ(size->y, 1000);
    // In turn: no JSON at all, a height left out, a text where a number belongs, a size too small
    // and one too large.
    for (const char* junk : {"not json", "{\"width\": 600}", "{\"width\": \"600\", \"height\": 900}",
                             "{\"width\": 10, \"height\": 20}", "{\"width\": 600, \"height\": 99999999}"}) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the load below. It also overwrites the good size saved above.
        std::ofstream(dir / "settings.json") << junk;
        EXPECT_FALSE(sdl::LoadWindowSize(dir.string())) << junk;
    }
    EXPECT_FALSE(sdl::SaveWindowSize("", {600, 1000}));
    fs::remove_all(dir);
}

TEST_F(RenderEventTest, TypingEditsOnlyTheFocusedInputField) {
    Scene& s = engine.OpenScene("Typing", json::parse(R"({"ui": {"name": "Root", "children": [
        {"name": "Name", "type": "input"}, {"name": "Other", "type": "input"}]}})"));
    auto type = [&](const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        feeder.Handle(e);
    };
    type("ignored");  // nothing focused
    ui::Widget& name = *s.Widget("Name");
    name.focused = true;
    type("Zoë");
    // The angle brackets and the tab are dropped and the rest is kept, so typed text cannot form
    // tags like the <color> ones that texts understand.
    type("<b>\t!");
    EXPECT_EQ(name.text, "Zoëb!");
    // The three presses take "!", "b" and "ë". Erasing single bytes would leave half of the "ë"
    // behind.
    for (int i = 0; i < 3; ++i) feeder.Handle(Key(true, SDLK_BACKSPACE));
    EXPECT_EQ(name.text, "Zo") << "a two-byte letter is erased whole";
    for (int i = 0; i < 100; ++i) type("x");
    // The limit counts bytes, and typing past it is dropped without an error. A hundred letters
    // after "Zo" are enough only while the limit is at most 102.
    EXPECT_EQ(name.text.size(), sdl::EventFeeder::kMaxTypedLength);
    feeder.Handle(Key(true, SDLK_RETURN));
    EXPECT_FALSE(name.focused);
    EXPECT_TRUE(s.Widget("Other")->text.empty());
}

TEST_F(RenderEventTest, WheelScrollsTheListUnderThePointerWithinItsContent) {
    // 10 rows of 50 with 10 between: 590 of content in a 200 high list -> at most 390 to scroll.
    json rows = json::array();
    for (int i = 0; i < 10; ++i) rows.push_back({{"name", "Row" + std::to_string(i)}, {"type", "panel"}});
    Scene& s = engine.OpenScene("Wheel", json{{"ui", {{"name", "Root"}, {"children", {
        {{"name", "List"}, {"type", "list"}, {"anchor", "top-left"}, {"pivot", {0, 0}}, {"size", {300, 200}},
         {"cell", {300, 50}}, {"spacing", 10}, {"children", rows}}}}}}});
    auto wheel = [&](float y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        // SDL reports a wheel turn both as whole steps and as a precise fraction; both are filled
        // in so that they agree.
        e.wheel.y = static_cast<Sint32>(y);
        e.wheel.preciseY = y;
        feeder.Handle(e);
    };
    auto pointAt = [&](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        feeder.Handle(e);
    };
    ui::Widget& list = *s.Widget("List");
    // Pinned to the top left, the list covers layout (0, 0) to (300, 200). The wheel event carries
    // no position here, so the last mouse motion decides which list it reaches.
    pointAt(900, 900);  // layout (450, 450): beside the list
    wheel(-1);
    EXPECT_EQ(list.scroll, 0);
    pointAt(200, 200);  // layout (100, 100): over it
    wheel(-1);
    // A negative wheel value scrolls down the list, which makes the scroll value grow.
    EXPECT_EQ(list.scroll, sdl::EventFeeder::kWheelStep);
    wheel(-20);
    EXPECT_EQ(list.scroll, 390);
    wheel(50);
    EXPECT_EQ(list.scroll, 0);
}

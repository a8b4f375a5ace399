// Desktop window conventions: the remembered size and place (through full screen too), and the
// full-screen keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/sdl/SdlBackend.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes running at the same time out of each other's
// folders. Clearing the folder first removes what an earlier process with the same id may have
// left, and remove_all on a path that doesn't exist is no error. The caller deletes the folder
// when it is done.
fs::path TempDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("rpg_window_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The event starts zeroed, so the scancode stays unknown and a handler can tell the key only by
// its keycode and modifiers.
SDL_Event Key(bool down, SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

}  // namespace

// The steps share one folder and build on each other: nothing saved, another setting, a full
// place, a new size, then damaged files written over it all.
TEST(WindowPlace, RememberedWithItsPlaceAndFullScreenBesideOtherSettings) {
    Log::SetMuted(true);
    fs::path dir = TempDir("place");
    EXPECT_FALSE(sdl::LoadWindowPlace(dir.string()));
    {
        // The block ends this object before the window's place is saved, so the later check reads
        // the volume through a fresh one.
        SettingsFile other;
        other.Open(dir.string());
        ASSERT_TRUE(other.Set("volume", 0.4));
    }
    // The negative x must survive the round trip, since a window may hang over the left edge of
    // the screen.
    ASSERT_TRUE(sdl::SaveWindowPlace(dir.string(), {{600, 1000}, Vec2{-20, 35}, true}));
    auto place = sdl::LoadWindowPlace(dir.string());
    ASSERT_TRUE(place);
    EXPECT_EQ(place->size.x, 600);
    EXPECT_EQ(place->size.y, 1000);
    ASSERT_TRUE(place->position);
    EXPECT_EQ(place->position->x, -20);
    EXPECT_EQ(place->position->y, 35);
    EXPECT_TRUE(place->fullscreen);
    SettingsFile kept;
    kept.Open(dir.string());
    EXPECT_DOUBLE_EQ(kept.Get("volume").get<double>(), 0.4) << "the window leaves the volume alone";

    // The size alone keeps what else was remembered.
    ASSERT_TRUE(sdl::SaveWindowSize(dir.string(), {700, 1200}));
    place = sdl::LoadWindowPlace(dir.string());
    ASSERT_TRUE(place && place->position);
    EXPECT_EQ(place->size.x, 700);
    EXPECT_EQ(place->position->y, 35);

    // Each entry breaks one rule: not JSON, a window that is no object, a missing height, a width
    // given as text, a size too small, a fraction, a height far too large. Loading must give no
    // place for them, and a thrown exception would fail the test as well.
    for (const char* junk : {"not json", "{\"window\": 3}", "{\"window\": {\"width\": 600}}",
                             "{\"window\": {\"width\": \"600\", \"height\": 900}}",
                             "{\"window\": {\"width\": 10, \"height\": 20}}",
                             "{\"window\": {\"width\": 600.5, \"height\": 900}}",
                             "{\"window\": {\"width\": 600, \"height\": 99999999}}"}) {
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before the next line loads it.
        std::ofstream(dir / SettingsFile::kFileName, std::ios::trunc) << junk;
        EXPECT_FALSE(sdl::LoadWindowPlace(dir.string())) << junk;
    }
    // A place that is not a pair of whole numbers is dropped, the size kept.
    std::ofstream(dir / SettingsFile::kFileName, std::ios::trunc)
        << R"({"window": {"width": 600, "height": 900, "x": "left", "y": 3, "fullscreen": 1}})";
    place = sdl::LoadWindowPlace(dir.string());
    ASSERT_TRUE(place);
    // One bad coordinate drops the pair, although y is a valid 3. A fullscreen value of 1 is a
    // number, not a boolean, and reads as false.
    EXPECT_FALSE(place->position);
    EXPECT_FALSE(place->fullscreen);
    EXPECT_FALSE(sdl::SaveWindowPlace("", {{600, 1000}, std::nullopt, false}));
    fs::remove_all(dir);
}

// The screens are passed in as plain rectangles, so the choice is tested without a display.
TEST(WindowPlace, TheFirstWindowFitsTheScreenAndStaysWhereItCanBeGrabbed) {
    const SDL_Rect usable{0, 0, 1920, 1050};
    const std::vector<SDL_Rect> displays{{0, 0, 1920, 1050}, {1920, 0, 1280, 1000}};
    struct Case {
        const char* what;
        std::optional<sdl::WindowPlace> saved;
        Vec2 size;
        std::optional<Vec2> position;
    };
    // 0.9 × 1050 is 945, and 945 × 9 / 16 is 531.56, which matches 531 once the fraction is
    // dropped.
    const Vec2 fit{531, 945};  // 90% of the screen's height, portrait
    // Size and place are judged separately. A height of 1400 exceeds the usable 1050, so the size
    // falls back while the place stays. An x of 2400 lies on the second screen, which spans 1920
    // to 3200, but 5000 is past both. At x -580 a 600 wide window shows only 20 pixels, so its
    // place is dropped and its size kept.
    const Case cases[] = {
        {"nothing remembered", std::nullopt, fit, std::nullopt},
        {"remembered", sdl::WindowPlace{{600, 1000}, Vec2{100, 20}, false}, {600, 1000}, Vec2{100, 20}},
        {"on the second screen", sdl::WindowPlace{{600, 900}, Vec2{2400, 50}, false}, {600, 900}, Vec2{2400, 50}},
        {"too tall for this screen now", sdl::WindowPlace{{600, 1400}, Vec2{100, 20}, false}, fit, Vec2{100, 20}},
        {"off every screen", sdl::WindowPlace{{600, 1000}, Vec2{5000, 20}, false}, {600, 1000}, std::nullopt},
        {"title bar above the screen", sdl::WindowPlace{{600, 1000}, Vec2{100, -30}, false}, {600, 1000}, std::nullopt},
        {"only a sliver on the screen", sdl::WindowPlace{{600, 1000}, Vec2{-580, 20}, false}, {600, 1000}, std::nullopt},
        {"size without a place", sdl::WindowPlace{{540, 960}, std::nullopt, false}, {540, 960}, std::nullopt},
    };
    for (const auto& c : cases) {
        sdl::WindowPlace got = sdl::FirstWindowPlace(c.saved, usable, displays);
        EXPECT_EQ(got.size.x, c.size.x) << c.what;
        EXPECT_EQ(got.size.y, c.size.y) << c.what;
        // Both must agree on having a place before either is read; the ASSERT stops the test
        // rather than reading an empty optional.
        ASSERT_EQ(got.position.has_value(), c.position.has_value()) << c.what;
        if (c.position) {
            EXPECT_EQ(got.position->x, c.position->x) << c.what;
        }
    }
    // The full-screen wish is kept even when no place was remembered.
    EXPECT_TRUE(sdl::FirstWindowPlace(sdl::WindowPlace{{600, 1000}, std::nullopt, true}, usable, displays).fullscreen);
}

TEST(WindowKeys, F11AndAltEnterToggleFullScreenAndReachTheGameAsNoKey) {
    Log::SetMuted(true);
    Engine engine;
    sdl::EventFeeder feeder{engine, nullptr, nullptr};
    int toggles = 0;
    // No window is involved here, so a toggle shows only as a call of this callback.
    feeder.onToggleFullscreen = [&] { ++toggles; };
    feeder.BeginFrame();
    struct Case {
        const char* what;
        SDL_Event down;
        int toggles;      ///< after the press and its release
        bool returnHeld;  ///< whether the game sees Return held after the press
    };
    // The count covers press and release together, so a 1 also proves that the release doesn't
    // toggle back. A repeat must not toggle, or holding F11 would flip the window over and over.
    const Case cases[] = {
        {"F11", Key(true, SDLK_F11), 1, false},
        {"Alt+Enter", Key(true, SDLK_RETURN, KMOD_LALT), 1, false},
        {"right Alt + keypad Enter", Key(true, SDLK_KP_ENTER, KMOD_RALT), 1, false},
        {"a held F11 repeating", Key(true, SDLK_F11, KMOD_NONE, true), 0, false},
        {"Enter alone", Key(true, SDLK_RETURN), 0, true},
    };
    // The cases share one engine and feeder, so a Return left held would spoil the next case; the
    // last check in the loop rules that out.
    for (const auto& c : cases) {
        toggles = 0;
        feeder.Handle(c.down);
        EXPECT_EQ(engine.input.KeyHeld("Return"), c.returnHeld) << c.what;
        // The release copies the press with its modifiers, so for Alt+Enter it arrives with Alt
        // still down.
        SDL_Event up = c.down;
        up.type = SDL_KEYUP;
        up.key.repeat = 0;
        feeder.Handle(up);
        EXPECT_EQ(toggles, c.toggles) << c.what;
        EXPECT_FALSE(engine.input.KeyHeld("Return")) << c.what;
    }
    // Escape and the gamepad's start button still reach the game (they open the pause window).
    feeder.Handle(Key(true, SDLK_ESCAPE));
    EXPECT_TRUE(engine.input.KeyHeld("Escape"));
    // Escape is let go first, so the next check can pass only through the gamepad button.
    feeder.Handle(Key(false, SDLK_ESCAPE));
    SDL_Event start{};
    start.type = SDL_CONTROLLERBUTTONDOWN;
    start.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    feeder.Handle(start);
    EXPECT_TRUE(engine.input.KeyHeld("Escape"));
    EXPECT_EQ(toggles, 0);
}

TEST(WindowPlace, TheWindowedPlaceIsTheFramesThroughFullScreenAndMaximised) {
    Engine engine;
    sdl::EventFeeder feeder{engine, nullptr, nullptr};
    sdl::EventFeeder::Frame frame;
    // The feeder asks for the frame through this callback, which returns the local variable by
    // reference to the test's scope; each step sets it before handing over its event.
    feeder.frameOf = [&](Uint32) { return frame; };
    // The pair is how far the frame reaches left of and above the window's content: content at
    // (201, 60) with a frame of (1, 20) gives the corner (200, 40). The flag is false for full
    // screen and maximised, where place and size must stay as remembered.
    const sdl::EventFeeder::Frame framed{true, {1, 20}}, bare{true, {0, 0}};
    const sdl::EventFeeder::Frame fullScreen{false, {0, 0}}, maximised{false, {0, 20}};
    struct Step {
        const char* what;
        Uint8 event;
        Vec2 data;
        sdl::EventFeeder::Frame frame;
        Vec2 place, size;  ///< remembered after the step (the frame's top left corner)
    };
    // The second step carries no coordinates, yet the place goes from (201, 60) to (200, 40): the
    // frame is applied to the position already known. Later the 1280 wide sizes leave (518, 921)
    // untouched, and the final move gives 301 - 1 = 300.
    const Step steps[] = {
        {"opened, before the window manager tells its frame", SDL_WINDOWEVENT_MOVED, {201, 60}, bare, {201, 60}, {0, 0}},
        {"the frame told by the next event", SDL_WINDOWEVENT_FOCUS_GAINED, {}, framed, {200, 40}, {0, 0}},
        {"resized", SDL_WINDOWEVENT_SIZE_CHANGED, {518, 921}, framed, {200, 40}, {518, 921}},
        {"full screen: the screen's size", SDL_WINDOWEVENT_SIZE_CHANGED, {1280, 1024}, fullScreen, {200, 40}, {518, 921}},
        {"full screen: the screen's corner", SDL_WINDOWEVENT_MOVED, {0, 0}, fullScreen, {200, 40}, {518, 921}},
        {"full screen: no frame", SDL_WINDOWEVENT_EXPOSED, {}, fullScreen, {200, 40}, {518, 921}},
        {"windowed again", SDL_WINDOWEVENT_SIZE_CHANGED, {518, 921}, framed, {200, 40}, {518, 921}},
        {"maximised", SDL_WINDOWEVENT_SIZE_CHANGED, {1280, 1004}, maximised, {200, 40}, {518, 921}},
        {"maximised: below its title bar", SDL_WINDOWEVENT_MOVED, {0, 20}, maximised, {200, 40}, {518, 921}},
        {"restored and moved", SDL_WINDOWEVENT_MOVED, {301, 60}, framed, {300, 40}, {518, 921}},
    };
    EXPECT_FALSE(feeder.windowedPosition());
    for (const Step& s : steps) {
        frame = s.frame;
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = s.event;
        // SDL puts the position in these two fields for a move and the size for a size change; for
        // the focus and exposed steps they are zero and must not be taken as either.
        e.window.data1 = int(s.data.x);
        e.window.data2 = int(s.data.y);
        feeder.Handle(e);
        auto place = feeder.windowedPosition();
        ASSERT_TRUE(place) << s.what;
        EXPECT_EQ(place->x, s.place.x) << s.what;
        EXPECT_EQ(place->y, s.place.y) << s.what;
        // A size not yet remembered compares as (0, 0), which is what the first two steps expect.
        const Vec2 size = feeder.windowedSize().value_or(Vec2{});
        EXPECT_EQ(size.x, s.size.x) << s.what;
        EXPECT_EQ(size.y, s.size.y) << s.what;
    }
}

TEST(WindowFullScreen, BackFromFullScreenTheWindowHasItsOwnSizeAgainAndRemembersIt) {
    // SDL's stand-in display has no window manager, as a bare X server has none: nothing tells
    // SDL the window's size after full screen.
    Log::SetMuted(true);
    // The video driver is chosen when the subsystem starts, so the hint has to come first.
    // Override priority makes it win over an environment variable.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_DisplayMode screen{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &screen), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("window test", 0, 0, 600, 900, SDL_WINDOW_RESIZABLE);
    ASSERT_TRUE(window) << SDL_GetError();
    // With a screen 600 wide, the width checks could not tell full screen from windowed.
    ASSERT_NE(screen.w, 600);

    Engine engine;
    sdl::EventFeeder feeder{engine, nullptr, nullptr};
    sdl::FullScreen fullScreen(window);
    struct Step {
        const char* what;
        bool fullScreen;
        int resizeTo;  ///< a windowed width to resize to first (0: none), height 1000
        int w, h;      ///< the window's size afterwards
        int keptW;     ///< the windowed width remembered (height follows)
    };
    // Repeating a state must succeed and change nothing. In particular, a second "on" must not
    // take the screen's size for the windowed one, or the last "off" would not return to 300 by
    // 1000.
    const Step steps[] = {
        {"on", true, 0, screen.w, screen.h, 0},
        {"off", false, 0, 600, 900, 600},
        {"off again", false, 0, 600, 900, 600},
        {"resized, on", true, 300, screen.w, screen.h, 300},
        {"off", false, 0, 300, 1000, 300},
        {"on again", true, 0, screen.w, screen.h, 300},
        {"on twice", true, 0, screen.w, screen.h, 300},
        {"off", false, 0, 300, 1000, 300},
    };
    // The feeder learns sizes only from the events drained here. After a resize this runs before
    // full screen is switched on, so that 300 by 1000 is seen while the window is still windowed.
    auto frame = [&] {
        SDL_Event e;
        while (SDL_PollEvent(&e)) feeder.Handle(e);
    };
    for (const Step& s : steps) {
        if (s.resizeTo) {
            SDL_SetWindowSize(window, s.resizeTo, 1000);
            frame();
        }
        EXPECT_TRUE(fullScreen.Set(s.fullScreen)) << s.what;
        EXPECT_EQ(fullScreen.on(), s.fullScreen) << s.what;
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, s.w) << s.what;
        EXPECT_EQ(h, s.h) << s.what;
        frame();
        if (s.keptW) {
            ASSERT_TRUE(feeder.windowedSize()) << s.what;
            EXPECT_EQ(feeder.windowedSize()->x, s.keptW) << s.what;
            EXPECT_EQ(feeder.windowedSize()->y, s.keptW == 600 ? 900 : 1000) << s.what;
        }
    }

    // A window that opens in full screen comes back at the size it was opened with.
    SDL_DestroyWindow(window);
    window = SDL_CreateWindow("window test", 0, 0, 540, 960, SDL_WINDOW_RESIZABLE);
    ASSERT_TRUE(window) << SDL_GetError();
    // No events are passed to the feeder from here on, so the size that comes back can't depend on
    // it.
    sdl::FullScreen opened(window);
    EXPECT_TRUE(opened.Set(true));
    EXPECT_TRUE(opened.Set(false));
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The hint is process-wide; left set, it would force the dummy driver on later tests too.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

// One of the graphics cards also mentions LLVM in its name, so that word alone must not count as a
// sign of software drawing.
TEST(WindowRenderer, OpenGlOnTheProcessorIsToldFromARealGraphicsCard) {
    struct Case {
        const char* glRenderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-9-amd64)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sdl::DrawsInSoftware(c.glRenderer), c.software) << c.glRenderer;
}

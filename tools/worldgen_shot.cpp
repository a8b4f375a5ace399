// Draws the world as the game does, at 540x960, looking at one point, into a PNG:
//
//   worldgen_shot OUT.png X Y [SIZE] [MAP]     (world units; SIZE is half the view's height,
//                                               default 480; MAP default maps/world.tmj)
//
// With RPG_SHOT_FRAMES=N it also draws N more frames while the camera pans across the world and
// prints the mean time of a frame with the software renderer.
//
// For looking at the world without the game around it: the map goes through the same loader,
// chunks and renderer as in play (no hero, no interface).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/sdl/SdlRenderer.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: worldgen_shot OUT.png X Y [SIZE] [MAP]\n");
        return 2;
    }
    const float x = std::strtof(argv[2], nullptr), y = std::strtof(argv[3], nullptr);
    const float size = argc > 4 ? std::strtof(argv[4], nullptr) : 480.f;
    const std::string file = argc > 5 ? argv[5] : "maps/world.tmj";
    platform::Engine engine;
    engine.dataDir = RPG_DEFAULT_DATA_DIR;
    auto renderer = platform::sdl::SdlRenderer::Offscreen(540, 960);
    if (!renderer) return 1;
    try {
        platform::Scene& scene = engine.OpenScene(
            "Shot", nlohmann::json{{"ui", {{"name", "Root"}, {"color", "#00000000"}}},
                                   {"objects",
                                    {{{"name", "World"}, {"components", {{{"type", "TiledMapLoader"}, {"file", file}}}}},
                                     {{"name", "Camera"},
                                      {"position", {x, y}},
                                      {"components", {{{"type", "Camera"}, {"size", size}, {"main", true}, {"background", "#202028"}}}}}}}});
        if (!renderer->Screenshot(scene, argv[1])) return 1;
        if (const char* frames = std::getenv("RPG_SHOT_FRAMES")) {
            const int n = std::max(1, std::atoi(frames));
            platform::Object& cam = *scene.Find("Camera");
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) {
                if (!std::getenv("RPG_SHOT_STILL")) cam.SetPosition({x + i * 4.f, y + i * 2.f});  // new chunks come into view
                renderer->Draw(scene);
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / n;
            std::printf("worldgen_shot: %.3f ms a frame over %d frames (software renderer, 540x960)\n", ms, n);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "worldgen_shot: %s\n", e.what());
        return 1;
    }
    return 0;
}

// The game's entry point: reads the command line, chooses the backend and runs the loop.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Game.h"

int main(int argc, char** argv) {
    app::Options opt;
    CLI::App cli{"A fantasy role-playing game of flick-and-bounce battles"};
    cli.add_option("--save-dir", opt.saveDir, "Folder of the save (default: the user's data folder)");
    cli.add_option("--data-dir", opt.dataDir, "Folder of the game data");
    cli.add_option("--cloud-dir", opt.cloudDir, "Folder that stands for the player's cloud copy");
    cli.add_option("--seed", opt.seed, "Seed of the random source");
    cli.add_flag("--headless", opt.headless, "Run without a window");
    cli.add_option("--script", opt.script, "Run a scripted session (exit 1 if an expectation fails)");
    cli.add_option("--screenshot", opt.screenshot, "With --script: write PNG screenshots (this file at the end)");
    cli.add_flag("--print-store", opt.printStore, "Print the save store as JSON and exit");
    cli.add_flag("--autoplay", opt.autoplay, "Let the computer play (battles, map walking)");
    cli.add_option("--duration", opt.duration, "Headless without a script: seconds of play to run");
    cli.add_option("--scene", opt.firstScene, "Open this scene first (for trying things out)");
    CLI11_PARSE(cli, argc, argv);
    return app::Run(opt);
}

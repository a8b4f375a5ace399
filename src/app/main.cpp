// The game's entry point: reads the command line, chooses the backend and runs the loop.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/Game.h"
#include "platform/Audio.h"

// CLI11 writes each parsed value straight into the bound field of opt, so an option left out keeps
// its default from Game.h. Control then passes through three gates: the parser, the check of the
// options against each other, and Run, whose result becomes the exit code.
int main(int argc, char** argv) {
    app::Options opt;
    CLI::App cli{"A fantasy role-playing game of flick-and-bounce battles"};
    cli.add_option("--save-dir", opt.saveDir, "Folder of the save (default: the user's data folder)");
    cli.add_option("--data-dir", opt.dataDir, "Folder of the game data");
    cli.add_option("--cloud-dir", opt.cloudDir, "Folder that stands for the player's cloud copy");
    // The option handle is kept because the number alone cannot tell "--seed 0" from no seed at
    // all: opt.seed is 0 in both cases.
    auto* seed = cli.add_option("--seed", opt.seed, "Seed of the random source (any whole number, 0 included)");
    cli.add_flag("--headless", opt.headless, "Run without a window (with --script or --duration)");
    cli.add_option("--script", opt.script, "Run a scripted session (exit 1 if an expectation fails)");
    cli.add_option("--screenshot", opt.screenshot,
                   "With --script: write this PNG at the end; a script's own screenshots go beside it");
    cli.add_flag("--print-store", opt.printStore, "Print the save store as JSON and exit (only reads)");
    cli.add_option("--list-widgets", opt.listWidgets,
                   "Print the widget paths of a scene (for scripts' tap and expect) and exit");
    cli.add_flag("--autoplay", opt.autoplay, "Let the computer play (battles, map walking)");
    cli.add_option("--duration", opt.duration, "Headless without a script: seconds of play to run");
    cli.add_option("--scene", opt.firstScene, "Open this scene first (for trying things out)");
    cli.add_flag("--verbose", opt.verbose, "Also print the developers' lines (battle moves, cloud transfers)");
    std::string audioOut;
    cli.add_option("--audio-out", audioOut, "Headless: write what the mixer plays to this WAV file");
    // On a parse error or --help this macro prints its message and returns from main, so nothing
    // below runs.
    CLI11_PARSE(cli, argc, argv);
    platform::Audio::SetRecordingRequest(audioOut);
    // Counts are filled in by the parse, so this must come after it. "--seed 0" gives a count of 1
    // and so fixes the seed.
    opt.seedGiven = seed->count() > 0;
    // The parser judges options one at a time; combinations are judged here, before Run sets up
    // the engine.
    if (std::string problem = app::CheckOptions(opt); !problem.empty()) {
        std::fprintf(stderr, "%s\nRun with --help for the options.\n", problem.c_str());
        return app::kExitUsage;
    }
    return app::Run(opt);
}

#pragma once

#include <tarnel/tarnel.h>

#include <string>
#include <vector>

#include "tools/options/option_table.h"

// Exit statuses of tarnel-play.
constexpr int kPlayExitPlayed = 0;  // every file played (or the listener quit)
constexpr int kPlayExitFailed = 1;  // a file could not be played, or the audio device failed
constexpr int kPlayExitUsage = 2;   // the command line was refused

// What the command line asks of the player.
struct PlayOptions {
    std::vector<std::string> paths;  // files and folders, in the order given
    bool shuffle = false;            // --shuffle: the files in a random order
    double startSeconds = 0;         // --start TIME: each file from there on
    bool quiet = false;              // --quiet: plain lines even on a terminal
    bool showHelp = false;
    bool showVersion = false;
    // The library's settings every file is opened with: what the composer heard (the full format and
    // the best sound), the sound that --sound names in its place, then each setting given, in order.
    tarnel_settings settings{};
};

struct ParsedPlayOptions {
    PlayOptions options;
    std::string error;  // empty on success: the one-line reason the command line was refused
};

ParsedPlayOptions ParsePlayOptions(int argc, const char* const* argv);

// The table of tarnel-play's options (tools/play/play_options.txt, compiled in), read once.
const OptionTable& PlayOptionTable();
const char* PlayOptionTableText();

#pragma once

#include <tarnel/tarnel.h>

#include <cstdint>
#include <string>
#include <vector>

// Exit statuses of tarnel-play.
constexpr int kPlayExitPlayed = 0;  // every file played (or the listener quit)
constexpr int kPlayExitFailed = 1;  // a file could not be played, or the audio device failed
constexpr int kPlayExitUsage = 2;   // the command line was refused

// What the command line asks of the player.
struct PlayOptions {
    std::vector<std::string> paths;  // files and folders, in the order given
    // The defaults are what the composer heard: the full format and the best sound.
    tarnel_sound sound = TARNEL_SOUND_BEST;  // --sound default|best
    int32_t loops = 1;          // --loops N: passes of each file; 0 loops it until a key
    int32_t subsong = 0;        // --subsong N
    bool shuffle = false;       // --shuffle: the files in a random order
    double startSeconds = 0;    // --start TIME: each file from there on
    bool quiet = false;         // --quiet: plain lines even on a terminal
    bool showHelp = false;
    bool showVersion = false;
};

struct ParsedPlayOptions {
    PlayOptions options;
    std::string error;  // empty on success: the one-line reason the command line was refused
};

ParsedPlayOptions ParsePlayOptions(int argc, const char* const* argv);

// The settings every file is opened with: the options' sound and passes, the device's channels.
tarnel_settings PlaySettings(const PlayOptions& options, int channels);

const char* PlayUsageLine();
const char* PlayHelpText();

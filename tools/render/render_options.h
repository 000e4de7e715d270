#pragma once

#include <tarnel/tarnel.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/options/option_table.h"

// What the command line asks of the renderer.
struct RenderOptions {
    std::string modulePath;         // "-": standard input
    std::string outputPath;         // empty: the module's base name with .wav, in the current folder
    bool toStandardOutput = false;  // -o -
    bool force = false;             // -f: the default output even over a file already there
    double capSeconds = 0;          // 0: no --seconds given, the default cap applies
    bool floatSamples = false;      // --float: 32-bit float samples (WAV format 3)
    std::vector<int> mutedChannels;  // --mute N, pattern channels 0..63
    bool stems = false;             // --stems: a WAV for each pattern channel too
    double startSeconds = 0;        // --start TIME: rendered from there on
    bool loopChunk = false;         // --loop-chunk: the song's loop in a "smpl" chunk
    bool showInfo = false;          // --info: what the song holds, and no render
    bool showHelp = false;
    bool showVersion = false;
    // The library's settings that the options ask for: the defaults, the sound that --sound names, then
    // each setting given, in order.
    tarnel_settings settings{};

    int32_t Loops() const { return settings.repeats + 1; }
    bool FullFormat() const { return (settings.flags & TARNEL_FULL_FORMAT) != 0; }
};

// The outcome of parsing: options, or the one-line reason the command line was refused.
struct ParsedOptions {
    RenderOptions options;
    std::string error;  // empty on success
};

ParsedOptions ParseRenderOptions(int argc, const char* const* argv);

// The table of tarnel-render's options (python/tarnel/render_options.txt, compiled in), read once.
const OptionTable& RenderOptionTable();
// Its text.
const char* RenderOptionTableText();

// The file name of the default output for a module path: "music/song.it" gives "song.wav".
std::string DefaultOutputName(const std::string& modulePath);

#pragma once

#include <cstdint>
#include <string>

// What the command line asks of the renderer.
struct RenderOptions {
    std::string modulePath;
    std::string outputPath;       // empty: the module's base name with .wav, in the current folder
    bool toStandardOutput = false;  // -o -
    double capSeconds = 0;        // 0: no --seconds given, the default cap applies
    int32_t loops = 1;            // passes through the song
    bool fullFormat = false;      // --full-format: compressed and stereo samples are loaded too
    bool showHelp = false;
    bool showVersion = false;
};

// The outcome of parsing: options, or the one-line reason the command line was refused.
struct ParsedOptions {
    RenderOptions options;
    std::string error;  // empty on success
};

// The longest --seconds: six hours of 16-bit stereo at 44,100 Hz is 3.8 GB, just inside the 4 GB that
// a WAV file's 32-bit sizes can describe.
constexpr double kMaxCapSeconds = 6 * 60 * 60;
// The most passes --loops takes; the length cap bounds the work in any case.
constexpr int32_t kMaxLoops = 10000;

ParsedOptions ParseRenderOptions(int argc, const char* const* argv);

// The file name of the default output for a module path: "music/song.it" gives "song.wav".
std::string DefaultOutputName(const std::string& modulePath);

// The usage line and the option list printed by --help.
const char* RenderUsageLine();
const char* RenderHelpText();

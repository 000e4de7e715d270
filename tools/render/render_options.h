#pragma once

#include <tarnel/tarnel.h>

#include <cstdint>
#include <string>
#include <vector>

// An option of the sound that the command line leaves out.
constexpr int kNotGiven = -1;

// What the command line asks of the renderer.
struct RenderOptions {
    std::string modulePath;
    std::string outputPath;       // empty: the module's base name with .wav, in the current folder
    bool toStandardOutput = false;  // -o -
    double capSeconds = 0;        // 0: no --seconds given, the default cap applies
    int32_t loops = 1;            // passes through the song
    bool fullFormat = false;      // --full-format: compressed and stereo samples are loaded too
    bool mono = false;            // --mono: one channel, the mixer's own mono
    bool floatSamples = false;    // --float: 32-bit float samples (WAV format 3)
    std::vector<int> mutedChannels;  // --mute N, pattern channels 0..63
    int32_t subsong = 0;          // --subsong N
    double startSeconds = 0;      // --start TIME: rendered from there on
    bool loopChunk = false;       // --loop-chunk: the first pass's loop in a "smpl" chunk
    bool showInfo = false;        // --info: what the song holds, and no render
    // The sound: --sound names the one the others start from, each of which overrides it.
    tarnel_sound sound = TARNEL_SOUND_DEFAULT;  // --sound default|best
    int interpolation = kNotGiven;              // --interpolation none|linear|cubic|sinc
    int rampFrames = kNotGiven;                 // --ramp FRAMES
    int separation = kNotGiven;                 // --separation PCT
    int sampleBits = kNotGiven;                 // --sample-bits 8|16
    bool stereoSamples = false;                 // --stereo-samples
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
// Pattern channels that --mute names, and the subsongs --subsong may name (an order list holds at most
// one for each of its 256 entries the sequencer reaches).
constexpr int kMutableChannels = 64;
constexpr long kMaxSubsong = 255;
// The ramps and separations the library takes.
constexpr long kMaxRampFrames = 4096;
constexpr long kMaxSeparation = 200;

ParsedOptions ParseRenderOptions(int argc, const char* const* argv);

// The file name of the default output for a module path: "music/song.it" gives "song.wav".
std::string DefaultOutputName(const std::string& modulePath);

// The usage line and the option list printed by --help.
const char* RenderUsageLine();
const char* RenderHelpText();

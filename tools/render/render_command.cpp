#include "tools/render/render_command.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "player/song_renderer.h"
#include "tools/render/console_platform.h"
#include "tools/render/output_target.h"
#include "tools/render/progress.h"
#include "tools/render/wav_writer.h"

namespace {

// Without --seconds a render stops after an hour: longer than one pass of any real song, and a song that
// never comes back to a played row (speed 0, say) still ends, with a file of about 635 MB.
constexpr double kDefaultCapSeconds = 60 * 60;
// Frames rendered into one block and handed to the WAV writer in one piece.
constexpr uint32_t kBlockFrames = 16384;

// One error line on standard error, after whatever standard output already holds.
void PrintError(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "tarnel-render: %s\n", message.c_str());
}

WavFormat FormatOf(const MixerDriver& driver) {
    WavFormat format;
    format.frameRate = uint32_t(driver.mixRate);
    format.channels = (driver.outputFormat & OUTPUT_STEREO) ? 2 : 1;
    format.bitsPerSample = (driver.outputFormat & OUTPUT_16BIT) ? 16 : 8;
    return format;
}

// The song loaded and started for rendering, or null after printing the player's error line. With the
// WAV going to standard output the loader's summary lines go to standard error.
std::unique_ptr<SongRenderer> LoadSong(FILE* moduleFile, const RenderOptions& options) {
    QINPUT_FP input(moduleFile);
    LoadOptions load = options.loading;
    load.summary = options.toStandardOutput ? stderr : stdout;
    try {
        return std::make_unique<SongRenderer>(input, load, options.loops);
    } catch (const QuovelException& error) {
        std::fflush(stdout);  // the summary lines come before the error line
        std::fprintf(stderr, "Quovel Error: %s\n", error.message);
        return nullptr;
    }
}

struct RenderResult {
    uint64_t frames = 0;     // frames written
    bool songEnded = false;  // false: stopped by the length cap (or a write failure)
};

// Renders the song into the target; false after printing why the WAV could not be written.
bool WriteWav(SongRenderer& song, const RenderOptions& options, OutputTarget& target, RenderResult* result) {
    const WavFormat format = FormatOf(song.Driver());
    WavWriter wav(target.File(), format);
    const double capSeconds = options.capSeconds > 0 ? options.capSeconds : kDefaultCapSeconds;
    const uint64_t maxFrames = uint64_t(std::llround(capSeconds * format.frameRate));
    ProgressLine progress(stderr, IsTerminal(stderr), format.frameRate);

    std::fflush(stdout);  // the summary lines stand above the progress line
    bool written = wav.Begin();
    std::vector<uint8_t> block(size_t(kBlockFrames) * format.BytesPerFrame());
    while (written && result->frames < maxFrames && !song.Ended()) {
        const uint32_t wanted = uint32_t(std::min<uint64_t>(kBlockFrames, maxFrames - result->frames));
        const uint32_t got = song.Render(block.data(), wanted);
        if (got > 0) written = wav.AppendFrames(block.data(), got);
        result->frames += got;
        progress.Show(result->frames);
    }
    result->songEnded = song.Ended();
    progress.Clear();
    if (written) written = wav.Finish();
    std::string error;
    if (!written)
        error = target.CannotWrite(std::strerror(wav.ErrorNumber()));
    else if (!target.Commit(&error))
        written = false;
    if (!written) PrintError(error);
    return written;
}

}  // namespace

int RunRender(const RenderOptions& options) {
    FILE* moduleFile = std::fopen(options.modulePath.c_str(), "rb");
    if (moduleFile == nullptr) {
        std::fprintf(stderr, "Can't open '%s'\n", options.modulePath.c_str());
        return kExitFailed;
    }
    std::unique_ptr<SongRenderer> song = LoadSong(moduleFile, options);
    std::fclose(moduleFile);
    if (!song) return kExitFailed;
    const uint32_t frameRate = uint32_t(song->Driver().mixRate);

    OutputTarget target(options.toStandardOutput ? std::string()
                        : options.outputPath.empty() ? DefaultOutputName(options.modulePath)
                                                     : options.outputPath);
    std::string error;
    RenderResult result;
    bool written = target.Open(&error);
    if (!written)
        PrintError(error);
    else
        written = WriteWav(*song, options, target, &result);
    song.reset();
    if (!written) return kExitFailed;

    // With the WAV on standard output, the report goes to standard error.
    FILE* report = options.toStandardOutput ? stderr : stdout;
    std::fprintf(report, "Rendered %s (%s frames) to %s\n", FormatSongTime(result.frames, frameRate).c_str(),
                 FormatCount(result.frames).c_str(), target.Describe().c_str());
    if (!result.songEnded && options.capSeconds <= 0)
        PrintError("the song did not come back to a played row within " +
                   FormatSongTime(uint64_t(kDefaultCapSeconds) * frameRate, frameRate) + "; stopped there");
    return kExitRendered;
}

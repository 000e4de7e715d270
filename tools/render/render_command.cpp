#include "tools/render/render_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <tarnel/tarnel.h>

#include "loaders/song_summary.h"
#include "tools/render/console_platform.h"
#include "tools/render/output_target.h"
#include "tools/render/progress.h"
#include "tools/render/wav_writer.h"

namespace {

// Without --seconds a render stops after an hour: longer than one pass of any real song, and a song that
// never comes back to a played row (speed 0, say) still ends, with a file of about 635 MB.
constexpr double kDefaultCapSeconds = 60 * 60;
// Frames rendered into one block and handed to the WAV writer in one piece.
constexpr size_t kBlockFrames = 16384;
// The library's output: interleaved stereo, 16-bit.
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;

// One error line on standard error, after whatever standard output already holds.
void PrintError(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "tarnel-render: %s\n", message.c_str());
}

// Closes the song when it goes.
struct SongCloser {
    void operator()(tarnel_song* song) const { tarnel_close(song); }
};
using SongHandle = std::unique_ptr<tarnel_song, SongCloser>;

// The song opened for rendering, or null after printing the player's line for the failure: "Can't
// open" for a file that cannot be opened, else the "Quovel Error" line. Then the song's summary, on
// standard error when the WAV goes to standard output.
SongHandle OpenSong(const RenderOptions& options) {
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    settings.repeats = options.loops - 1;
    settings.flags = options.fullFormat ? TARNEL_FULL_FORMAT : 0u;
    tarnel_song* opened = nullptr;
    const tarnel_status status = tarnel_open_file(options.modulePath.c_str(), &settings, &opened);
    SongHandle song(opened);
    if (status != TARNEL_OK) {
        if (status == TARNEL_ERROR_CANNOT_OPEN || status == TARNEL_ERROR_CANNOT_READ)
            std::fprintf(stderr, "Can't open '%s'\n", options.modulePath.c_str());
        else
            std::fprintf(stderr, "Quovel Error: %s\n", tarnel_status_text(status));
        return song;
    }
    const char* stored = tarnel_song_name(song.get());
    char name[26] = {};
    std::memcpy(name, stored, std::min(std::strlen(stored), sizeof name));
    PrintSongSummary(options.toStandardOutput ? stderr : stdout, name, uint16_t(tarnel_order_count(song.get())),
                     uint16_t(tarnel_instrument_count(song.get())), uint16_t(tarnel_sample_count(song.get())));
    return song;
}

struct RenderResult {
    uint64_t frames = 0;     // frames written
    bool songEnded = false;  // false: stopped by the length cap (or a write failure)
};

// Renders the song into the target; false after printing why the WAV could not be written.
bool WriteWav(tarnel_song& song, const RenderOptions& options, OutputTarget& target, RenderResult* result) {
    WavFormat format;
    format.frameRate = uint32_t(tarnel_sample_rate(&song));
    format.channels = kChannels;
    format.bitsPerSample = kBitsPerSample;
    WavWriter wav(target.File(), format);
    const double capSeconds = options.capSeconds > 0 ? options.capSeconds : kDefaultCapSeconds;
    const uint64_t maxFrames = uint64_t(std::llround(capSeconds * format.frameRate));
    ProgressLine progress(stderr, IsTerminal(stderr), format.frameRate);

    std::fflush(stdout);  // the summary lines stand above the progress line
    bool written = wav.Begin();
    std::vector<int16_t> block(kBlockFrames * kChannels);
    while (written && result->frames < maxFrames && !result->songEnded) {
        const size_t wanted = size_t(std::min<uint64_t>(kBlockFrames, maxFrames - result->frames));
        const size_t got = tarnel_render(&song, block.data(), wanted);
        if (got > 0) written = wav.AppendFrames(reinterpret_cast<uint8_t*>(block.data()), uint32_t(got));
        // Fewer frames than asked for: the last pass has ended.
        result->songEnded = got < wanted;
        result->frames += got;
        progress.Show(result->frames);
    }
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

std::string CapReachedNote(int32_t loops, const std::string& cap) {
    if (loops == 1)
        return "stopped at the length cap of " + cap + ": the song did not come back to a played row before it";
    return "stopped at the length cap of " + cap + ", before the " + FormatCount(uint64_t(loops)) +
           " passes asked for had ended";
}

int RunRender(const RenderOptions& options) {
    // Refused before the module is loaded, so that this line is all the program prints.
    if (options.toStandardOutput && IsTerminal(stdout)) {
        PrintError("standard output is a terminal, not a place for a WAV; redirect it or name a file with -o");
        return kExitFailed;
    }
    const std::string outputPath = options.toStandardOutput ? std::string()
                                   : options.outputPath.empty() ? DefaultOutputName(options.modulePath)
                                                                : options.outputPath;
    // The WAV would be renamed over the module, however the two names differ.
    if (!outputPath.empty() && IsSameFile(outputPath, options.modulePath)) {
        PrintError("the output '" + outputPath + "' is the module itself; name another file with -o");
        return kExitFailed;
    }
    SongHandle song = OpenSong(options);
    if (!song) return kExitFailed;
    const uint32_t frameRate = uint32_t(tarnel_sample_rate(song.get()));

    OutputTarget target(outputPath);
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
        PrintError(CapReachedNote(options.loops, FormatSongTime(uint64_t(kDefaultCapSeconds) * frameRate, frameRate)));
    return kExitRendered;
}

#include "tools/render/render_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tarnel/tarnel.h>

#include "loaders/song_summary.h"
#include "tools/render/console_platform.h"
#include "tools/render/output_target.h"
#include "tools/render/progress.h"
#include "tools/render/song_handle.h"
#include "tools/render/song_info.h"
#include "tools/render/wav_writer.h"

namespace {

// Without --seconds a render stops after an hour: longer than one pass of any real song, and a song that
// never comes back to a played row (speed 0, say) still ends, with a file of about 635 MB.
constexpr double kDefaultCapSeconds = 60 * 60;
// Frames rendered into one block and handed to the WAV writer in one piece.
constexpr size_t kBlockFrames = 16384;

// One error line on standard error, after whatever standard output already holds.
void PrintError(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "tarnel-render: %s\n", message.c_str());
}

// The settings of the command line, for subsong `subsong`.
tarnel_settings SettingsOf(const RenderOptions& options, int subsong) {
    tarnel_settings settings = options.settings;
    settings.subsong = subsong;
    return settings;
}

// The song's subsong `subsong` with the command line's mutes, or null and its status.
SongHandle OpenSubsong(const RenderOptions& options, int subsong, tarnel_status* status) {
    const tarnel_settings settings = SettingsOf(options, subsong);
    tarnel_song* opened = nullptr;
    *status = tarnel_open_file(options.modulePath.c_str(), &settings, &opened);
    SongHandle song(opened);
    for (int channel : options.mutedChannels)
        if (song) tarnel_mute_channel(song.get(), channel, 1);
    return song;
}

// The song opened for rendering, or null after printing the player's line for the failure: "Can't
// open" for a file that cannot be opened, else the "Quovel Error" line. Then the song's summary, on
// standard error when the WAV goes to standard output.
SongHandle OpenSong(const RenderOptions& options) {
    tarnel_status status = TARNEL_OK;
    SongHandle song = OpenSubsong(options, options.settings.subsong, &status);
    if (status != TARNEL_OK) {
        if (status == TARNEL_ERROR_CANNOT_OPEN || status == TARNEL_ERROR_CANNOT_READ)
            std::fprintf(stderr, "Can't open '%s'\n", options.modulePath.c_str());
        else if (status == TARNEL_ERROR_NO_SUCH_SUBSONG)
            PrintError("the song has no subsong " + std::to_string(options.settings.subsong) + " (see --info)");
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
    int64_t passesEnded = 0;
};

// The first pass's loop as a "smpl" chunk over the frames written from `first` on, or nothing (with a
// note) when the song has no loop or the frames written do not hold it.
std::vector<uint8_t> LoopChunk(tarnel_song& song, uint64_t first, uint64_t written, uint32_t rate) {
    uint64_t loopStart = 0, passEnd = 0;
    if (tarnel_loop_frames(&song, &loopStart, &passEnd) != TARNEL_OK) {
        PrintError("the song does not loop: no \"smpl\" chunk written");
        return {};
    }
    if (loopStart < first || passEnd > first + written) {
        PrintError("the frames written do not hold the loop (" + FormatSongTime(loopStart, rate) + " to " +
                   FormatSongTime(passEnd, rate) + "): no \"smpl\" chunk written");
        return {};
    }
    return BuildSamplerChunk(rate, uint32_t(loopStart - first), uint32_t(passEnd - first));
}

// Renders the song into the target; false after printing why the WAV could not be written.
bool WriteWav(tarnel_song& song, const RenderOptions& options, OutputTarget& target, RenderResult* result) {
    WavFormat format;
    format.frameRate = uint32_t(tarnel_sample_rate(&song));
    format.channels = uint16_t(tarnel_output_channels(&song));
    format.bitsPerSample = options.floatSamples ? 32 : 16;
    format.floatSamples = options.floatSamples;
    WavWriter wav(target.File(), format);
    const double capSeconds = options.capSeconds > 0 ? options.capSeconds : kDefaultCapSeconds;
    const uint64_t maxFrames = uint64_t(std::llround(capSeconds * format.frameRate));
    const uint64_t first = uint64_t(std::llround(options.startSeconds * format.frameRate));
    if (first > 0) tarnel_seek_frame(&song, first);
    ProgressLine progress(stderr, IsTerminal(stderr), format.frameRate);

    std::fflush(stdout);  // the summary lines stand above the progress line
    bool written = wav.Begin();
    std::vector<int16_t> block(kBlockFrames * format.channels);
    std::vector<float> floats(options.floatSamples ? kBlockFrames * format.channels : 0);
    while (written && result->frames < maxFrames && !result->songEnded) {
        const size_t wanted = size_t(std::min<uint64_t>(kBlockFrames, maxFrames - result->frames));
        const size_t got = options.floatSamples ? tarnel_render_float(&song, floats.data(), wanted)
                                                : tarnel_render(&song, block.data(), wanted);
        uint8_t* bytes = options.floatSamples ? reinterpret_cast<uint8_t*>(floats.data())
                                              : reinterpret_cast<uint8_t*>(block.data());
        if (got > 0) written = wav.AppendFrames(bytes, uint32_t(got));
        // Fewer frames than asked for: the last pass has ended.
        result->songEnded = got < wanted;
        result->frames += got;
        progress.Show(result->frames);
    }
    progress.Clear();
    tarnel_position position;
    position.struct_size = sizeof position;
    if (tarnel_get_position(&song, &position) == TARNEL_OK) result->passesEnded = position.pass;
    const std::vector<uint8_t> chunk =
        written && options.loopChunk ? LoopChunk(song, first, result->frames, format.frameRate) : std::vector<uint8_t>();
    if (written) written = wav.Finish(chunk);
    std::string error;
    if (!written)
        error = target.CannotWrite(std::strerror(wav.ErrorNumber()));
    else if (!target.Commit(&error))
        written = false;
    if (!written) PrintError(error);
    return written;
}

}  // namespace

std::string CapReachedNote(int32_t loops, int64_t passesEnded, const std::string& cap) {
    if (passesEnded == 0)
        return "stopped at the length cap of " + cap + ": the song did not come back to a played row before it";
    return "stopped at the length cap of " + cap + " after " + FormatCount(uint64_t(passesEnded)) + " of the " +
           FormatCount(uint64_t(loops)) + " passes asked for";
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
    if (options.showInfo) {
        PrintSongInfo(stdout, *song, [&](int subsong) {
            tarnel_status status = TARNEL_OK;
            return OpenSubsong(options, subsong, &status);
        });
        return kExitRendered;
    }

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
        PrintError(CapReachedNote(options.Loops(), result.passesEnded,
                                  FormatSongTime(uint64_t(kDefaultCapSeconds) * frameRate, frameRate)));
    return kExitRendered;
}

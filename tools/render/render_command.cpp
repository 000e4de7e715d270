#include "tools/render/render_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <tarnel/tarnel.h>

#include "loaders/display_text.h"
#include "loaders/song_summary.h"
#include "tools/render/console_platform.h"
#include "tools/render/module_source.h"
#include "tools/render/output_target.h"
#include "tools/render/progress.h"
#include "tools/render/song_handle.h"
#include "tools/render/song_info.h"
#include "tools/render/wav_writer.h"

namespace {

// Without --seconds a render stops after an hour: longer than one pass of any real song, and a song that
// never comes back to a played row (speed 0, say) still ends, with a file of about 635 MB.
constexpr double kDefaultCapSeconds = 60 * 60;
// Frames rendered into one block and handed to the WAV writer in one piece: 256 KB of 16-bit stereo. A
// write into a file system on disk costs the system much whatever its size: with blocks a quarter as
// big the whole process takes about a sixth more.
constexpr size_t kBlockFrames = 65536;
constexpr int kPatternChannels = 64;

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

// What the full format loads of a file the player refuses, for the line that says so.
const char* FullFormatLoads(tarnel_status status) {
    switch (status) {
        case TARNEL_ERROR_COMPRESSED_SAMPLES: return "decoding its compressed samples";
        case TARNEL_ERROR_STEREO_SAMPLES: return "with its stereo samples";
        case TARNEL_ERROR_INVALID_PATTERN: return "with its patterns of fewer than 32 rows";
        default: return nullptr;
    }
}

// The player's line for a failed load, and after it, for a file that the full format loads, one that
// says so. The song as the full format loads it, for --info to show what it can; else null.
SongHandle ReportLoadFailure(const RenderOptions& options, const ModuleSource& source, tarnel_status status) {
    if (status == TARNEL_ERROR_CANNOT_OPEN || status == TARNEL_ERROR_CANNOT_READ) {
        std::fprintf(stderr, "Can't open '%s'\n", source.Path().c_str());
        return nullptr;
    }
    if (status == TARNEL_ERROR_NO_SUCH_SUBSONG) {
        PrintError("the song has no subsong " + std::to_string(options.settings.subsong) + " (see --info)");
        return nullptr;
    }
    std::fprintf(stderr, "Quovel Error: %s\n", tarnel_status_text(status));
    const char* loaded = FullFormatLoads(status);
    if (options.FullFormat() || loaded == nullptr) return nullptr;
    tarnel_settings full = SettingsOf(options, options.settings.subsong);
    full.flags |= TARNEL_FULL_FORMAT;
    tarnel_status fullStatus = TARNEL_OK;
    SongHandle song = source.Open(full, options.mutedChannels, &fullStatus);
    if (song) PrintError(std::string("--full-format loads this module, ") + loaded);
    return song;
}

// The loader's four lines, on standard error when the WAV goes to standard output. The summary shows the
// name's bytes as the player does, not the library's UTF-8.
void PrintSummary(FILE* out, const tarnel_song& song) {
    const std::string stored = Cp437FromUtf8(tarnel_song_name(&song));
    char name[26] = {};
    std::memcpy(name, stored.data(), std::min(stored.size(), sizeof name));
    PrintSongSummary(out, name, uint16_t(tarnel_order_count(&song)), uint16_t(tarnel_instrument_count(&song)),
                     uint16_t(tarnel_sample_count(&song)));
}

// What is written, known before the first frame.
struct RenderPlan {
    WavFormat format;
    uint64_t first = 0;   // the song's first frame written
    uint64_t frames = 0;  // the frames written
    bool songEnds = false;  // false: the length cap stops the render
    std::vector<uint8_t> loopChunk;
};

// The song's loop as a "smpl" chunk over the frames planned, or nothing (with a note) when the song has
// no loop or the frames do not hold it.
std::vector<uint8_t> LoopChunk(tarnel_song& song, const RenderPlan& plan) {
    const uint32_t rate = plan.format.frameRate;
    uint64_t loopStart = 0, loopEnd = 0;
    if (tarnel_loop_frames(&song, &loopStart, &loopEnd) != TARNEL_OK) {
        PrintError("the song does not loop: no \"smpl\" chunk written");
        return {};
    }
    if (loopStart < plan.first || loopEnd > plan.first + plan.frames) {
        PrintError("the frames written do not hold the loop (" + FormatSongTime(loopStart, rate) + " to " +
                   FormatSongTime(loopEnd, rate) + "): no \"smpl\" chunk written");
        return {};
    }
    return BuildSamplerChunk(rate, uint32_t(loopStart - plan.first), uint32_t(loopEnd - plan.first));
}

// With --loop-chunk the song is rendered through its loop's end, with passes beyond those asked for when
// the loop lies after them (each more pass ends later), so that the chunk lies inside the file; the
// options then ask for those passes.
SongHandle ThroughTheLoop(const ModuleSource& source, RenderOptions& options, SongHandle song) {
    uint64_t loopStart = 0, loopEnd = 0;
    if (tarnel_loop_frames(song.get(), &loopStart, &loopEnd) != TARNEL_OK) return song;
    while (song && tarnel_duration_frames(song.get()) < loopEnd) {
        ++options.settings.repeats;
        tarnel_status status = TARNEL_OK;
        song = source.Open(SettingsOf(options, options.settings.subsong), options.mutedChannels, &status);
    }
    return song;
}

// The plan of the render, or false after the line that refuses a start at or past the song's end.
bool PlanRender(tarnel_song& song, const RenderOptions& options, RenderPlan* plan) {
    plan->format.frameRate = uint32_t(tarnel_sample_rate(&song));
    plan->format.channels = uint16_t(tarnel_output_channels(&song));
    plan->format.bitsPerSample = options.floatSamples ? 32 : 16;
    plan->format.floatSamples = options.floatSamples;
    const uint32_t rate = plan->format.frameRate;
    const double capSeconds = options.capSeconds > 0 ? options.capSeconds : kDefaultCapSeconds;
    const uint64_t most = uint64_t(std::llround(capSeconds * rate));
    const uint64_t duration = tarnel_duration_frames(&song);
    plan->first = uint64_t(std::llround(options.startSeconds * rate));
    if (duration != UINT64_MAX && plan->first >= duration) {
        PrintError("--start " + FormatSongTime(plan->first, rate) + " is at or past the song's end: the song lasts " +
                   FormatSongTime(duration, rate) + " (" + FormatCount(duration) + " frames)");
        return false;
    }
    const uint64_t left = duration == UINT64_MAX ? UINT64_MAX : duration - plan->first;
    plan->songEnds = left <= most;
    plan->frames = std::min(left, most);
    if (options.loopChunk) plan->loopChunk = LoopChunk(song, *plan);
    return true;
}

// Renders the plan of the song into the WAV at `path` (empty: standard output); false after printing why
// the WAV could not be written.
bool RenderInto(tarnel_song& song, const RenderPlan& plan, const std::string& path) {
    OutputTarget target(path);
    std::string error;
    if (!target.Open(&error)) {
        PrintError(error);
        return false;
    }
    WavWriter wav(target.File(), plan.format, plan.frames, plan.loopChunk);
    target.Reserve(wav.FileBytes());
    if (plan.first > 0) tarnel_seek_frame(&song, plan.first);
    ProgressLine progress(stderr, IsTerminal(stderr), plan.format.frameRate);
    std::fflush(stdout);  // the summary lines stand above the progress line
    bool written = wav.Begin();
    const size_t channels = plan.format.channels;
    std::vector<int16_t> block(plan.format.floatSamples ? 0 : kBlockFrames * channels);
    std::vector<float> floats(plan.format.floatSamples ? kBlockFrames * channels : 0);
    while (written && wav.FramesWritten() < plan.frames) {
        const size_t wanted = size_t(std::min<uint64_t>(kBlockFrames, plan.frames - wav.FramesWritten()));
        const size_t got = plan.format.floatSamples ? tarnel_render_float(&song, floats.data(), wanted)
                                                    : tarnel_render(&song, block.data(), wanted);
        uint8_t* bytes = plan.format.floatSamples ? reinterpret_cast<uint8_t*>(floats.data())
                                                  : reinterpret_cast<uint8_t*>(block.data());
        if (got == 0) break;
        written = wav.AppendFrames(bytes, uint32_t(got));
        progress.Show(wav.FramesWritten());
    }
    progress.Clear();
    if (written) written = wav.Finish();
    if (!written)
        error = target.CannotWrite(std::strerror(wav.ErrorNumber()));
    else if (!target.Commit(&error))
        written = false;
    if (!written) PrintError(error);
    return written;
}

// NAME.chNN.wav beside the output NAME.wav.
std::string StemPath(const std::string& output, int channel) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".ch%02d.wav", channel);
    return std::filesystem::path(output).replace_extension().string() + suffix;
}

// The pattern channels the song uses that the command line does not mute.
std::vector<int> StemChannels(const tarnel_song& song, const RenderOptions& options) {
    std::vector<int> channels;
    for (int channel = 0; channel < tarnel_channel_count(&song); ++channel)
        if (std::find(options.mutedChannels.begin(), options.mutedChannels.end(), channel) ==
            options.mutedChannels.end())
            channels.push_back(channel);
    return channels;
}

// Every pattern channel but `channel`.
std::vector<int> AllBut(int channel) {
    std::vector<int> others;
    for (int other = 0; other < kPatternChannels; ++other)
        if (other != channel) others.push_back(other);
    return others;
}

// A default output that stands already is kept, unless -f; an output named with -o is replaced.
bool KeptAsItIs(const RenderOptions& options, const std::string& path) {
    std::error_code error;
    if (options.force || !options.outputPath.empty() || !std::filesystem::exists(path, error)) return false;
    PrintError("'" + path + "' is there already; name another file with -o, or give -f to replace it");
    return true;
}

void Report(FILE* out, const RenderPlan& plan, const std::string& destination) {
    std::fprintf(out, "Rendered %s (%s frames) to %s\n", FormatSongTime(plan.frames, plan.format.frameRate).c_str(),
                 FormatCount(plan.frames).c_str(), destination.c_str());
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
    ModuleSource source(options.modulePath);
    const std::string outputPath = options.toStandardOutput ? std::string()
                                   : options.outputPath.empty() ? DefaultOutputName(options.modulePath)
                                                                : options.outputPath;
    // The WAV would be renamed over the module, however the two names differ.
    if (!outputPath.empty() && !source.FromStandardInput() && IsSameFile(outputPath, options.modulePath)) {
        PrintError("the output '" + outputPath + "' is the module itself; name another file with -o");
        return kExitFailed;
    }
    if (!options.showInfo && !outputPath.empty() && KeptAsItIs(options, outputPath)) return kExitFailed;
    if (!source.Read()) {
        std::fprintf(stderr, "Can't open '%s'\n", options.modulePath.c_str());
        return kExitFailed;
    }

    tarnel_status status = TARNEL_OK;
    SongHandle song = source.Open(SettingsOf(options, options.settings.subsong), options.mutedChannels, &status);
    FILE* report = options.toStandardOutput ? stderr : stdout;
    if (options.showInfo) {
        // A file the player refuses is shown as the full format loads it, when it does.
        const SongHandle shown = song ? std::move(song) : ReportLoadFailure(options, source, status);
        if (!shown) return kExitFailed;
        tarnel_settings settings = SettingsOf(options, 0);
        if (status != TARNEL_OK) settings.flags |= TARNEL_FULL_FORMAT;
        PrintSummary(stdout, *shown);
        PrintSongInfo(stdout, *shown, [&](int subsong) {
            settings.subsong = subsong;
            tarnel_status subsongStatus = TARNEL_OK;
            return source.Open(settings, options.mutedChannels, &subsongStatus);
        });
        return kExitRendered;
    }
    if (!song) {
        ReportLoadFailure(options, source, status);
        return kExitFailed;
    }
    RenderOptions rendered = options;
    if (options.loopChunk) song = ThroughTheLoop(source, rendered, std::move(song));
    if (!song) return kExitFailed;
    RenderPlan plan;
    if (!PlanRender(*song, rendered, &plan)) return kExitUsage;
    const std::vector<int> stems = options.stems ? StemChannels(*song, options) : std::vector<int>();
    for (int channel : stems)
        if (KeptAsItIs(options, StemPath(outputPath, channel))) return kExitFailed;
    PrintSummary(report, *song);

    if (!RenderInto(*song, plan, outputPath)) return kExitFailed;
    tarnel_position position;
    position.struct_size = sizeof position;
    const int64_t passesEnded = tarnel_get_position(song.get(), &position) == TARNEL_OK ? position.pass : 0;
    song.reset();
    Report(report, plan, outputPath.empty() ? "standard output" : outputPath);
    for (int channel : stems) {
        SongHandle stem = source.Open(SettingsOf(rendered, rendered.settings.subsong), AllBut(channel), &status);
        const std::string path = StemPath(outputPath, channel);
        if (!stem || !RenderInto(*stem, plan, path)) return kExitFailed;
        Report(report, plan, path);
    }
    if (!plan.songEnds && options.capSeconds <= 0)
        PrintError(CapReachedNote(options.Loops(), passesEnded,
                                  FormatSongTime(uint64_t(kDefaultCapSeconds) * plan.format.frameRate,
                                                 plan.format.frameRate)));
    return kExitRendered;
}

#include "tools/render/render_command.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "drivers/offline_driver.h"
#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "loaders/it_module.h"
#include "loaders/loader_entry.h"
#include "tools/render/console_platform.h"
#include "tools/render/output_target.h"
#include "tools/render/progress.h"
#include "tools/render/render_session.h"
#include "tools/render/wav_writer.h"

namespace {

// Without --seconds a render stops after an hour: longer than one pass of any real song, and a song that
// never comes back to a played row (speed 0, say) still ends, with a file of about 635 MB.
constexpr double kDefaultCapSeconds = 60 * 60;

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

// The module read through the IT loader, or null after printing the player's error line. With the WAV
// going to standard output the loader's summary lines are sent to standard error.
std::unique_ptr<ItModule> LoadModule(OfflineDriver& driver, FILE* moduleFile, bool summaryToError,
                                     const LoadOptions& options) {
    QINPUT_FP input(moduleFile);
    std::optional<StandardOutputToError> redirect;
    if (summaryToError) redirect.emplace();
    try {
        driver.Init();
        std::unique_ptr<Module> module(ItLoadWithOptions(driver, input, options));
        std::unique_ptr<ItModule> song(static_cast<ItModule*>(module.release()));
        song->input = nullptr;  // the stream ends here; playback never reads it
        return song;
    } catch (const QuovelException& error) {
        redirect.reset();
        std::fflush(stdout);  // the summary lines come before the error line
        std::fprintf(stderr, "Quovel Error: %s\n", error.message);
        return nullptr;
    }
}

// Renders the loaded song into the target; false after printing why the WAV could not be written.
bool WriteWav(OfflineDriver& driver, ItModule& song, const RenderOptions& options, OutputTarget& target,
              RenderResult* result) {
    const WavFormat format = FormatOf(driver);
    WavWriter wav(target.File(), format);
    const double capSeconds = options.capSeconds > 0 ? options.capSeconds : kDefaultCapSeconds;
    RenderLimits limits;
    limits.maxFrames = uint64_t(std::llround(capSeconds * format.frameRate));
    limits.passes = options.loops;
    ProgressLine progress(stderr, IsTerminal(stderr), format.frameRate);

    std::fflush(stdout);  // the summary lines stand above the progress line
    bool written = wav.Begin();
    if (written) {
        *result = RenderSong(
            driver, song, limits,
            [&](uint8_t* frames, uint32_t frameCount) { return wav.AppendFrames(frames, frameCount); },
            [&](uint64_t frames) { progress.Show(frames); });
        progress.Clear();
        written = wav.Finish();
    }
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
    OfflineDriver driver;
    std::unique_ptr<ItModule> song = LoadModule(driver, moduleFile, options.toStandardOutput, options.loading);
    std::fclose(moduleFile);
    if (!song) return kExitFailed;

    OutputTarget target(options.toStandardOutput ? std::string()
                        : options.outputPath.empty() ? DefaultOutputName(options.modulePath)
                                                     : options.outputPath);
    std::string error;
    RenderResult result;
    bool written = target.Open(&error);
    if (!written)
        PrintError(error);
    else
        written = WriteWav(driver, *song, options, target, &result);
    song.reset();
    driver.Exit();
    if (!written) return kExitFailed;

    // With the WAV on standard output, the report goes to standard error.
    FILE* report = options.toStandardOutput ? stderr : stdout;
    std::fprintf(report, "Rendered %s (%s frames) to %s\n",
                 FormatSongTime(result.frames, uint32_t(driver.mixRate)).c_str(), FormatCount(result.frames).c_str(),
                 target.Describe().c_str());
    if (!result.songEnded && options.capSeconds <= 0)
        PrintError("the song did not come back to a played row within " +
                   FormatSongTime(uint64_t(kDefaultCapSeconds) * uint32_t(driver.mixRate), uint32_t(driver.mixRate)) +
                   "; stopped there");
    return kExitRendered;
}

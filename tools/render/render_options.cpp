#include "tools/render/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

// A number that fills the whole text, or nothing.
bool ParseSeconds(const std::string& text, double* seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
    *seconds = value;
    return true;
}

// The index of text in names, or -1.
template <size_t kCount>
int IndexOf(const std::string& text, const char* const (&names)[kCount]) {
    for (size_t i = 0; i < kCount; ++i)
        if (text == names[i]) return int(i);
    return -1;
}

// In the order of the library's values.
constexpr const char* kSoundNames[] = {"default", "best"};
constexpr const char* kInterpolationNames[] = {"none", "linear", "cubic", "sinc"};

bool ParseCount(const std::string& text, long* count) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *count = value;
    return true;
}

// Walks argv; options that take a value accept it as the next argument or after "=".
class OptionReader {
public:
    OptionReader(int argcIn, const char* const* argvIn) : argc(argcIn), argv(argvIn) {}

    ParsedOptions Read() {
        bool optionsEnded = false;
        for (index = 1; index < argc && result.error.empty(); ++index) {
            const std::string argument = argv[index];
            if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                TakeModulePath(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else {
                TakeOption(argument);
            }
        }
        RenderOptions& options = result.options;
        if (result.error.empty() && !options.showHelp && !options.showVersion && options.modulePath.empty())
            result.error = "no module given";
        if (result.error.empty() && options.loopChunk && options.floatSamples)
            result.error = "--loop-chunk goes with 16-bit samples only, not --float";
        if (result.error.empty() && options.stereoSamples && !options.fullFormat)
            result.error = "--stereo-samples goes with --full-format, which loads stereo samples";
        return result;
    }

private:
    void TakeModulePath(const std::string& argument) {
        if (!result.options.modulePath.empty()) {
            result.error = "more than one module given ('" + argument + "')";
            return;
        }
        result.options.modulePath = argument;
    }

    void TakeOption(const std::string& argument) {
        std::string name = argument;
        std::string value;
        bool hasValue = false;
        const size_t equals = argument.find('=');
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }
        RenderOptions& options = result.options;
        if (name == "-h" || name == "--help") {
            options.showHelp = true;
        } else if (name == "--version") {
            options.showVersion = true;
        } else if (name == "--full-format") {
            options.fullFormat = true;
        } else if (name == "--mono") {
            options.mono = true;
        } else if (name == "--float") {
            options.floatSamples = true;
        } else if (name == "--info") {
            options.showInfo = true;
        } else if (name == "--loop-chunk") {
            options.loopChunk = true;
        } else if (name == "--mute") {
            if (!TakeValue(name, hasValue, &value)) return;
            long channel = 0;
            if (!ParseCount(value, &channel) || channel >= kMutableChannels)
                result.error = "--mute takes a pattern channel from 0 to 63 ('" + value + "')";
            else
                options.mutedChannels.push_back(int(channel));
        } else if (name == "--subsong") {
            if (!TakeValue(name, hasValue, &value)) return;
            long subsong = 0;
            if (!ParseCount(value, &subsong) || subsong > kMaxSubsong)
                result.error = "--subsong takes a subsong from 0 to 255 ('" + value + "')";
            else
                options.subsong = int32_t(subsong);
        } else if (name == "--start") {
            if (!TakeValue(name, hasValue, &value)) return;
            double seconds = 0;
            if (!ParseSeconds(value, &seconds) || seconds < 0 || seconds > kMaxCapSeconds)
                result.error = "--start takes a number of seconds from 0 to 21600 ('" + value + "')";
            else
                options.startSeconds = seconds;
        } else if (name == "--sound") {
            if (!TakeValue(name, hasValue, &value)) return;
            const int sound = IndexOf(value, kSoundNames);
            if (sound < 0)
                result.error = "--sound takes default or best ('" + value + "')";
            else
                options.sound = tarnel_sound(sound);
        } else if (name == "--interpolation") {
            if (!TakeValue(name, hasValue, &value)) return;
            options.interpolation = IndexOf(value, kInterpolationNames);
            if (options.interpolation < 0)
                result.error = "--interpolation takes none, linear, cubic or sinc ('" + value + "')";
        } else if (name == "--ramp") {
            if (!TakeValue(name, hasValue, &value)) return;
            long frames = 0;
            if (!ParseCount(value, &frames) || frames > kMaxRampFrames)
                result.error = "--ramp takes a number of frames from 0 to 4096 ('" + value + "')";
            else
                options.rampFrames = int(frames);
        } else if (name == "--separation") {
            if (!TakeValue(name, hasValue, &value)) return;
            long percent = 0;
            if (!ParseCount(value, &percent) || percent > kMaxSeparation)
                result.error = "--separation takes a percentage from 0 to 200 ('" + value + "')";
            else
                options.separation = int(percent);
        } else if (name == "--sample-bits") {
            if (!TakeValue(name, hasValue, &value)) return;
            if (value != "8" && value != "16")
                result.error = "--sample-bits takes 8 or 16 ('" + value + "')";
            else
                options.sampleBits = value == "8" ? 8 : 16;
        } else if (name == "--stereo-samples") {
            options.stereoSamples = true;
        } else if (name == "-o" || name == "--output") {
            if (!TakeValue(name, hasValue, &value)) return;
            if (value.empty()) {
                result.error = "empty output file name";
            } else if (value == "-") {
                options.toStandardOutput = true;
                options.outputPath.clear();
            } else {
                options.toStandardOutput = false;
                options.outputPath = value;
            }
        } else if (name == "--seconds") {
            if (!TakeValue(name, hasValue, &value)) return;
            double seconds = 0;
            if (!ParseSeconds(value, &seconds) || seconds <= 0 || seconds > kMaxCapSeconds)
                result.error = "--seconds takes a number of seconds above 0 and at most 21600 ('" + value + "')";
            else
                options.capSeconds = seconds;
        } else if (name == "--loops") {
            if (!TakeValue(name, hasValue, &value)) return;
            long loops = 0;
            if (!ParseCount(value, &loops) || loops < 1 || loops > kMaxLoops)
                result.error = "--loops takes a whole number from 1 to 10000 ('" + value + "')";
            else
                options.loops = static_cast<int32_t>(loops);
        } else {
            result.error = "unknown option '" + argument + "'";
        }
    }

    // The option's value: after "=", or the next argument.
    bool TakeValue(const std::string& name, bool hasValue, std::string* value) {
        if (hasValue) return true;
        if (index + 1 >= argc) {
            result.error = "option '" + name + "' needs a value";
            return false;
        }
        *value = argv[++index];
        return true;
    }

    int argc;
    const char* const* argv;
    int index = 1;
    ParsedOptions result;
};

}  // namespace

ParsedOptions ParseRenderOptions(int argc, const char* const* argv) {
    return OptionReader(argc, argv).Read();
}

std::string DefaultOutputName(const std::string& modulePath) {
    std::filesystem::path name = std::filesystem::path(modulePath).filename();
    if (name.empty() || name == "." || name == "..") name = "render";
    name.replace_extension(".wav");
    return name.string();
}

const char* RenderUsageLine() {
    return "Usage: tarnel-render [options] <module.it>";
}

const char* RenderHelpText() {
    return "Renders an Impulse Tracker module to a WAV file (44,100 Hz, 16-bit stereo): frame for frame\n"
           "what the player sends to the sound device after the silence it starts with.\n"
           "\n"
           "Options:\n"
           "  -o FILE        write the WAV to FILE (default: the module's name with .wav, in the\n"
           "                 current folder), never over the module itself; -o - writes it to\n"
           "                 standard output (not a terminal), and the song summary and report\n"
           "                 to standard error\n"
           "  --seconds N    render at most N seconds, N above 0 and at most 21600 (six hours, about\n"
           "                 the most a WAV file holds); without it, at most 60 minutes\n"
           "  --loops N      render N passes through the song, N from 1 to 10000 (default 1)\n"
           "  --full-format  also load samples stored compressed and stereo samples (mixed down to\n"
           "                 one channel), which are refused by default\n"
           "  --mono         one channel: the mixer's own mono output, as the player plays on a\n"
           "                 device of one channel\n"
           "  --float        32-bit float samples (WAV format 3): each the 16-bit one / 32768 in the\n"
           "                 default sound, the mix itself at that scale in any other\n"
           "  --mute N       leave out the sound of pattern channel N, 0 to 63; may be given again\n"
           "  --subsong N    render subsong N of the order list, from 0 (the song as the player plays\n"
           "                 it; --info lists them)\n"
           "  --start TIME   render from TIME seconds on, 0 to 21600: exactly the frames a render from\n"
           "                 the start gives from there\n"
           "  --loop-chunk   write the first pass's loop (where the second pass picks up, to the\n"
           "                 pass's end) as a \"smpl\" chunk, for samplers and game engines\n"
           "  --info         print what the song holds (message, names, subsongs with their lengths\n"
           "                 and loops) and render nothing\n"
           "\n"
           "Sound (the default is the player's own; the options after --sound change it further):\n"
           "  --sound NAME   default, or best: sinc, 16-bit and stereo samples, 64-frame ramps\n"
           "  --interpolation none|linear|cubic|sinc\n"
           "                 how samples are read between their frames: the nearest lower frame,\n"
           "                 a line, a 4-point cubic, or a windowed sinc that band-limits samples\n"
           "                 played above the output rate\n"
           "  --ramp FRAMES  0 to 4096: reach each volume and pan over FRAMES frames, and fade voices\n"
           "                 in and out as they start and stop, so that no event clicks (0: none)\n"
           "  --separation PCT\n"
           "                 0 to 200 percent of the song's stereo spread (100; 0 is mono)\n"
           "  --sample-bits 8|16\n"
           "                 keep 16-bit samples at 16 bits, or store them as 8 bits (the default)\n"
           "  --stereo-samples\n"
           "                 with --full-format, keep stereo samples stereo\n"
           "  -h, --help     show this help\n"
           "  --version      show the version\n"
           "\n"
           "A pass ends when the song comes back to a row it has already played. Errors go to standard\n"
           "error; the exit status is 0 when the WAV was written, 1 when the module could not be loaded or\n"
           "the WAV not written, 2 for a refused command line.\n"
           "\n"
           "Environment: tarnel-render reads no variable. The player, tarnel, reads TARNEL_AUDIO_DEVICE\n"
           "(the ALSA device it plays through, on Linux), TARNEL_FULL_FORMAT=1 (what --full-format\n"
           "does here) and TARNEL_SOUND=best (what --sound best does here); the tests read\n"
           "TARNEL_MODULES (the folder of real modules).\n";
}

#include "tools/play/play_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/render/render_options.h"

namespace {

bool ParseWhole(const std::string& text, long minimum, long maximum, int32_t* value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
    *value = int32_t(parsed);
    return true;
}

bool ParseSeconds(const std::string& text, double* seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0 || value > kMaxCapSeconds) return false;
    *seconds = value;
    return true;
}

class PlayOptionReader {
public:
    PlayOptionReader(int argcIn, const char* const* argvIn) : argc(argcIn), argv(argvIn) {}

    ParsedPlayOptions Read() {
        bool optionsEnded = false;
        for (index = 1; index < argc && result.error.empty(); ++index) {
            const std::string argument = argv[index];
            if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                result.options.paths.push_back(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else {
                TakeOption(argument);
            }
        }
        const PlayOptions& options = result.options;
        if (result.error.empty() && !options.showHelp && !options.showVersion && options.paths.empty())
            result.error = "no file or folder given";
        return result;
    }

private:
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
        PlayOptions& options = result.options;
        if (name == "-h" || name == "--help") {
            options.showHelp = true;
        } else if (name == "--version") {
            options.showVersion = true;
        } else if (name == "--quiet") {
            options.quiet = true;
        } else if (name == "--shuffle") {
            options.shuffle = true;
        } else if (name == "--sound") {
            if (!TakeValue(name, hasValue, &value)) return;
            if (value == "default")
                options.sound = TARNEL_SOUND_DEFAULT;
            else if (value == "best")
                options.sound = TARNEL_SOUND_BEST;
            else
                result.error = "--sound takes default or best ('" + value + "')";
        } else if (name == "--loops") {
            if (!TakeValue(name, hasValue, &value)) return;
            if (!ParseWhole(value, 0, kMaxLoops, &options.loops))
                result.error = "--loops takes a whole number from 0 to 10000 ('" + value + "')";
        } else if (name == "--subsong") {
            if (!TakeValue(name, hasValue, &value)) return;
            if (!ParseWhole(value, 0, kMaxSubsong, &options.subsong))
                result.error = "--subsong takes a subsong from 0 to 255 ('" + value + "')";
        } else if (name == "--start") {
            if (!TakeValue(name, hasValue, &value)) return;
            if (!ParseSeconds(value, &options.startSeconds))
                result.error = "--start takes a number of seconds from 0 to 21600 ('" + value + "')";
        } else {
            result.error = "unknown option '" + argument + "'";
        }
    }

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
    ParsedPlayOptions result;
};

}  // namespace

ParsedPlayOptions ParsePlayOptions(int argc, const char* const* argv) { return PlayOptionReader(argc, argv).Read(); }

tarnel_settings PlaySettings(const PlayOptions& options, int channels) {
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    settings.flags |= TARNEL_FULL_FORMAT;
    tarnel_settings_sound(&settings, options.sound);
    settings.repeats = options.loops == 0 ? -1 : options.loops - 1;
    settings.subsong = options.subsong;
    settings.channels = channels;
    return settings;
}

const char* PlayUsageLine() { return "Usage: tarnel-play [options] FILE|FOLDER..."; }

const char* PlayHelpText() {
    return "Plays Impulse Tracker modules, one after the other without a gap: each file given, and the\n"
           ".it files of each folder in name order. By default in the full format (compressed and\n"
           "stereo samples too) and the best sound.\n"
           "\n"
           "Options:\n"
           "  --sound NAME   default (the player's own) or best (the default here): sinc, 16-bit and\n"
           "                 stereo samples, 64-frame ramps\n"
           "  --loops N      passes of each file before the next, 0 to 10000 (default 1); 0 loops\n"
           "                 the file until a key\n"
           "  --subsong N    play subsong N of each file, from 0 (the song as the player plays it)\n"
           "  --start TIME   start each file TIME seconds in, 0 to 21600\n"
           "  --shuffle      play the files in a random order\n"
           "  --quiet        plain lines, as without a terminal, and no keys\n"
           "  -h, --help     show this help\n"
           "  --version      show the version\n"
           "\n"
           "Keys (on a terminal):\n"
           "  space          pause and resume\n"
           "  left, right    seek 5 s back or on; up, down: 30 s on or back; Home: the start\n"
           "  n, p           the next or previous file\n"
           "  [, ]           the previous or next subsong\n"
           "  1-9, 0         mute or unmute channels 1 to 10\n"
           "  +, -           the volume up or down\n"
           "  i              the song's message, or the meters again\n"
           "  q, Esc         quit\n"
           "\n"
           "Without a terminal (or with --quiet) it prints one line as each file starts and takes no\n"
           "keys; Ctrl-C ends it. A file that cannot be played is one line on standard error, and the\n"
           "list goes on. The exit status is 0 when every file played, 1 when any could not (or the\n"
           "audio device failed), 2 for a refused command line.\n"
           "\n"
           "Environment: TARNEL_AUDIO_DEVICE names the ALSA device to play through (default: ALSA's\n"
           "default device; null throws the sound away).\n";
}

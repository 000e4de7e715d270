#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/exit_status.h"
#include "app/play_module.h"
#include "drivers/sound.h"
#include "platform/module_file.h"
#include "platform/program_arguments.h"
#include "platform/standard_descriptors.h"

namespace {

// The sound TARNEL_SOUND names: best, or the default when it is unset, empty or "default". Any other
// value is said on standard error, whose lines are not the player's own, and plays the default.
Sound SoundFromEnvironment() {
    const char* name = std::getenv("TARNEL_SOUND");
    if (name == nullptr || *name == '\0' || std::strcmp(name, "default") == 0) return Sound{};
    if (std::strcmp(name, "best") == 0) return Sound::Best();
    std::fprintf(stderr, "tarnel: TARNEL_SOUND names no sound ('%s'; default or best): playing the default\n", name);
    return Sound{};
}

// The rules TARNEL_PLAYBACK names: the tracker's, or the player's when it is unset, empty or "player";
// any other value is said on standard error and plays by the player's.
Playback PlaybackFromEnvironment() {
    const char* name = std::getenv("TARNEL_PLAYBACK");
    if (name == nullptr || *name == '\0' || std::strcmp(name, "player") == 0) return Playback::Player;
    if (std::strcmp(name, "tracker") == 0) return Playback::Tracker;
    std::fprintf(stderr, "tarnel: TARNEL_PLAYBACK names no rules ('%s'; player or tracker): playing by the player's\n",
                 name);
    return Playback::Player;
}

}  // namespace

int main(int argc, char** argv) {
    OpenClosedStandardDescriptors();
    const ProgramArguments arguments(argc, argv);
    std::puts("Tarnel 0.01 Beta Win95/NT(?)");
    std::puts("See README.DOC for more information");
    std::puts("");
    // Shown before the open, which waits for a writer when the argument names a pipe.
    std::fflush(stdout);
    if (arguments.Count() < 2) {
        std::puts("Usage: TARNEL <module.it>");
        return kPlayerExitUsage;
    }
    FILE* file = OpenModuleFile(arguments.At(1));
    if (file == nullptr) {
        std::printf("Can't open '%s'\n", arguments.At(1));
        return kPlayerExitFailed;
    }
    // The player takes no options, only the module: the full format is asked for by the environment.
    const char* fullFormat = std::getenv("TARNEL_FULL_FORMAT");
    LoadOptions options;
    options.summary = stdout;
    options.fullFormat = fullFormat != nullptr && std::strcmp(fullFormat, "1") == 0;
    const bool played = PlayModule(file, options, SoundFromEnvironment(), PlaybackFromEnvironment());
    std::fclose(file);
    return played ? kPlayerExitPlayed : kPlayerExitFailed;
}

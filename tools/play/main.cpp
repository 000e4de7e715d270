#include <cstdio>

#include "tools/play/play_command.h"
#include "tools/play/play_options.h"

int main(int argc, char** argv) {
    const ParsedPlayOptions parsed = ParsePlayOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tarnel-play: %s\n%s\nTry 'tarnel-play --help' for more information.\n",
                     parsed.error.c_str(), PlayUsageLine());
        return kPlayExitUsage;
    }
    if (parsed.options.showHelp) {
        std::printf("%s\n\n%s", PlayUsageLine(), PlayHelpText());
        return kPlayExitPlayed;
    }
    if (parsed.options.showVersion) {
        std::puts("tarnel-play " TARNEL_PROJECT_VERSION);
        return kPlayExitPlayed;
    }
    return RunPlay(parsed.options);
}

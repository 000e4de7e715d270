#include <cstdio>

#include <tarnel/tarnel.h>

#include "tools/options/command_line.h"
#include "tools/play/play_command.h"
#include "tools/play/play_options.h"

namespace {

constexpr const char* kProgram = "tarnel-play";

}  // namespace

int main(int argc, char** argv) {
    const ParsedPlayOptions parsed = ParsePlayOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s\nTry '%s --help' for more information.\n", kProgram, parsed.error.c_str(),
                     UsageLine(PlayOptionTable(), kProgram).c_str(), kProgram);
        return kPlayExitUsage;
    }
    if (parsed.options.showHelp) {
        std::fputs(HelpText(PlayOptionTable(), kProgram).c_str(), stdout);
        return kPlayExitPlayed;
    }
    if (parsed.options.showVersion) {
        std::printf("%s " TARNEL_PROJECT_VERSION ", libtarnel %s\n", kProgram, tarnel_version());
        return kPlayExitPlayed;
    }
    return RunPlay(parsed.options);
}

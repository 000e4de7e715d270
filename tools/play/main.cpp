/*
 * Parses the command line, returns at once with the status AnswerCommandLine gives if there is
 * one, and otherwise hands the options to RunPlay, whose result becomes the exit status.
 */
#include <optional>

#include "tools/options/command_line.h"
#include "tools/play/play_command.h"
#include "tools/play/play_options.h"

namespace {

constexpr const char* kProgram = "tarnel-play";

}  // namespace

int main(int argc, char** argv) {
    const ParsedPlayOptions parsed = ParsePlayOptions(argc, argv);
    if (const std::optional<int> status =
            AnswerCommandLine(PlayOptionTable(), kProgram, parsed.error, parsed.options.showHelp,
                              parsed.options.showVersion, kPlayExitUsage, kPlayExitPlayed))
        return *status;
    return RunPlay(parsed.options);
}

/*
 * Turns the command line into options, ends early with the status AnswerCommandLine gives for an
 * error, help or version, and otherwise exits with what RunRender returns.
 */
#include <optional>

#include "tools/options/command_line.h"
#include "tools/render/render_command.h"
#include "tools/render/render_options.h"

namespace {

constexpr const char* kProgram = "tarnel-render";

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = ParseRenderOptions(argc, argv);
    if (const std::optional<int> status =
            AnswerCommandLine(RenderOptionTable(), kProgram, parsed.error, parsed.options.showHelp,
                              parsed.options.showVersion, kExitUsage, kExitRendered))
        return *status;
    return RunRender(parsed.options);
}

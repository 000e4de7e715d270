/*
 * Turns the command line into an exit status: a parse error comes first and goes to standard
 * error, then help, then version, each ending the program before RunRender is reached, whose
 * result is otherwise the status.
 */
#include <cstdio>

#include "tools/render/render_command.h"
#include "tools/render/render_options.h"

int main(int argc, char** argv) {
    const ParsedOptions parsed = ParseRenderOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tarnel-render: %s\n%s\nTry 'tarnel-render --help' for more information.\n",
                     parsed.error.c_str(), RenderUsageLine());
        return kExitUsage;
    }
    if (parsed.options.showHelp) {
        std::printf("%s\n\n%s", RenderUsageLine(), RenderHelpText());
        return kExitRendered;
    }
    if (parsed.options.showVersion) {
        std::puts("tarnel-render " TARNEL_PROJECT_VERSION);
        return kExitRendered;
    }
    return RunRender(parsed.options);
}

#include <cstdio>

#include <tarnel/tarnel.h>

#include "tools/options/command_line.h"
#include "tools/render/render_command.h"
#include "tools/render/render_options.h"

namespace {

constexpr const char* kProgram = "tarnel-render";

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = ParseRenderOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s\nTry '%s --help' for more information.\n", kProgram, parsed.error.c_str(),
                     UsageLine(RenderOptionTable(), kProgram).c_str(), kProgram);
        return kExitUsage;
    }
    if (parsed.options.showHelp) {
        std::fputs(HelpText(RenderOptionTable(), kProgram).c_str(), stdout);
        return kExitRendered;
    }
    if (parsed.options.showVersion) {
        std::printf("%s " TARNEL_PROJECT_VERSION ", libtarnel %s\n", kProgram, tarnel_version());
        return kExitRendered;
    }
    return RunRender(parsed.options);
}

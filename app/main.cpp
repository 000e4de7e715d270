#include <cstdio>

#include "app/exit_status.h"
#include "app/play_module.h"
#include "platform/module_file.h"
#include "platform/program_arguments.h"
#include "platform/standard_descriptors.h"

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
    const bool played = PlayModule(file);
    std::fclose(file);
    return played ? kPlayerExitPlayed : kPlayerExitFailed;
}

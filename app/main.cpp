#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/play_module.h"

int main(int argc, char** argv) {
    std::puts("Tarnel 0.01 Beta Win95/NT(?)");
    std::puts("See README.DOC for more information");
    std::puts("");
    if (argc < 2) {
        std::puts("Usage: TARNEL <module.it>");
        return 0;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::printf("Can't open '%s'\n", argv[1]);
        return 1;
    }
    // The player takes no options, only the module: the full format is asked for by the environment.
    const char* fullFormat = std::getenv("TARNEL_FULL_FORMAT");
    LoadOptions options;
    options.fullFormat = fullFormat != nullptr && std::strcmp(fullFormat, "1") == 0;
    PlayModule(file, options);
    std::fclose(file);
    return 0;
}

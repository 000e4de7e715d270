#include <cstdio>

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
    PlayModule(file);
    std::fclose(file);
    return 0;
}

// Writes the error fixtures (support/error_fixtures.h) into a folder for scripts/leak-check to run the
// built program on. Usage: it_error_fixtures <folder>      (prints "<file> <message>" for each file)

#include <cstdio>
#include <string>

#include "support/error_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: it_error_fixtures <folder>\n");
        return 2;
    }
    for (const ErrorFixture& fixture : LoadErrorFixtures()) {
        const std::string path = WriteFixture(argv[1], fixture.name, fixture.bytes);
        if (path.empty()) {
            std::fprintf(stderr, "cannot write %s/%s.it\n", argv[1], fixture.name);
            return 1;
        }
        std::printf("%s %s\n", path.c_str(), fixture.message);
    }
    return 0;
}

// Writes the songs that the web module's tests (web/test/) need besides the C API's files
// (tests/library/tarnel_api_fixtures.cpp):
//   speed-0.it   a song at speed 0, whose first row never ends: it never ends a pass, so it has no
//                length and no loop
// Usage: tarnel_web_fixtures <folder>

#include <cstdio>
#include <string>

#include "support/engine_song.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"

namespace {

std::vector<uint8_t> SpeedZeroSong() {
    ItSong song = EngineSong(0);
    song.name = "speed 0";
    song.patterns[0].cells = {NoteCell(0, 0, kNoteC5)};
    return BuildItFile(song);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: tarnel_web_fixtures <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!WriteFileBytes(folder + "/speed-0.it", SpeedZeroSong())) {
        std::fprintf(stderr, "tarnel_web_fixtures: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}

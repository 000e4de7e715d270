#include "support/played_song.h"

#include "support/it_writer.h"
#include "loaders/sample.h"

namespace {

constexpr int kSquareFrames = 64;
constexpr uint8_t kHigh = 0x60;
constexpr uint8_t kLow = 0xA0;  // -96 as a signed 8-bit value
constexpr int kNoteC5 = 60;

}  // namespace

std::vector<uint8_t> PlayedSongBytes() {
    ItSample square;
    square.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP;
    square.loopBegin = 0;
    square.loopEnd = kSquareFrames;
    for (int i = 0; i < kSquareFrames; ++i) square.data.push_back(i < kSquareFrames / 2 ? kHigh : kLow);

    ItPattern pattern;
    pattern.rowCount = 32;
    pattern.cells = {{0, 0, kNoteC5, 1, -1, -1, -1}, {16, 1, kNoteC5 + 7, 1, 40, -1, -1}};

    ItSong song;
    song.name = "played song";
    song.samples = {square};
    song.patterns = {pattern};
    song.orders = {0, 255};
    return BuildItFile(song);
}

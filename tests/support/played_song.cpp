/*
 * Describes small songs as ItSong values and lets BuildItFile turn them into bytes. The played
 * songs share one pattern and one square wave, so they differ only in name, speed or the way the
 * sample is stored. The song with several parts is put together on its own from four patterns and
 * an order list with markers.
 */
#include "support/played_song.h"

#include "support/it_writer.h"
#include "loaders/sample.h"

namespace {

constexpr int kSquareFrames = 64;
constexpr uint8_t kHigh = 0x60;
constexpr uint8_t kLow = 0xA0;  // -96 as a signed 8-bit value

ItSong PlayedSong(const ItSample& square) {
    ItPattern pattern;
    pattern.rowCount = 32;
    // The second note is seven semitones higher, at volume 40.
    pattern.cells = {{0, 0, kNoteC5, 1, -1, -1, -1}, {16, 1, kNoteC5 + 7, 1, 40, -1, -1}};

    ItSong song;
    song.name = "played song";
    song.samples = {square};
    song.patterns = {pattern};
    song.orders = {0, 255};
    return song;
}

ItSample Looped(ItSample sample) {
    // The flag is added to the others, because CompressedItSample has already set storage flags
    // that must survive.
    sample.flags |= SAMPLE_HEADER_LOOP;
    sample.loopBegin = 0;
    sample.loopEnd = kSquareFrames;
    return sample;
}

std::vector<int16_t> SquareWave() {
    std::vector<int16_t> values;
    // The cast makes kLow -96 instead of 160, which would lie outside the 8-bit range that
    // CompressSampleChannel takes.
    for (int i = 0; i < kSquareFrames; ++i) values.push_back(int8_t(i < kSquareFrames / 2 ? kHigh : kLow));
    return values;
}

ItSample PlainSquare() {
    ItSample square;
    for (const int16_t value : SquareWave()) square.data.push_back(uint8_t(value));
    return Looped(square);
}

}  // namespace

std::vector<uint8_t> PlayedSongBytes() { return BuildItFile(PlayedSong(PlainSquare())); }

std::vector<uint8_t> EndlessSongBytes() {
    ItSong song = PlayedSong(PlainSquare());
    song.name = "endless";
    song.speed = 0;
    return BuildItFile(song);
}

std::vector<uint8_t> CompressedPlayedSongBytes() {
    const std::vector<int16_t> square = SquareWave();
    return BuildItFile(PlayedSong(Looped(CompressedItSample(square, false, false, &square))));
}

std::vector<uint8_t> SubsongsSongBytes() {
    ItSong song;
    song.speed = 3;
    ItSample sample;
    sample.data.assign(32, 0x30);
    song.samples = {sample};
    for (int p = 0; p < 4; ++p) {
        ItPattern pattern;
        pattern.rowCount = 32;
        pattern.cells = {{0, 0, kNoteC5 + p, 1, -1, -1, -1}};
        song.patterns.push_back(pattern);
    }
    // The jump sits on the last row, 31, so the pattern plays in full before order 4 (pattern 2)
    // follows.
    song.patterns[3].cells.push_back({31, 1, -1, -1, -1, CMD_POSITION_JUMP, 4});
    // Markers take up positions too: patterns 0 to 3 stand at orders 0, 2, 4 and 6.
    song.orders = {0, 255, 1, 254, 2, 255, 3, 255};
    return BuildItFile(song);
}

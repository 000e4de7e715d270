/*
 * Each fixture but the first starts from one playable song, which is written out as a file after a
 * single change or cut short after writing. The unchanged song is the last entry and shows that
 * the base itself loads, so a failure in the others comes from their change.
 */
#include "support/error_fixtures.h"

#include <functional>

#include "loaders/it_format.h"
#include "support/it_writer.h"

namespace {

// Two equal samples let a flaw sit in the second while the first is still good.
ItSong SongWithSamples() {
    ItSong song;
    song.useInstruments = true;
    song.instruments = {ItInstrument{}};
    ItSample sample;
    sample.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP;
    sample.data.assign(256, 0x30);
    sample.loopEnd = 256;
    song.samples = {sample, sample};
    ItPattern pattern;
    // The columns run row, channel, note, instrument, volume; the second cell gives no volume and
    // keeps that field's default.
    pattern.cells = {{0, 0, 60, 1, 64}, {16, 1, 64, 1}};
    song.patterns = {pattern};
    return song;
}

using Change = std::function<void(ItSong&)>;

// The change is made before the file is written, so the counts and offsets follow from the changed
// song.
std::vector<uint8_t> Build(const Change& change) {
    ItSong song = SongWithSamples();
    change(song);
    return BuildItFile(song);
}

std::vector<uint8_t> CutInOffsetTables() {
    ItLayout layout;
    std::vector<uint8_t> bytes = BuildItFile(SongWithSamples(), &layout);
    // One instrument, two samples and one pattern take four offsets of 4 bytes; 6 bytes keep the
    // first offset and half of the second.
    bytes.resize(layout.offsetTables + 6);
    return bytes;
}

}  // namespace

std::vector<ErrorFixture> LoadErrorFixtures() {
    const std::string midi = "MThd\x00\x00\x00\x06";
    return {
        {"not-an-it-file", "Not an IT file", std::vector<uint8_t>(midi.begin(), midi.end())},
        {"signature-impi", "Old impulse formats are not supported", Build([](ItSong& s) { s.signature = "IMPI"; })},
        {"signature-zirc", "Can't load compressed modules", Build([](ItSong& s) { s.signature = "ziRC"; })},
        {"compatible-version-1ff",
         "Can't load old instrument format (yet) - Use Impulse tracker to convert to modern format",
         Build([](ItSong& s) { s.compatibleVersion = 0x1FF; })},
        {"header-cut-in-offset-tables", "Header too short", CutInOffsetTables()},
        {"instrument-signature-impx", "Not an instrument",
         Build([](ItSong& s) { s.instruments[0].signature = "IMPX"; })},
        {"second-sample-signature-impx", "Not a sample", Build([](ItSong& s) { s.samples[1].signature = "IMPX"; })},
        {"second-sample-stereo", "Stereo samples not supportede",
         Build([](ItSong& s) { s.samples[1].flags |= SAMPLE_HEADER_STEREO; })},
        {"second-sample-compressed", "Bit 3 samples not supported",
         Build([](ItSong& s) { s.samples[1].flags |= SAMPLE_HEADER_COMPRESSED; })},
        {"pattern-rows-201", "Invalid pattern", Build([](ItSong& s) { s.patterns[0].rowCount = 201; })},
        {"plays", "", Build([](ItSong&) {})},
    };
}


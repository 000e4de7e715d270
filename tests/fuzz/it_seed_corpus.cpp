// Writes the fuzzer's seed corpus: small songs made with the fixture writer, each reaching a different
// part of the loader and the engine, so that mutation starts from files that load and play.
// Usage: it_seed_corpus <folder>

#include <cstdio>
#include <string>
#include <vector>

#include "loaders/envelope.h"
#include "loaders/sample.h"
#include "support/it_writer.h"

namespace {

// A short looped sample: a square wave, so that every pass of the mixer has something to add.
ItSample LoopedSample(bool sixteenBit) {
    ItSample sample;
    sample.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP | (sixteenBit ? SAMPLE_HEADER_16BIT : 0);
    const int frames = 64;
    for (int i = 0; i < frames; ++i) {
        const uint8_t high = (i / 8) % 2 ? 0x40 : 0xC0;
        if (sixteenBit) sample.data.push_back(0);
        sample.data.push_back(high);
    }
    sample.loopBegin = 8;
    sample.loopEnd = frames;
    sample.vibratoDepth = 4;
    sample.vibratoSpeed = 8;
    return sample;
}

ItInstrument EnvelopedInstrument(uint8_t sample, uint8_t newNoteAction) {
    ItInstrument instrument;
    instrument.noteMap = ItInstrument::DefaultNoteMap(sample);
    instrument.newNoteAction = newNoteAction;
    instrument.duplicateCheckType = 1;
    instrument.duplicateCheckAction = 2;
    instrument.fadeOut = 256;
    instrument.pitchPanSeparation = 8;
    instrument.randomVolume = 20;
    instrument.randomPan = 10;
    instrument.volumeEnvelope.flags = ENVELOPE_ON | ENVELOPE_LOOP | ENVELOPE_SUSTAIN;
    instrument.volumeEnvelope.nodes = {{64, 0}, {40, 4}, {48, 10}, {0, 30}};
    instrument.volumeEnvelope.loopBegin = 1;
    instrument.volumeEnvelope.loopEnd = 2;
    instrument.volumeEnvelope.sustainBegin = 2;
    instrument.volumeEnvelope.sustainEnd = 2;
    instrument.panningEnvelope.flags = ENVELOPE_ON;
    instrument.panningEnvelope.nodes = {{0xF0, 0}, {16, 12}};
    instrument.pitchEnvelope.flags = ENVELOPE_ON | ENVELOPE_LOOP;
    instrument.pitchEnvelope.nodes = {{0, 0}, {8, 3}, {0xF8, 6}};
    instrument.pitchEnvelope.loopEnd = 2;
    return instrument;
}

// Rows of notes on four channels with one effect command each; commands 1..25 are A..Y.
std::vector<ItCell> EffectCells(int firstCommand, int instruments) {
    std::vector<ItCell> cells;
    for (int row = 0; row < 32; ++row) {
        const int command = firstCommand + row % 8;
        const int instrument = 1 + row % instruments;
        cells.push_back({row, row % 4, 48 + row % 24, instrument, row * 2, command, 0x11 * (1 + row % 15)});
    }
    cells.push_back({8, 5, 254});         // note cut
    cells.push_back({12, 6, 255});        // note off
    cells.push_back({16, 7, 246});        // note fade
    cells.push_back({20, 8, -1, -1, 0xC1});  // a volume-column effect without a note
    return cells;
}

ItSong EffectSong(int firstCommand, bool instruments) {
    ItSong song;
    song.useInstruments = instruments;
    song.samples = {LoopedSample(false), LoopedSample(true)};
    if (instruments) song.instruments = {EnvelopedInstrument(1, 1), EnvelopedInstrument(2, 3)};
    ItPattern pattern;
    pattern.rowCount = 32;
    pattern.cells = EffectCells(firstCommand, 2);
    song.patterns = {pattern, ItPattern{}};
    song.orders = {0, 254, 1, 0, 255};
    return song;
}

ItSong PatternJumps() {
    ItSong song = EffectSong(1, false);
    song.patterns[0].cells = {{0, 0, 60, 1}, {4, 1, 64, 2, -1, 3, 0x10}, {10, 0, -1, -1, -1, 2, 2},
                              {31, 2, 67, 1, -1, 20, 0x20}};
    ItPattern longest;
    longest.rowCount = 200;
    longest.cells = {{199, 63, 72, 1, 64, 19, 0xB1}};
    song.patterns.push_back(longest);
    song.orders = {0, 2, 1, 254, 254, 0, 255};
    return song;
}

ItSong SongWithMessage() {
    ItSong song = EffectSong(9, true);
    song.message = {'s', 'e', 'e', 'd', '\r'};
    song.speed = 3;
    song.tempo = 255;
    return song;
}

struct Seed {
    const char* name;
    ItSong song;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: it_seed_corpus <folder>\n");
        return 2;
    }
    const std::vector<Seed> seeds = {
        {"empty-song", ItSong{}},
        {"samples-effects-a-h", EffectSong(1, false)},
        {"samples-effects-i-p", EffectSong(9, false)},
        {"samples-effects-q-x", EffectSong(17, false)},
        {"instruments-effects-a-h", EffectSong(1, true)},
        {"instruments-effects-q-y", EffectSong(18, true)},
        {"pattern-jumps", PatternJumps()},
        {"message-fast-tempo", SongWithMessage()},
    };
    for (const Seed& seed : seeds) {
        const std::vector<uint8_t> bytes = BuildItFile(seed.song);
        const std::string path = std::string(argv[1]) + "/" + seed.name + ".it";
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file != nullptr && std::fclose(file) != 0) return 1;
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

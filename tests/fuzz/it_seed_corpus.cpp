// Writes the fuzzers' seed corpora: small songs made with the fixture writer, each reaching a different
// part of the loader and the engine, so that mutation starts from files that load and play; and the
// data of compressed and stereo samples for the sample decoder's target.
// Usage: it_seed_corpus <song folder> <sample data folder>

#include <string>
#include <vector>

#include "support/hostile_play.h"

#include "loaders/envelope.h"
#include "loaders/sample.h"
#include "support/it_writer.h"
#include "support/shared_records.h"
#include "support/test_file_maker.h"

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

// A song whose one pass, a pattern of 32 rows at speed 1 with a note on every fourth, lasts less than a
// second, with the bytes that the C API's target reads its settings from after it (it ignores what
// follows the song's records): the default sound, no mute, and the last byte asking for 44,100 Hz,
// stereo and a song that loops for ever, which the target then seeks far into, through the loop.
std::vector<uint8_t> EndlessShortLoop() {
    ItSong song;
    song.speed = 1;
    song.samples = {LoopedSample(false)};
    ItPattern pattern;
    pattern.rowCount = 32;
    for (int row = 0; row < 32; row += 4) pattern.cells.push_back({row, 0, 60 + row / 4, 1, 48, -1, -1});
    song.patterns = {pattern};
    std::vector<uint8_t> bytes = BuildItFile(song);
    // The sound, the seek, the mute (none), the settings; the loader's road takes an even length plainly.
    const std::vector<uint8_t> settings = {0x00, 0x37, 0x7F, 0x08};
    if ((bytes.size() + settings.size()) % 2 == 1) bytes.push_back(0);
    bytes.insert(bytes.end(), settings.begin(), settings.end());
    return bytes;
}

// A wave that rises and falls with a little noise, the same on every run: it needs every width.
std::vector<int16_t> Wave(size_t frames, int amplitude) {
    std::vector<int16_t> values(frames);
    uint32_t state = 1;
    for (size_t i = 0; i < frames; ++i) {
        const int phase = int(i % 64);
        const int triangle = phase < 32 ? phase - 16 : 48 - phase;
        state = state * 214013u + 2531011u;
        const int noise = int((state >> 16) % 7) - 3;
        values[i] = int16_t(triangle * amplitude / 16 + noise * (i % 5 == 0 ? amplitude / 8 : 1));
    }
    return values;
}

ItSample CompressedLoop(bool sixteenBit, bool twiceSummed, bool stereo) {
    const int amplitude = sixteenBit ? 30000 : 120;
    const std::vector<int16_t> left = Wave(600, amplitude);
    const std::vector<int16_t> right = Wave(600, amplitude / 3);
    ItSample sample = CompressedItSample(left, sixteenBit, twiceSummed, stereo ? &right : nullptr);
    sample.flags |= SAMPLE_HEADER_LOOP;
    sample.loopBegin = 64;
    sample.loopEnd = 600;
    return sample;
}

// Two compressed samples of a kind, and one stored plainly in stereo.
ItSong CompressedSong(bool sixteenBit, bool twiceSummed, bool stereo) {
    ItSong song = EffectSong(1, false);
    ItSample plainStereo = LoopedSample(sixteenBit);
    plainStereo.flags |= SAMPLE_HEADER_STEREO;
    plainStereo.length = uint32_t(plainStereo.data.size() / (sixteenBit ? 2 : 1));
    plainStereo.data.insert(plainStereo.data.end(), plainStereo.data.begin(), plainStereo.data.end());
    song.samples = {CompressedLoop(sixteenBit, twiceSummed, stereo), plainStereo};
    return song;
}

struct Seed {
    const char* name;
    std::vector<uint8_t> bytes;
    bool fullFormat;
};

// The decoder target's input: the form byte, the length and the frame limit, then the data.
struct DataSeed {
    const char* name;
    uint8_t form;
    ItSample sample;
};

TestFiles SeedFiles(const std::vector<std::string>&) {
    const std::vector<Seed> seeds = {
        {"empty-song", BuildItFile(ItSong{}), false},
        {"samples-effects-a-h", BuildItFile(EffectSong(1, false)), false},
        {"samples-effects-i-p", BuildItFile(EffectSong(9, false)), false},
        {"samples-effects-q-x", BuildItFile(EffectSong(17, false)), false},
        {"instruments-effects-a-h", BuildItFile(EffectSong(1, true)), false},
        {"instruments-effects-q-y", BuildItFile(EffectSong(18, true)), false},
        {"pattern-jumps", BuildItFile(PatternJumps()), false},
        {"message-fast-tempo", BuildItFile(SongWithMessage()), false},
        {"endless-loop-of-a-second-sought-far-into", EndlessShortLoop(), false},
        {"compressed-8bit-samples", BuildItFile(CompressedSong(false, false, false)), true},
        {"compressed-16bit-twice-summed-samples", BuildItFile(CompressedSong(true, true, false)), true},
        {"compressed-8bit-stereo-samples", BuildItFile(CompressedSong(false, true, true)), true},
        {"compressed-16bit-stereo-samples", BuildItFile(CompressedSong(true, false, true)), true},
        // Records named by many offsets, each read anew: the shape of the files that cost the most work.
        {"patterns-sharing-packed-bytes-of-nothing",
         SharedRecords(0, 0, 64, SampleClaiming(0), PackedBytesOfNothing(512)), false},
        {"stereo-samples-sharing-a-left-channel-without-right",
         SharedRecords(0, 16, 0, CompressedStereoWithoutRight(600)), true},
    };
    TestFiles files;
    for (const Seed& seed : seeds) {
        std::vector<uint8_t> bytes = seed.bytes;
        // The fuzz road chooses the full format by the input's length: one byte more sets the choice.
        if (HostileLoadOptions(bytes.size()).fullFormat != seed.fullFormat) bytes.push_back(0);
        files.files.push_back({0, std::string(seed.name) + ".it", bytes});
    }
    const std::vector<DataSeed> dataSeeds = {
        {"compressed-8bit", 0x00, CompressedLoop(false, false, false)},
        {"compressed-16bit-twice-summed", 0x11, CompressedLoop(true, true, false)},
        {"compressed-8bit-stereo", 0x02, CompressedLoop(false, false, true)},
        {"compressed-16bit-stereo-twice-summed", 0x13, CompressedLoop(true, true, true)},
        {"plain-16bit-stereo-unsigned", 0x0D, LoopedSample(true)},
        {"compressed-8bit-stereo-without-right", 0x02, CompressedStereoWithoutRight(600)},
    };
    for (const DataSeed& seed : dataSeeds) {
        const uint32_t frames = seed.sample.length ? *seed.sample.length : uint32_t(seed.sample.data.size() / 4);
        std::vector<uint8_t> bytes = {seed.form, uint8_t(frames), uint8_t(frames >> 8), uint8_t(frames >> 16),
                                      0xFF, 0xFF, 0x0F};
        bytes.insert(bytes.end(), seed.sample.data.begin(), seed.sample.data.end());
        files.files.push_back({1, seed.name, bytes});
    }
    return files;
}

}  // namespace

const TestFileMaker kTestFileMaker = {"it_seed_corpus", {"song folder", "sample data folder"}, SeedFiles};

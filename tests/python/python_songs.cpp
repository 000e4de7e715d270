// Writes the songs that the Python binding's tests (python/tests) play, made by the fixture writer:
//   errors.txt      "<file name> <message>" for each error fixture ("" message: it plays), and the fixtures
//   tune.it         a song of three instruments on five channels that sets every field the API tells of
//                   and loops from order 1 (its picture is the README's)
//   played.it       the small square-wave song; compressed.it the same with compressed stereo samples
//   subsongs.it     three songs in one order list
//   endless.it      a song at speed 0, which never ends a pass
// Usage: tarnel_python_songs <folder>   (made when missing)

#include <cmath>
#include <string>
#include <vector>

#include "support/it_writer.h"
#include "support/played_song.h"
#include "support/test_file_maker.h"

namespace {

constexpr int kRows = 32;
constexpr double kPi = 3.14159265358979323846;

enum TuneChannel { kLead, kHarmony, kBass, kHat, kControl };
enum TuneInstrument { kLeadInstrument = 1, kBassInstrument, kHatInstrument };

// A looped wave of one period, 8-bit signed: `shape` maps 0..1 to -1..1.
template <typename Shape>
ItSample LoopedWave(const std::string& name, int frames, Shape shape) {
    ItSample sample;
    sample.name = name;
    sample.flags |= SAMPLE_HEADER_LOOP;
    for (int i = 0; i < frames; ++i)
        sample.data.push_back(uint8_t(int8_t(std::lround(100 * shape(double(i) / frames)))));
    sample.loopEnd = uint32_t(frames);
    return sample;
}

// Noise that dies away over its frames, from a fixed linear congruential generator: the same bytes on
// every machine.
ItSample FadingNoise(const std::string& name, int frames) {
    ItSample sample;
    sample.name = name;
    uint32_t state = 12345;
    for (int i = 0; i < frames; ++i) {
        state = state * 1103515245u + 12345u;
        const double fade = 1.0 - double(i) / frames;
        sample.data.push_back(uint8_t(int8_t(std::lround((int((state >> 16) & 0xFF) - 128) * 0.7 * fade * fade))));
    }
    return sample;
}

ItInstrument NamedInstrument(const std::string& name, uint8_t sample) {
    ItInstrument instrument;
    instrument.name = name;
    instrument.noteMap = ItInstrument::DefaultNoteMap(sample);
    return instrument;
}

// One pattern of the tune: the lead's notes every four rows (and a third above them on the harmony
// channel), the bass on every eighth row, the hat between the notes.
ItPattern TunePattern(const std::vector<int>& lead, int bass, bool withHarmony) {
    ItPattern pattern;
    pattern.rowCount = kRows;
    for (int row = 0; row < kRows; ++row) {
        if (row % 4 == 0 && !lead.empty()) {
            const int note = kNoteC5 + lead[size_t(row / 4) % lead.size()];
            pattern.cells.push_back({row, kLead, note, kLeadInstrument, 48});
            if (withHarmony) pattern.cells.push_back({row, kHarmony, note + 4, kLeadInstrument, 24});
        }
        if (row % 8 == 0) pattern.cells.push_back({row, kBass, kNoteC5 - 24 + bass, kBassInstrument, 56});
        if (row % 4 == 2) pattern.cells.push_back({row, kHat, kNoteC5 + 24, kHatInstrument, row % 8 == 2 ? 12 : 6});
    }
    return pattern;
}

std::vector<uint8_t> TuneBytes() {
    ItSong song;
    song.name = "tarnel test tune";
    song.speed = 3;
    song.mixVolume = 128;
    song.useInstruments = true;
    song.createdWithVersion = 0x0217;
    song.compatibleVersion = 0x0214;
    // Bytes of code page 437 too: 0x81 u with diaeresis, 0x9B cent, 0xE1 sharp s.
    const std::string message = "Tarnel's test tune\rmade by the fixture writer: \x81 \x9B \xE1";
    song.message.assign(message.begin(), message.end());
    song.samples = {LoopedWave("sine", 32, [](double x) { return std::sin(2 * kPi * x); }),
                    LoopedWave("saw", 64, [](double x) { return 2 * x - 1; }), FadingNoise("noise", 3000)};
    ItInstrument lead = NamedInstrument("lead", 1);
    lead.volumeEnvelope.flags = ENVELOPE_ON;
    lead.volumeEnvelope.nodes = {{64, 0}, {40, 6}, {0, 24}};
    song.instruments = {lead, NamedInstrument("bass", 2), NamedInstrument("hat", 3)};
    song.channelPan[kLead] = 16;
    song.channelPan[kHarmony] = 48;
    // An intro of bass and hat, then two patterns of melody; the last jumps back to order 1.
    song.patterns = {TunePattern({}, 0, false), TunePattern({0, 4, 7, 12, 7, 4, 0, -5}, 0, true),
                     TunePattern({5, 9, 12, 17, 12, 9, 7, 2}, 5, true)};
    song.patterns[2].cells.push_back({kRows - 1, kControl, -1, -1, -1, CMD_POSITION_JUMP, 1});
    song.orders = {0, 1, 2, 255};
    return BuildItFile(song);
}

TestFiles PythonSongs(const std::vector<std::string>&) {
    TestFiles files;
    files.files.push_back({0, "errors.txt", BytesOf(TextOf(AddErrorFixtures(files, "")))});
    files.files.push_back({0, "tune.it", TuneBytes()});
    files.files.push_back({0, "played.it", PlayedSongBytes()});
    files.files.push_back({0, "compressed.it", CompressedPlayedSongBytes()});
    files.files.push_back({0, "subsongs.it", SubsongsSongBytes()});
    files.files.push_back({0, "endless.it", EndlessSongBytes()});
    return files;
}

}  // namespace

const TestFileMaker kTestFileMaker = {"tarnel_python_songs", {"folder"}, PythonSongs};


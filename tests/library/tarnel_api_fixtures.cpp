// Writes the files that the C API's test reads (see tarnel_api_test.c), and the web module's tests too:
// songs made by the fixture writer (among them one that never ends), the error fixtures, and the frames
// the engine's own offline renderer gives for the songs, to hold the library's frames against.
// Usage: tarnel_api_fixtures <folder>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/output_format.h"
#include "io/memory_input.h"
#include "player/song_renderer.h"
#include "support/it_writer.h"
#include "support/played_song.h"
#include "support/test_file_maker.h"

namespace {

constexpr int32_t kRates[] = {8000, 22050, 48000, 65535};
// Every fixture song ends within this many frames (a few seconds at 44,100 Hz).
constexpr uint32_t kMostFrames = 1u << 24;

// An intro pattern, then two that loop: the last row of the third jumps back to order 1 (from channel
// 5), so that every pass after the first leaves the intro out. Each pattern plays on a channel of its
// own, 0, 1 and 2.
ItSong LoopingSongRecords() {
    ItSong song;
    song.name = "looping song";
    song.speed = 3;
    ItSample sample;
    sample.flags |= 0x10;  // looped
    for (int i = 0; i < 64; ++i) sample.data.push_back(uint8_t(i < 32 ? 0x50 : 0xB0));
    sample.loopEnd = 64;
    song.samples = {sample};
    for (int p = 0; p < 3; ++p) {
        ItPattern pattern;
        pattern.rowCount = 32;
        for (int row = 0; row < 32; row += 8) pattern.cells.push_back({row, p, kNoteC5 + p * 4 + row / 8, 1, 40 + row});
        song.patterns.push_back(pattern);
    }
    song.patterns[2].cells.push_back({31, 5, -1, -1, -1, 2, 1});  // B01
    song.orders = {0, 1, 2, 255};
    return song;
}

std::vector<uint8_t> LoopingSong() { return BuildItFile(LoopingSongRecords()); }

// The looping song as muting one channel must sound.
std::vector<uint8_t> LoopingSongWithoutNotesOf(int channel) {
    ItSong song = LoopingSongRecords();
    TakeOutNotes(song, uint64_t(1) << channel);
    return BuildItFile(song);
}

// Every field the API tells of, set: a message of three lines ended by CR, CR LF and LF, texts holding
// control bytes and letters and signs of code page 437 (0x81 u with diaeresis, 0x9B cent, 0xB1 a shade,
// 0xE1 sharp s, 0xFF no-break space), names of all 26 bytes with no 0, two patterns whose cells reach
// channel 9, the tracker versions; the same in sample mode, whose instruments' names are stored too.
std::vector<uint8_t> InfoSong(bool useInstruments) {
    ItSong song;
    song.name = std::string("a\x01" "b\x7F" "c\xFF");
    song.useInstruments = useInstruments;
    song.createdWithVersion = 0x0217;
    song.compatibleVersion = 0x0214;
    const std::string message = "first\rs\x81" "cond\r\nthird\x1B\xB1\nlast\xE1";
    song.message.assign(message.begin(), message.end());
    ItInstrument first;
    first.name = "lead\x1B[31m";
    ItInstrument second;
    second.name = std::string(26, 'I');
    song.instruments = {first, second};
    ItSample sample;
    sample.data.assign(16, 0x20);
    sample.name = std::string(26, 'S');
    ItSample other = sample;
    other.name = "bass\x9B";
    song.samples = {sample, other};
    ItPattern one;
    one.cells = {{0, 2, 60, 1, -1, -1, -1}};
    ItPattern two;
    two.cells = {{3, 9, -1, -1, 40, -1, -1}};
    song.patterns = {one, two};
    song.orders = {0, 1, 255};
    return BuildItFile(song);
}

// The frames of the song as the engine's renderer gives them, and their count.
std::vector<int16_t> Render(const std::vector<uint8_t>& bytes, int32_t passes, int32_t rate, bool fullFormat,
                            uint16_t format = kOutputFormat) {
    QINPUT_MEM input(bytes.data(), uint32_t(bytes.size()));
    LoadOptions options;
    options.fullFormat = fullFormat;
    SongRenderer renderer(input, options, passes, rate, format);
    const size_t channels = (format & OUTPUT_STEREO) ? 2 : 1;
    std::vector<int16_t> frames(size_t(kMostFrames) * channels);
    frames.resize(size_t(renderer.Render(frames.data(), kMostFrames)) * channels);
    return frames;
}

// The samples' bytes as the host lays them out, as the test reads them back.
std::vector<uint8_t> Raw(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * sizeof(int16_t));
    if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TestFiles ApiFiles(const std::vector<std::string>& folders) {
    TestFiles files;
    files.files.push_back({0, "errors.txt", BytesOf(TextOf(AddErrorFixtures(files, folders[0] + "/")))});
    const std::vector<uint8_t> song = LoopingSong();
    const std::vector<uint8_t> compressed = CompressedPlayedSongBytes();
    std::string rates;
    for (int32_t rate : kRates) rates += std::to_string(rate) + " " + std::to_string(Render(song, 1, rate, false).size() / 2) + "\n";
    files.files.insert(files.files.end(), {
        {0, "song.it", song},
        {0, "song2.it", PlayedSongBytes()},
        {0, "info.it", InfoSong(true)},
        {0, "info-samples.it", InfoSong(false)},
        {0, "subsongs.it", SubsongsSongBytes()},
        {0, "endless.it", EndlessSongBytes()},
        {0, "compressed.it", compressed},
        {0, "song-1.raw", Raw(Render(song, 1, 44100, false))},
        {0, "song-3.raw", Raw(Render(song, 3, 44100, false))},
        {0, "song-mono.raw", Raw(Render(song, 1, 44100, false, OUTPUT_16BIT))},
        // Two passes: without channel 1's notes the middle pattern is silent; channel 5 has no notes, only
        // the jump, which a mute leaves in force.
        {0, "song-2.raw", Raw(Render(song, 2, 44100, false))},
        {0, "song-without-channel1.raw", Raw(Render(LoopingSongWithoutNotesOf(1), 2, 44100, false))},
        {0, "compressed-1.raw", Raw(Render(compressed, 1, 44100, true))},
        {0, "rates.txt", BytesOf(rates)},
    });
    return files;
}

}  // namespace

const TestFileMaker kTestFileMaker = {"tarnel_api_fixtures", {"folder"}, ApiFiles};


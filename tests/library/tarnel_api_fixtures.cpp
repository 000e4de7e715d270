// Writes the files that the C API's test reads (see tarnel_api_test.c), and the web module's tests too:
// songs made by the fixture writer (among them one that never ends), the error fixtures, and the frames
// the engine's own offline renderer gives for the songs, to hold the library's frames against.
// Usage: tarnel_api_fixtures <folder>

#include <cstdio>
#include <string>
#include <vector>

#include "drivers/output_format.h"
#include "io/memory_input.h"
#include "player/song_renderer.h"
#include "support/error_fixtures.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/played_song.h"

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

// Every field the API tells of, set: a message of three lines ended by CR, CR LF and LF, names holding
// control bytes, names of all 26 bytes with no 0, two patterns whose cells reach channel 9, the
// tracker versions.
std::vector<uint8_t> InfoSong() {
    ItSong song;
    song.name = std::string("a\x01" "b\x7F" "c");
    song.useInstruments = true;
    song.createdWithVersion = 0x0217;
    song.compatibleVersion = 0x0214;
    const std::string message = "first\rsecond\r\nthird\nlast";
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: tarnel_api_fixtures <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string errors;
    for (const ErrorFixture& fixture : LoadErrorFixtures()) {
        const std::string path = WriteFixture(folder, fixture.name, fixture.bytes);
        if (path.empty()) return 1;
        errors += path + " " + fixture.message + "\n";
    }
    const std::vector<uint8_t> song = LoopingSong();
    const std::vector<uint8_t> compressed = CompressedPlayedSongBytes();
    const std::vector<int16_t> onePass = Render(song, 1, 44100, false);
    const std::vector<int16_t> threePasses = Render(song, 3, 44100, false);
    const std::vector<int16_t> compressedPass = Render(compressed, 1, 44100, true);
    std::string rates;
    for (int32_t rate : kRates) rates += std::to_string(rate) + " " + std::to_string(Render(song, 1, rate, false).size() / 2) + "\n";

    const std::vector<int16_t> mono = Render(song, 1, 44100, false, OUTPUT_16BIT);
    // Two passes: without channel 1's notes the middle pattern is silent; channel 5 has no notes, only the
    // jump, which a mute leaves in force.
    const std::vector<int16_t> twoPasses = Render(song, 2, 44100, false);
    const std::vector<int16_t> withoutChannel1 = Render(LoopingSongWithoutNotesOf(1), 2, 44100, false);

    const std::vector<uint8_t> song2 = PlayedSongBytes();
    const std::vector<uint8_t> info = InfoSong();
    const bool written = WriteFileBytes(folder + "/errors.txt", errors.data(), errors.size()) &&
                         WriteFileBytes(folder + "/song.it", song) &&
                         WriteFileBytes(folder + "/song2.it", song2) &&
                         WriteFileBytes(folder + "/info.it", info) &&
                         WriteFileBytes(folder + "/subsongs.it", SubsongsSongBytes()) &&
                         WriteFileBytes(folder + "/endless.it", EndlessSongBytes()) &&
                         WriteFileBytes(folder + "/song-mono.raw", mono.data(), mono.size() * 2) &&
                         WriteFileBytes(folder + "/song-2.raw", twoPasses.data(), twoPasses.size() * 2) &&
                         WriteFileBytes(folder + "/song-without-channel1.raw", withoutChannel1.data(),
                                        withoutChannel1.size() * 2) &&
                         WriteFileBytes(folder + "/compressed.it", compressed) &&
                         WriteFileBytes(folder + "/song-1.raw", onePass.data(), onePass.size() * 2) &&
                         WriteFileBytes(folder + "/song-3.raw", threePasses.data(), threePasses.size() * 2) &&
                         WriteFileBytes(folder + "/compressed-1.raw", compressedPass.data(), compressedPass.size() * 2) &&
                         WriteFileBytes(folder + "/rates.txt", rates.data(), rates.size());
    if (!written) {
        std::fprintf(stderr, "tarnel_api_fixtures: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}

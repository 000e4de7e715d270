// Writes the files that the C API's test reads (see tarnel_api_test.c): songs made by the fixture
// writer, the error fixtures, and the frames the engine's own offline renderer gives for the songs, to
// hold the library's frames against.
// Usage: tarnel_api_fixtures <folder>

#include <cstdio>
#include <string>
#include <vector>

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

// An intro pattern, then two that loop: the last row of the third jumps back to order 1, so that every
// pass after the first leaves the intro out.
std::vector<uint8_t> LoopingSong() {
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
    return BuildItFile(song);
}

// A name that holds control bytes, which the library gives back as stored.
std::vector<uint8_t> NamedSong() {
    ItSong song;
    song.name = std::string("a\x01" "b\x7F" "c");
    ItSample sample;
    sample.data.assign(16, 0x20);
    song.samples = {sample};
    song.patterns.resize(1);
    return BuildItFile(song);
}

// The frames of the song as the engine's renderer gives them, and their count.
std::vector<int16_t> Render(const std::vector<uint8_t>& bytes, int32_t passes, int32_t rate, bool fullFormat) {
    QINPUT_MEM input(bytes.data(), uint32_t(bytes.size()));
    LoadOptions options;
    options.summary = nullptr;
    options.fullFormat = fullFormat;
    SongRenderer renderer(input, options, passes, rate);
    std::vector<int16_t> frames(size_t(kMostFrames) * 2);
    frames.resize(size_t(renderer.Render(frames.data(), kMostFrames)) * 2);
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

    const std::vector<uint8_t> song2 = PlayedSongBytes();
    const std::vector<uint8_t> named = NamedSong();
    const bool written = WriteFileBytes(folder + "/errors.txt", errors.data(), errors.size()) &&
                         WriteFileBytes(folder + "/song.it", song) &&
                         WriteFileBytes(folder + "/song2.it", song2) &&
                         WriteFileBytes(folder + "/name.it", named) &&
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

#include <gtest/gtest.h>

#include <random>

#include "loaders/compressed_sample.h"
#include "loaders/sample.h"
#include "support/it_loading.h"
#include "support/it_writer.h"
#include "support/recording_driver.h"

// Broken copies of a well-formed song: every load either builds a module or fails with a message,
// and nothing stays stored in the driver afterwards. Run under the sanitizers, these tests also show
// that no broken file makes the loader read or write outside its buffers.

namespace {

std::vector<uint8_t> RichSong() {
    ItSong song;
    song.useInstruments = true;
    song.message = {'m', 's', 'g'};
    ItInstrument instrument;
    instrument.volumeEnvelope.flags = 0x07;
    instrument.volumeEnvelope.nodes = {{64, 0}, {32, 10}, {0, 20}};
    instrument.volumeEnvelope.loopEnd = 2;
    instrument.pitchEnvelope.flags = 0x01;
    instrument.pitchEnvelope.nodes = {{0xE0, 0}, {32, 6}};
    song.instruments = {instrument, instrument};
    ItSample eight;
    eight.data.assign(40, 0x22);
    eight.flags = 0x01 | 0x10;
    eight.loopBegin = 4;
    eight.loopEnd = 36;
    ItSample sixteen;
    sixteen.flags = 0x01 | 0x02 | 0x20 | 0x80;
    sixteen.data.assign(64, 0x11);
    sixteen.sustainEnd = 30;
    song.samples = {eight, sixteen};
    ItPattern pattern;
    pattern.rowCount = 32;
    pattern.cells = {{0, 0, 60, 1, 64, 1, 2}, {1, 5, 61}, {31, 63, -1, 2, -1, 20, 255}};
    song.patterns = {pattern, ItPattern{}};
    song.orders = {0, 1, 254, 255};
    return BuildItFile(song);
}

// The rich song with its samples stored compressed, in both variants, one of them in stereo, the other
// 16-bit and longer than one block; and one stored plainly in stereo.
std::vector<uint8_t> CompressedSong() {
    ItSong song;
    std::vector<int16_t> wave(300);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = int16_t(int(i % 40) * 5 - 100);
    std::vector<int16_t> longWave(kCompressedBlockValues16 + 50);
    for (size_t i = 0; i < longWave.size(); ++i) longWave[i] = int16_t(int(i % 300) * 200 - 30000);
    ItSample stereo = CompressedItSample(wave, false, false, &wave);
    stereo.flags |= SAMPLE_HEADER_LOOP;
    stereo.loopBegin = 10;
    stereo.loopEnd = 290;
    ItSample plainStereo;
    plainStereo.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_STEREO;
    plainStereo.data.assign(40, 0x22);
    plainStereo.length = 20;
    song.samples = {stereo, CompressedItSample(longWave, true, true), plainStereo};
    ItPattern pattern;
    pattern.rowCount = 32;
    pattern.cells = {{0, 0, 60, 1, 64}, {4, 1, 62, 2}, {8, 2, 64, 3}};
    song.patterns = {pattern};
    return BuildItFile(song);
}

LoadOptions FullFormat() {
    LoadOptions options;
    options.fullFormat = true;
    return options;
}

void LoadAndRelease(const std::vector<uint8_t>& bytes, const LoadOptions& options = LoadOptions{}) {
    RecordingDriver driver;
    std::string failure;
    auto module = LoadItModule(driver, bytes, nullptr, &failure, options);
    EXPECT_TRUE(module != nullptr || !failure.empty());
    module.reset();
    EXPECT_EQ(driver.StoredSampleCount(), 0);
}

// Copies cut at every length up to everyByteUpTo, then at every step-th.
void LoadCutCopies(const std::vector<uint8_t>& bytes, size_t everyByteUpTo, size_t step, const LoadOptions& options) {
    for (size_t size = 0; size < bytes.size(); size += size < everyByteUpTo ? 1 : step) {
        SCOPED_TRACE(size);
        LoadAndRelease(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), options);
    }
}

// Copies with 1 to 8 bytes changed at random.
void LoadChangedCopies(const std::vector<uint8_t>& original, uint32_t seed, int rounds, const LoadOptions& options) {
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint8_t> bytes = original;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Header and record fields are where a change matters most; aim half the changes there.
            const size_t limit = (random() % 2) ? std::min<size_t>(bytes.size(), 1200) : bytes.size();
            bytes[random() % limit] = static_cast<uint8_t>(random());
        }
        SCOPED_TRACE(round);
        LoadAndRelease(bytes, options);
    }
}

}  // namespace

TEST(LoaderHostileTest, TheIntactSongLoads) {
    RecordingDriver driver;
    EXPECT_NE(LoadItModule(driver, RichSong()), nullptr);
}

TEST(LoaderHostileTest, TruncationAtEveryLength) {
    const std::vector<uint8_t> bytes = RichSong();
    LoadCutCopies(bytes, bytes.size(), 1, LoadOptions{});
}

TEST(LoaderHostileTest, RandomlyChangedBytes) { LoadChangedCopies(RichSong(), 12345, 3000, LoadOptions{}); }

TEST(LoaderHostileTest, TheCompressedSongLoadsWithTheFullFormatOnly) {
    RecordingDriver driver;
    EXPECT_EQ(LoadFailure(driver, CompressedSong()), "Stereo samples not supportede");
    const auto module = LoadItModule(driver, CompressedSong(), nullptr, nullptr, FullFormat());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->SongRecords().SampleAt(1)->length, 300u);
    EXPECT_EQ(module->SongRecords().SampleAt(2)->length, kCompressedBlockValues16 + 50);
    EXPECT_EQ(module->SongRecords().SampleAt(3)->length, 20u);
}

TEST(LoaderHostileTest, CompressedSongTruncatedAtEveryLength) {
    // Every length up to the first sample's data, then every 7th: the blocks of the long sample are many.
    LoadCutCopies(CompressedSong(), 1200, 7, FullFormat());
}

TEST(LoaderHostileTest, CompressedSongWithRandomlyChangedBytes) {
    LoadChangedCopies(CompressedSong(), 54321, 2000, FullFormat());
}

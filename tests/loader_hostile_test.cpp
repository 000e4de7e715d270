#include <gtest/gtest.h>

#include <random>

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

void LoadAndRelease(const std::vector<uint8_t>& bytes) {
    RecordingDriver driver;
    std::string failure;
    auto module = LoadItModule(driver, bytes, nullptr, &failure);
    EXPECT_TRUE(module != nullptr || !failure.empty());
    module.reset();
    EXPECT_EQ(driver.StoredSampleCount(), 0);
}

}  // namespace

TEST(LoaderHostileTest, TheIntactSongLoads) {
    RecordingDriver driver;
    EXPECT_NE(LoadItModule(driver, RichSong()), nullptr);
}

TEST(LoaderHostileTest, TruncationAtEveryLength) {
    const std::vector<uint8_t> bytes = RichSong();
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        LoadAndRelease(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
    }
}

TEST(LoaderHostileTest, RandomlyChangedBytes) {
    const std::vector<uint8_t> original = RichSong();
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = original;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Header and record fields are where a change matters most; aim half the changes there.
            const size_t limit = (random() % 2) ? std::min<size_t>(bytes.size(), 1200) : bytes.size();
            bytes[random() % limit] = static_cast<uint8_t>(random());
        }
        SCOPED_TRACE(round);
        LoadAndRelease(bytes);
    }
}

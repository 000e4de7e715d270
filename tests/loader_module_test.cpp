/*
 * Builds small IT songs in memory, loads them through a recording driver and compares the
 * resulting module with what the song put in. ThreeSampleSong is the common input; a test changes
 * one field of it to reach a failure or an edge case. The driver logs its sample loads and
 * unloads, so a test can tell which samples went in, in what order they came back and whether any
 * stayed stored. The last three tests build the song twice, because the shared offsets they need
 * are known only after a first build.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "loaders/load_limits.h"
#include "support/it_loading.h"
#include "support/it_writer.h"
#include "support/recording_driver.h"

namespace {

ItSample SampleOf(size_t frames, uint8_t fill) {
    ItSample sample;
    sample.data.assign(frames, fill);
    return sample;
}

// The default note map sends the notes to the one given sample, so a test can recognise an
// instrument by its sample number as well as by its fade-out.
ItInstrument InstrumentPlaying(uint8_t sample, uint16_t fadeOut) {
    ItInstrument instrument;
    instrument.noteMap = ItInstrument::DefaultNoteMap(sample);
    instrument.fadeOut = fadeOut;
    return instrument;
}

// Three samples, two instruments, two patterns.
ItSong ThreeSampleSong(bool useInstruments) {
    // Each record differs from its neighbours in a value that survives loading: fade-outs 100 and
    // 200, sample lengths 10, 20 and 30. A swapped or skipped record therefore shows up as a wrong
    // number.
    ItSong song;
    song.useInstruments = useInstruments;
    song.instruments = {InstrumentPlaying(2, 100), InstrumentPlaying(3, 200)};
    song.samples = {SampleOf(10, 1), SampleOf(20, 2), SampleOf(30, 3)};
    ItPattern first;
    // The second cell is row 3, channel 2, note 61, instrument 2, no volume (-1), command 1 with
    // parameter 3.
    first.cells = {{0, 0, 60, 1, 64}, {3, 2, 61, 2, -1, 1, 3}};
    ItPattern second;
    second.rowCount = 32;
    // Row 31 is the last of the 32 rows, so this cell sits on the pattern's edge.
    second.cells = {{31, 63, 50}};
    song.patterns = {first, second};
    song.orders = {0, 1, 255};
    return song;
}

// A driver that runs out of memory at its nth sample load, as an allocator would.
class ExhaustedDriver : public RecordingDriver {
public:
    // failAtIn counts from zero: with 2, the first two loads succeed and the third throws.
    explicit ExhaustedDriver(int failAtIn) : failAt(failAtIn) {}
    int32_t SampleLoad(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                       uint16_t format) override {
        // The throw comes before the base class records anything, so the failed load leaves no
        // entry and no stored sample behind.
        if (static_cast<int>(sampleLoads.size()) == failAt) throw std::bad_alloc();
        return RecordingDriver::SampleLoad(stream, length, loopBegin, loopEnd, format);
    }
    int failAt;
};

}  // namespace

TEST(LoaderModuleTest, InstrumentModeKeepsTheRecordsInFileOrder) {
    RecordingDriver driver;
    ItLayout layout;
    const std::vector<uint8_t> bytes = BuildItFile(ThreeSampleSong(true), &layout);
    auto module = LoadItModule(driver, bytes);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->SongRecords().instruments.size(), 2u);
    EXPECT_EQ(module->SongRecords().InstrumentAt(1)->fadeOut, 100);
    EXPECT_EQ(module->SongRecords().InstrumentAt(2)->fadeOut, 200);
    // Instrument 2 was built to play sample 3, which shows that the map belongs to the second
    // record and not the first.
    EXPECT_EQ(module->SongRecords().InstrumentAt(2)->noteSampleMap[60].sample, 3);
    ASSERT_EQ(module->SongRecords().samples.size(), 3u);
    ASSERT_EQ(driver.sampleLoads.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(module->SongRecords().SampleAt(i + 1)->length, 10u * (i + 1));
        EXPECT_EQ(module->SongRecords().SampleAt(i + 1)->handle, driver.sampleLoads[i].handle);
        // The stream must stand at the sample's own data when the driver is called, since the
        // driver reads the frames from there.
        EXPECT_EQ(driver.sampleLoads[i].streamPosition, int64_t(layout.sampleData[i]));
    }
    ASSERT_EQ(module->SongRecords().patterns.size(), 2u);
    EXPECT_EQ(module->SongRecords().PatternAt(1)->rowCount, 32);
    PatternCell cells[kChannelCount];
    module->SongRecords().PatternAt(0)->FetchRow(3, cells);
    // The cell was written with volume -1, so its mask must lack the volume bit.
    EXPECT_EQ(cells[2].mask, CELL_NOTE | CELL_INSTRUMENT | CELL_COMMAND);
    EXPECT_EQ(cells[2].parameter, 3);
    EXPECT_EQ(module->SongRecords().OrderAt(1), 1);
}

// Instruments and samples are numbered from 1, so 0 is outside as well as count + 1; patterns are
// numbered from 0, so with two of them 2 is the first outside.
TEST(LoaderModuleTest, AccessorsGiveNothingOutsideTheArrays) {
    RecordingDriver driver;
    auto module = LoadItModule(driver, BuildItFile(ThreeSampleSong(true)));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->SongRecords().InstrumentAt(0), nullptr);
    EXPECT_EQ(module->SongRecords().InstrumentAt(3), nullptr);
    EXPECT_EQ(module->SongRecords().SampleAt(0), nullptr);
    EXPECT_EQ(module->SongRecords().SampleAt(4), nullptr);
    EXPECT_EQ(module->SongRecords().SampleAt(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(module->SongRecords().PatternAt(2), nullptr);
    EXPECT_NE(module->SongRecords().PatternAt(1), nullptr);
    // Entry 2 is the 255 stored in the song; entries 3 and 100000 lie past the list and must read
    // the same way, so that a caller needs no length check.
    EXPECT_EQ(module->SongRecords().OrderAt(2), ORDER_END);
    EXPECT_EQ(module->SongRecords().OrderAt(3), ORDER_END);
    EXPECT_EQ(module->SongRecords().OrderAt(100000), ORDER_END);
}

// The file lists two instruments but has three samples, so a count of three can't come from the
// listed ones.
TEST(LoaderModuleTest, SampleModeReplacesTheInstrumentsWithOnePerSample) {
    RecordingDriver driver;
    auto module = LoadItModule(driver, BuildItFile(ThreeSampleSong(false)));
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->SongRecords().instruments.size(), 3u);
    for (uint32_t n = 1; n <= 3; ++n) {
        const Instrument* instrument = module->SongRecords().InstrumentAt(n);
        // The listed instruments fade out at 100 and 200; a 0 here shows that nothing of them was
        // carried over.
        EXPECT_EQ(instrument->fadeOut, 0);
        EXPECT_EQ(instrument->globalVolume, 128);
        for (int note = 0; note < kNoteCount; ++note) {
            EXPECT_EQ(instrument->noteSampleMap[note].note, note);
            EXPECT_EQ(instrument->noteSampleMap[note].sample, n);
        }
    }
}

// Sample mode discards the listed instruments, yet a bad signature in the second still fails the
// whole load.
TEST(LoaderModuleTest, SampleModeStillValidatesTheListedInstruments) {
    RecordingDriver driver;
    ItSong song = ThreeSampleSong(false);
    song.instruments[1].signature = "XXXX";
    EXPECT_EQ(LoadFailure(driver, BuildItFile(song)), "Not an instrument");
}

TEST(LoaderModuleTest, DestructionGivesEverySampleBackLastFirst) {
    RecordingDriver driver;
    auto module = LoadItModule(driver, BuildItFile(ThreeSampleSong(true)));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(driver.StoredSampleCount(), 3);
    module.reset();
    // Handles were given out as 0, 1, 2 in load order, so the reverse list proves both the order
    // and that none is unloaded twice.
    EXPECT_EQ(driver.sampleUnloads, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(driver.StoredSampleCount(), 0);
}

TEST(LoaderModuleTest, FailureAfterTheSamplesGivesThemBack) {
    RecordingDriver driver;
    ItSong song = ThreeSampleSong(true);
    // The second pattern's 201 rows are refused only once all three samples are with the driver,
    // which makes this failure one that has to undo them.
    song.patterns[1].rowCount = 201;
    EXPECT_EQ(LoadFailure(driver, BuildItFile(song)), "Invalid pattern");
    EXPECT_EQ(driver.sampleLoads.size(), 3u);
    EXPECT_EQ(driver.sampleUnloads.size(), 3u);
    EXPECT_EQ(driver.StoredSampleCount(), 0);
}

TEST(LoaderModuleTest, AllocationFailureIsOutOfMemoryAndLeavesNothing) {
    ExhaustedDriver driver(2);
    EXPECT_EQ(LoadFailure(driver, BuildItFile(ThreeSampleSong(true))), "Out of memory");
    // Only handles 0 and 1 were ever given out; the third load threw, so there must be no unload
    // for it.
    EXPECT_EQ(driver.sampleUnloads, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(driver.StoredSampleCount(), 0);
}

TEST(LoaderModuleTest, SampleWithoutDataLoadsWithoutTheDriver) {
    RecordingDriver driver;
    ItSong song = ThreeSampleSong(true);
    // Clearing the flags marks the sample as having no data. Its record stays in place with handle
    // -1, so later samples keep their numbers.
    song.samples[1].flags = 0;
    auto module = LoadItModule(driver, BuildItFile(song));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(driver.sampleLoads.size(), 2u);
    EXPECT_EQ(module->SongRecords().SampleAt(2)->handle, -1);
}

// Hostile files whose records all point at one big record: memory stays in proportion to the size.
TEST(LoaderModuleTest, PatternsSharingOneBigRecordRunOutOfBudget) {
    ItSong song;
    song.patterns.assign(1000, ItPattern{});
    song.patterns[0] = DenseItPattern();
    ItLayout layout;
    // This first build only yields the record's offset; the second one points all 1000 table
    // entries at it. The offset stays valid because the song keeps the same number of patterns.
    BuildItFile(song, &layout);
    song.patternOffsets.assign(1000, layout.patterns[0]);
    RecordingDriver driver;
    EXPECT_EQ(LoadFailure(driver, BuildItFile(song)), "Load budget exceeded by the patterns");
}

TEST(LoaderModuleTest, InstrumentsSharingOneRecordWithLongEnvelopesRunOutOfBudget) {
    ItSong song;
    song.useInstruments = true;
    ItInstrument big;
    for (ItEnvelope* envelope : {&big.volumeEnvelope, &big.panningEnvelope, &big.pitchEnvelope}) {
        envelope->flags = ENVELOPE_ON;
        // Two nodes take few bytes in the file, but the second lies at the highest tick, so the
        // envelope spans the longest range.
        envelope->nodes = {{0, 0}, {16, kMaxEnvelopeTick}};
    }
    song.instruments.assign(400, ItInstrument{});
    song.instruments[0] = big;
    ItLayout layout;
    BuildItFile(song, &layout);
    song.instrumentOffsets.assign(400, layout.instruments[0]);
    RecordingDriver driver;
    EXPECT_EQ(LoadFailure(driver, BuildItFile(song)), "Load budget exceeded by the instruments");
}

// Unlike patterns and instruments, samples over the budget don't fail the load: they are
// shortened, down to nothing if need be.
TEST(LoaderModuleTest, SamplesSharingOneDataBlockAreCutToTheBudget) {
    ItSong song;
    song.samples.assign(200, ItSample{});
    song.samples[0].data.assign(kMaxSampleFrames, 0x10);
    ItLayout layout;
    BuildItFile(song, &layout);
    for (ItSample& sample : song.samples) {
        sample.length = kMaxSampleFrames;
        // All 200 headers claim the full length at the first sample's data, though the file holds
        // that block once.
        sample.dataOffset = layout.sampleData[0];
    }
    const std::vector<uint8_t> bytes = BuildItFile(song);
    RecordingDriver driver;
    auto module = LoadItModule(driver, bytes);
    ASSERT_NE(module, nullptr);
    uint64_t stored = 0;
    for (const RecordedSampleLoad& load : driver.sampleLoads) stored += load.length;
    EXPECT_EQ(driver.sampleLoads.at(0).length, kMaxSampleFrames);
    // The allowance grows with the file's size plus a fixed part, so the total is checked against
    // the bytes actually loaded.
    EXPECT_LE(stored, bytes.size() * kBudgetBytesPerFileByte + kBudgetFixedBytes);
    EXPECT_EQ(driver.sampleLoads.back().length, 0u);
    EXPECT_EQ(module->SongRecords().SampleAt(200)->length, 0u) << "the record is cut too";
}

// Where tarnel-render ends a song: one pass stops right before the sequencer plays a row a second time,
// and the frames are the very ones the wave device would be given after its silent buffers.

#include <gtest/gtest.h>

#include "drivers/offline_driver.h"
#include "player/playback_session.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/module_ticks.h"
#include "support/it_writer.h"
#include "support/render_process.h"

namespace {

// A tick at tempo 125 and 44,100 frames per second.
constexpr uint64_t kTickFrames = 882;
constexpr uint64_t kRowFrames = 6 * kTickFrames;  // speed 6
// The wave device's refill size: 2048 frames of 16-bit stereo.
constexpr int32_t kDeviceBufferBytes = 8192;

ItCell Command(int row, int command, int parameter, int channel = 0) {
    ItCell cell;
    cell.row = row;
    cell.channel = channel;
    cell.command = command;
    cell.parameter = parameter;
    return cell;
}


// Empty 64-row patterns in order, plus the given commands in the named patterns.
ItSong PatternsInOrder(std::vector<uint8_t> orders, int patternCount,
                       std::vector<std::pair<int, ItCell>> commands = {}) {
    ItSong song;
    song.orders = std::move(orders);
    song.patterns.resize(size_t(patternCount));
    for (const auto& [pattern, cell] : commands) song.patterns[size_t(pattern)].cells.push_back(cell);
    return song;
}

struct SongLength {
    const char* name;
    ItSong song;
    int loops;
    uint64_t frames;
};

void PrintTo(const SongLength& row, std::ostream* out) {
    *out << row.name;
}

class RenderSongEndTest : public testing::TestWithParam<SongLength> {};

TEST_P(RenderSongEndTest, PassesEndRightBeforeTheRepeatedRow) {
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "song.it", BuildItFile(GetParam().song));
    const RenderRun run = RunRenderProgram({"--loops", std::to_string(GetParam().loops), "song.it"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavContents wav = ParseWav(ReadWholeFile(folder.Path() / "song.wav"));
    ASSERT_EQ(wav.problem, "");
    EXPECT_EQ(wav.Frames(), GetParam().frames);
    EXPECT_EQ(run.err, "");  // ended by the song, not by the cap
}

INSTANTIATE_TEST_SUITE_P(
    Songs, RenderSongEndTest,
    testing::Values(
        SongLength{"ThreePatternsWrapAtTheEndMarker", PatternsInOrder({0, 1, 2, 255}, 3), 1, 3 * 64 * kRowFrames},
        SongLength{"SkipMarkersAreNotRows", PatternsInOrder({0, 254, 1, 254, 254, 2, 255}, 3), 1,
                   3 * 64 * kRowFrames},
        SongLength{"NoEndMarkerWrapsLikeOne", PatternsInOrder({1, 0}, 2), 1, 2 * 64 * kRowFrames},
        // B00 on row 10 of the third pattern: rows 0..10 of it play, then order 0 row 0 comes again.
        SongLength{"JumpBackToTheStart", PatternsInOrder({0, 1, 2, 255}, 3, {{2, Command(10, CMD_POSITION_JUMP, 0)}}), 1,
                   (64 + 64 + 11) * kRowFrames},
        // C10 on row 31: pattern 0 plays 32 rows, pattern 1 from row 16, then pattern 2 whole.
        SongLength{"BreakIntoTheNextPattern", PatternsInOrder({0, 1, 2, 255}, 3, {{0, Command(31, CMD_PATTERN_BREAK, 16)}}), 1,
                   (32 + 48 + 64) * kRowFrames},
        // B02 and C20 on row 5 of the first pattern: on to order 2 at row 32, then the wrap to order 0.
        SongLength{"JumpAndBreakOnOneRow",
                   PatternsInOrder({0, 1, 2, 255}, 3, {{0, Command(5, CMD_POSITION_JUMP, 2)}, {0, Command(5, CMD_PATTERN_BREAK, 32, 1)}}),
                   1, (6 + 32) * kRowFrames},
        SongLength{"SpeedChangeShortensRows", PatternsInOrder({0, 1, 255}, 2, {{1, Command(0, CMD_SET_SPEED, 3)}}), 1,
                   64 * kRowFrames + 64 * 3 * kTickFrames},
        SongLength{"TwoLoopsOfASongThatRestartsAtOrderZero", PatternsInOrder({0, 1, 2, 255}, 3), 2,
                   2 * 3 * 64 * kRowFrames},
        // B01 at the end: the intro pattern plays once, the later passes loop orders 1 and 2.
        SongLength{"LoopsAfterAnIntro", PatternsInOrder({0, 1, 2, 255}, 3, {{2, Command(63, CMD_POSITION_JUMP, 1)}}), 3,
                   (3 * 64 + 2 * 2 * 64) * kRowFrames}),
    CaseName());

TEST(RenderSongEndTest2, SecondsCapTheLength) {
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "song.it", BuildItFile(PatternsInOrder({0, 1, 2, 255}, 3)));
    const RenderRun run = RunRenderProgram({"--seconds", "2", "--loops", "5", "song.it"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ParseWav(ReadWholeFile(folder.Path() / "song.wav")).Frames(), 88200u);
}

TEST(RenderSongEndTest2, SongAtSpeedZeroEndsOnlyAtTheCap) {
    ScratchFolder folder;
    ItSong song = PatternsInOrder({0, 255}, 1);
    song.speed = 0;
    WriteFileBytes(folder.Path() / "song.it", BuildItFile(song));
    const RenderRun run = RunRenderProgram({"--seconds", "3", "song.it"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ParseWav(ReadWholeFile(folder.Path() / "song.wav")).Frames(), 3u * 44100u);
}

// A short tune on two channels: a looped square wave, notes at several pitches, volumes and pans.
ItSong Tune() {
    ItSong song = PatternsInOrder({0, 1, 255}, 2);
    ItSample square;
    for (int i = 0; i < 64; ++i) square.data.push_back(uint8_t(i < 32 ? 100 : -100));
    square.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP;
    square.loopBegin = 0;
    square.loopEnd = 64;
    song.samples.push_back(square);
    song.channelPan[1] = 0;
    const int notes[] = {60, 64, 67, 72, 55, 62};
    for (int pattern = 0; pattern < 2; ++pattern) {
        for (int step = 0; step < 6; ++step) {
            ItCell lead;
            lead.row = step * 10;
            lead.channel = 0;
            lead.note = notes[step] + pattern;
            lead.instrument = 1;
            lead.volume = 20 + 7 * step;
            song.patterns[size_t(pattern)].cells.push_back(lead);
            ItCell bass = lead;
            bass.row = step * 10 + 5;
            bass.channel = 1;
            bass.note = notes[5 - step] - 24;
            bass.volume = -1;
            song.patterns[size_t(pattern)].cells.push_back(bass);
        }
    }
    return song;
}

// What the wave device is given after its silent buffers: refills of 8192 bytes, in order.
std::vector<int16_t> DeviceRefills(const std::vector<uint8_t>& bytes, size_t samplesWanted) {
    OfflineDriver driver;
    ModuleTicks ticks;
    driver.tickListener = &ticks;
    PlaybackSession session(driver);
    MemoryStream file(bytes);
    ticks.module = &session.Open(file.Stream(), LoadOptions{nullptr});
    session.Play();
    std::vector<int16_t> samples;
    int16_t refill[kDeviceBufferBytes / 2];
    while (samples.size() < samplesWanted) {
        driver.MixBytes(refill, kDeviceBufferBytes);
        samples.insert(samples.end(), refill, refill + kDeviceBufferBytes / 2);
    }
    session.Close();
    samples.resize(samplesWanted);
    return samples;
}

TEST(RenderSongEndTest2, FramesAreThoseTheWaveDeviceIsGiven) {
    const std::vector<uint8_t> bytes = BuildItFile(Tune());
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "tune.it", bytes);
    const RenderRun run = RunRenderProgram({"-o", "-", "tune.it"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavContents wav = ParseWav(run.out);
    ASSERT_EQ(wav.problem, "");
    ASSERT_EQ(wav.Frames(), 2 * 64 * kRowFrames);
    EXPECT_GT(PeakLevel(wav.samples), 1000);
    const std::vector<int16_t> device = DeviceRefills(bytes, wav.samples.size());
    ASSERT_EQ(device.size(), wav.samples.size());
    size_t firstDifference = 0;
    while (firstDifference < device.size() && device[firstDifference] == wav.samples[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, device.size()) << "the WAV differs from the device's frames at frame "
                                              << firstDifference / 2;
    // Both channels carry the tune, panned differently.
    int32_t left = 0, right = 0;
    for (size_t i = 0; i + 1 < wav.samples.size(); i += 2) {
        left = std::max(left, std::abs(int32_t(wav.samples[i])));
        right = std::max(right, std::abs(int32_t(wav.samples[i + 1])));
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_NE(left, right);
}

TEST(RenderSongEndTest2, TwoRendersAreIdentical) {
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "tune.it", BuildItFile(Tune()));
    const RenderRun first = RunRenderProgram({"-o", "-", "tune.it"}, folder.Path());
    const RenderRun second = RunRenderProgram({"-o", "-", "tune.it"}, folder.Path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_GT(first.out.size(), 44u);
    EXPECT_TRUE(first.out == second.out);
}

}  // namespace

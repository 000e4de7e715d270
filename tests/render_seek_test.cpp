// A song's time: its length worked out from its timing alone equals the frames a render gives, a seek
// to any frame gives exactly the frames a render from the start gives from there (forward, backward,
// again, across a pass, at the start and the end), a seek to a row lands where the render first plays
// it, and the first pass's loop is where the second pass picks up. Held for songs of the fixture
// writer's that reach each case, and for every real module, with and without the full format.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/quovel_exception.h"
#include "player/it_module.h"
#include "player/song_renderer.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/real_modules.h"

namespace {

constexpr uint32_t kWindowFrames = 20000;

struct Opened {
    std::unique_ptr<SongRenderer> renderer;
    std::string failure;
};

Opened Open(const std::vector<uint8_t>& bytes, bool fullFormat, int64_t passes, int32_t subsong = 0,
            const Sound& sound = Sound{}, int32_t rate = kOutputMixRate, Playback playback = Playback::Player) {
    MemoryStream file(bytes);
    LoadOptions options;
    options.fullFormat = fullFormat;
    Opened opened;
    try {
        opened.renderer =
            std::make_unique<SongRenderer>(file.Stream(), options, passes, rate, kOutputFormat, subsong, sound, playback);
    } catch (const QuovelException& error) {
        opened.failure = error.message;
    }
    return opened;
}

std::vector<int16_t> Render(SongRenderer& renderer, uint64_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    out.resize(size_t(renderer.Render(out.data(), uint32_t(frames))) * 2);
    return out;
}

std::vector<int16_t> RenderToTheEnd(SongRenderer& renderer) {
    std::vector<int16_t> all;
    while (!renderer.Ended()) {
        const std::vector<int16_t> block = Render(renderer, 1 << 16);
        all.insert(all.end(), block.begin(), block.end());
    }
    return all;
}

// The frames of the straight render from `frame` on, as many as a window after a seek holds.
std::vector<int16_t> Tail(const std::vector<int16_t>& straight, uint64_t frame) {
    const size_t from = std::min(straight.size(), size_t(frame) * 2);
    const size_t to = std::min(straight.size(), from + size_t(kWindowFrames) * 2);
    return std::vector<int16_t>(straight.begin() + ptrdiff_t(from), straight.begin() + ptrdiff_t(to));
}

// Two passes rendered straight; their length as worked out; then seeks all over them, each followed by
// a window of frames held against the straight render.
void ExpectExactTime(const std::vector<uint8_t>& bytes, bool fullFormat, const Sound& sound = Sound{},
                     int32_t rate = kOutputMixRate, Playback playback = Playback::Player) {
    Opened straight = Open(bytes, fullFormat, 2, 0, sound, rate, playback);
    if (!straight.renderer) return;
    const uint64_t length = straight.renderer->Duration();
    const std::vector<int16_t> frames = RenderToTheEnd(*straight.renderer);
    ASSERT_EQ(length, frames.size() / 2) << "the length worked out against the frames rendered";
    const std::optional<SongLoop> loop = straight.renderer->Loop();

    Opened seeking = Open(bytes, fullFormat, 2, 0, sound, rate, playback);
    std::mt19937 random{uint32_t(length)};
    std::vector<uint64_t> targets;
    for (int i = 0; i < 12; ++i) targets.push_back(random() % length);
    targets.push_back(targets[3]);         // again
    targets.push_back(0);                  // the start
    targets.push_back(length - 1);         // the last frame
    targets.push_back(length);             // the end
    targets.push_back(length + 12345);     // past it
    if (loop) targets.push_back(loop->loopStart - std::min<uint64_t>(loop->loopStart, 100));  // across the passes
    for (uint64_t target : targets) {
        SCOPED_TRACE("seek to " + std::to_string(target) + " of " + std::to_string(length));
        seeking.renderer->SeekTo(target);
        EXPECT_EQ(seeking.renderer->FramesRendered(), std::min(target, length));
        EXPECT_EQ(Render(*seeking.renderer, kWindowFrames), Tail(frames, target));
    }
}

// Every row the first pass plays, a seek to it lands on its first tick.
void ExpectRowSeeks(const std::vector<uint8_t>& bytes) {
    Opened opened = Open(bytes, false, 1);
    ASSERT_TRUE(opened.renderer);
    const std::vector<int16_t> frames = RenderToTheEnd(*Open(bytes, false, 1).renderer);
    const SongPosition positions[] = {{0, 0}, {1, 5}, {2, 31}, {0, 63}};
    for (const SongPosition& position : positions) {
        const std::optional<uint64_t> at = opened.renderer->FirstFrameOf(position);
        ASSERT_TRUE(at) << int(position.order) << "/" << position.row;
        opened.renderer->SeekTo(*at);
        const SongRenderer::Position now = opened.renderer->Now();
        EXPECT_EQ(now.frame, *at);
        EXPECT_EQ(now.order, position.order);
        EXPECT_EQ(now.row, position.row);
        EXPECT_EQ(now.tick, 0);
        EXPECT_EQ(Render(*opened.renderer, kWindowFrames), Tail(frames, *at));
    }
    EXPECT_FALSE(opened.renderer->FirstFrameOf({3, 0})) << "order 3 is the end marker";
    EXPECT_FALSE(opened.renderer->FirstFrameOf({0, 64})) << "past the pattern's rows";
}

// Three patterns of 64 rows, the last jumping back to order 1: notes on every fourth row, tempo and
// speed changes, a tempo slide, a break.
ItSong TimedSong() {
    ItSong song;
    ItSample sample;
    sample.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP;
    for (int f = 0; f < 100; ++f) sample.data.push_back(uint8_t(f * 5 % 100 - 50));
    sample.loopEnd = 100;
    song.samples = {sample};
    for (int p = 0; p < 3; ++p) {
        ItPattern pattern;
        pattern.rowCount = 64;
        for (int row = 0; row < 64; row += 4) pattern.cells.push_back({row, p % 2, 48 + row / 4 + p, 1, -1, -1, -1});
        song.patterns.push_back(pattern);
    }
    song.patterns[0].cells.push_back({8, 3, -1, -1, -1, CMD_TEMPO, 150});
    song.patterns[0].cells.push_back({20, 3, -1, -1, -1, CMD_SET_SPEED, 3});
    song.patterns[1].cells.push_back({10, 4, -1, -1, -1, CMD_TEMPO, 0x05});  // slides down 5 a tick
    song.patterns[1].cells.push_back({40, 4, -1, -1, -1, CMD_PATTERN_BREAK, 2});
    song.patterns[2].cells.push_back({31, 5, -1, -1, -1, CMD_SET_SPEED, 8});
    song.patterns[2].cells.push_back({63, 5, -1, -1, -1, CMD_POSITION_JUMP, 1});
    song.orders = {0, 1, 2, 255};
    return song;
}

TEST(RenderSeekTest, TheLengthAndEverySeekOfATimedSongAreExact) { ExpectExactTime(BuildItFile(TimedSong()), false); }

// In floating point too: ramps, fading voices and the kernels' reads are the same from a snapshot as
// straight through.
TEST(RenderSeekTest, EverySeekIsExactInEverySound) {
    Sound cubic;
    cubic.interpolation = Interpolation::Cubic;
    cubic.rampFrames = 300;  // longer than some ticks, so that ramps span snapshots and seeks
    cubic.stereoSeparation = 150;
    Sound linear;
    linear.interpolation = Interpolation::Linear;
    for (const Sound& sound : {Sound::Best(), cubic, linear}) {
        SCOPED_TRACE(int(sound.interpolation));
        ExpectExactTime(BuildItFile(TimedSong()), false, sound);
    }
}

// At every rate the song lasts the reference rate's length: the ticks carry their fractions of a frame,
// so the end falls where 44,100 Hz puts it, scaled, and no tick is more than a frame off. The length and
// the seeks stay exact there too.
class RenderRateTest : public testing::TestWithParam<int32_t> {};

TEST_P(RenderRateTest, TheSongLastsTheReferenceLengthAndSeeksStayExact) {
    const int32_t rate = GetParam();
    const std::vector<uint8_t> bytes = BuildItFile(TimedSong());
    const uint64_t reference = Open(bytes, false, 2).renderer->Duration();
    const uint64_t length = Open(bytes, false, 2, 0, Sound{}, rate).renderer->Duration();
    EXPECT_EQ(length, reference * uint64_t(rate) / kOutputMixRate);
    ExpectExactTime(bytes, false, Sound{}, rate);
    ExpectExactTime(bytes, false, Sound::Best(), rate);
}

// By the tracker's rules the timing follows the row commands as the engine does: rows played again and
// lengthened by pattern delays, rows a pattern loop plays three times, a tempo slide through a row played
// twice, a note delayed.
ItSong TrackerTimedSong() {
    ItSong song = TimedSong();
    std::vector<ItCell>& cells = song.patterns[0].cells;
    cells.push_back({4, 6, -1, -1, -1, CMD_SPECIAL, 0xE2});
    cells.push_back({12, 6, -1, -1, -1, CMD_SPECIAL, 0x63});
    cells.push_back({16, 6, -1, -1, -1, CMD_SPECIAL, 0xB0});
    cells.push_back({19, 6, -1, -1, -1, CMD_SPECIAL, 0xB2});
    cells.push_back({24, 7, -1, -1, -1, CMD_TEMPO, 0x12});
    cells.push_back({24, 6, -1, -1, -1, CMD_SPECIAL, 0xE1});
    cells.push_back({28, 2, 60, 1, -1, CMD_SPECIAL, 0xD2});
    return song;
}

TEST_P(RenderRateTest, TrackerPlaybackKeepsTheLengthAndEverySeekExact) {
    const std::vector<uint8_t> bytes = BuildItFile(TrackerTimedSong());
    const uint64_t players = Open(bytes, false, 2, 0, Sound{}, GetParam()).renderer->Duration();
    EXPECT_GT(Open(bytes, false, 2, 0, Sound{}, GetParam(), Playback::Tracker).renderer->Duration(), players)
        << "the rows the row commands add";
    ExpectExactTime(bytes, false, Sound{}, GetParam(), Playback::Tracker);
    ExpectExactTime(bytes, false, Sound::Best(), GetParam(), Playback::Tracker);
}

INSTANTIATE_TEST_SUITE_P(Rates, RenderRateTest, testing::Values(8000, 11025, 22050, 44100, 48000, 65535),
                         [](const testing::TestParamInfo<int32_t>& rate) { return std::to_string(rate.param) + "Hz"; });

// The loop is a stretch that repeats exactly: the first pass whose course the next one repeats. Songs of
// two patterns (three with an intro) whose last row jumps back, with short notes on every fourth row, so
// that the frames themselves repeat wherever the course does.
struct LoopCase {
    const char* name;
    std::vector<ItCell> commands;  // in pattern 0, besides the notes and the jump
    std::vector<uint8_t> orders;
    int jumpTo;
    int64_t loopPass;  // the pass that is the loop
    Playback playback = Playback::Player;
};

void PrintTo(const LoopCase& row, std::ostream* out) { *out << row.name; }

ItSong LoopSong(const LoopCase& row) {
    ItSong song;
    ItSample blip;
    blip.flags = SAMPLE_HEADER_HAS_DATA;
    for (int f = 0; f < 400; ++f) blip.data.push_back(uint8_t(f % 40 < 20 ? 90 : -90));
    song.samples = {blip};
    song.orders = row.orders;
    song.orders.push_back(255);
    song.patterns.resize(row.orders.size());
    for (size_t p = 0; p < song.patterns.size(); ++p)
        for (int r = 0; r < 64; r += 4)
            song.patterns[p].cells.push_back({r, int(p % 2), 60 + r / 4 - int(p), 1, 64, -1, -1});
    for (const ItCell& cell : row.commands) song.patterns[0].cells.push_back(cell);
    song.patterns.back().cells.push_back({63, 7, -1, -1, -1, CMD_POSITION_JUMP, row.jumpTo});
    return song;
}

class RenderLoopTest : public testing::TestWithParam<LoopCase> {};

TEST_P(RenderLoopTest, TheLoopIsTheFirstPassThatRepeatsAndPlaysOnAsTheSongDoes) {
    const std::vector<uint8_t> bytes = BuildItFile(LoopSong(GetParam()));
    const int64_t k = GetParam().loopPass;
    const auto open = [&](int64_t passes) { return Open(bytes, false, passes, 0, Sound{}, kOutputMixRate, GetParam().playback); };
    Opened opened = open(k + 3);
    ASSERT_TRUE(opened.renderer) << opened.failure;
    const std::optional<SongLoop> loop = opened.renderer->Loop();
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->pass, k);
    EXPECT_EQ(loop->loopStart, k == 0 ? 0 : open(k).renderer->Duration()) << "the intro's passes";
    EXPECT_EQ(loop->loopEnd, open(k + 1).renderer->Duration()) << "one pass";
    // The loop played twice is what the song plays over the two passes from there.
    const std::vector<int16_t> frames = RenderToTheEnd(*opened.renderer);
    const size_t start = size_t(loop->loopStart) * 2, end = size_t(loop->loopEnd) * 2, length = end - start;
    ASSERT_GE(frames.size(), end + length);
    const std::vector<int16_t> once(frames.begin() + ptrdiff_t(start), frames.begin() + ptrdiff_t(end));
    const std::vector<int16_t> again(frames.begin() + ptrdiff_t(end), frames.begin() + ptrdiff_t(end + length));
    EXPECT_EQ(once, again);
    EXPECT_GT(*std::max_element(once.begin(), once.end()), 1000) << "the loop sounds";
}

INSTANTIATE_TEST_SUITE_P(
    Songs, RenderLoopTest,
    testing::Values(
        LoopCase{"BackToTheStartAsItBegan", {}, {0, 1}, 0, 0},
        LoopCase{"AnIntroBeforeTheJumpTarget", {}, {0, 1, 2}, 1, 1},
        // The first pass ends at speed 3 and tempo 96, having begun at 6 and 125: the second is the loop.
        LoopCase{"SpeedAndTempoCarriedIntoTheSecondPass",
                 {{32, 5, -1, -1, -1, CMD_SET_SPEED, 3}, {32, 6, -1, -1, -1, CMD_TEMPO, 96}}, {0, 1}, 0, 1},
        LoopCase{"GlobalVolumeCarriedIntoTheSecondPass", {{32, 5, -1, -1, -1, CMD_SET_GLOBAL_VOLUME, 40}}, {0, 1}, 0, 1},
        // T1F on row 40 at speed 3 slides the tempo up 15 on each of the row's two later ticks: 30 a pass
        // from 125, so that it stands at 255 from the sixth pass on.
        LoopCase{"ATempoSlideThatSettlesAfterPasses",
                 {{40, 5, -1, -1, -1, CMD_TEMPO, 0x1F}, {0, 6, -1, -1, -1, CMD_SET_SPEED, 3}}, {0, 1}, 0, 5},
        // By the tracker's rules: rows 0..8 loop three times; the loop that row 63 begins is left counting by
        // the jump back, so that from the second pass on they loop twice.
        LoopCase{"APatternLoopLeftCountingByTheJumpBack",
                 {{0, 5, -1, -1, -1, CMD_SPECIAL, 0xB0}, {8, 5, -1, -1, -1, CMD_SPECIAL, 0xB2},
                  {63, 5, -1, -1, -1, CMD_SPECIAL, 0xB2}},
                 {0}, 0, 1, Playback::Tracker}),
    CaseName());

// goin_march.it ends its first pass at speed 3 and tempo 96, having begun at 6 and 125: its loop is the
// second pass, of 6,392,064 frames, which the third plays again.
TEST(RenderSeekTest, ARealSongThatEndsItsFirstPassInAnotherTempoLoopsOverItsSecondPass) {
    SKIP_WITHOUT_REAL_MODULES();
    const std::string path = RealModulesDir() + "/goin_march.it";
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    if (bytes.empty()) GTEST_SKIP() << path << " not found; skipped";
    const std::optional<SongLoop> loop = Open(bytes, false, 1).renderer->Loop();
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->pass, 1);
    EXPECT_EQ(loop->loopStart, Open(bytes, false, 1).renderer->Duration());
    EXPECT_EQ(loop->loopEnd - loop->loopStart, 6392064u);
    EXPECT_EQ(Open(bytes, false, 3).renderer->Duration() - loop->loopEnd, 6392064u);
}

// A seek moves on through at most a day of frames. Farther, a song that goes on is reached through its
// loop when the whole state at the loop's start comes again at its end; otherwise the seek is refused and
// nothing moves.
TEST(RenderSeekTest, AFarSeekIntoARepeatingLoopLandsInTheLoop) {
    const LoopCase intro{"", {{32, 5, -1, -1, -1, CMD_SET_SPEED, 3}, {32, 6, -1, -1, -1, CMD_TEMPO, 96}}, {0, 1, 2}, 1, 1};
    const std::vector<uint8_t> bytes = BuildItFile(LoopSong(intro));
    const uint64_t day = SongRenderer::kSeekReachSeconds * kOutputMixRate;
    for (int64_t passes : {int64_t(0), int64_t(INT32_MAX) + 1}) {
        SCOPED_TRACE(passes == 0 ? "for ever" : "2^31 passes");
        Opened far = Open(bytes, false, passes);
        const std::optional<SongLoop> loop = far.renderer->Loop();
        ASSERT_TRUE(loop);
        const uint64_t period = loop->loopEnd - loop->loopStart;
        const uint64_t length = far.renderer->Duration();
        for (uint64_t target : {uint64_t(1) << 40, 3 * day + 12345, length - 1000}) {
            if (target >= length) continue;
            SCOPED_TRACE("seek to " + std::to_string(target));
            // The same frame of the loop in its second pass, within a day of the start.
            const uint64_t near = loop->loopEnd + (target - loop->loopEnd) % period;
            ASSERT_TRUE(far.renderer->SeekTo(target));
            EXPECT_EQ(far.renderer->Now().frame, target);
            Opened close = Open(bytes, false, passes);
            ASSERT_TRUE(close.renderer->SeekTo(near));
            EXPECT_EQ(far.renderer->Now().pass, close.renderer->Now().pass + int64_t((target - near) / period));
            const std::vector<int16_t> window = Render(*far.renderer, kWindowFrames);
            EXPECT_EQ(window, Render(*close.renderer, window.size() / 2));
            if (passes != 0 && target == length - 1000) {
                EXPECT_EQ(window.size(), 2000u) << "the song's last frames";
            }
        }
    }
}

// A looped sample started once, in the intro, and never again: where it stands differs from one pass to
// the next.
ItSong WithADrone(ItSong song) {
    ItSample drone;
    drone.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP;
    for (int f = 0; f < 977; ++f) drone.data.push_back(uint8_t(f % 50 - 25));
    drone.loopEnd = 977;
    song.samples.push_back(drone);
    song.patterns[0].cells.push_back({0, 9, 61, 2, 32, -1, -1});
    return song;
}

// A vibrato of the random waveform (S33) on the loop's every note: each pass draws other values.
ItSong WithARandomVibrato(ItSong song) {
    for (ItPattern& pattern : song.patterns) {
        pattern.cells.push_back({0, 8, -1, -1, -1, CMD_SPECIAL, 0x33});
        for (int row = 0; row < 64; row += 4) pattern.cells.push_back({row, 10, 50, 1, 64, CMD_VIBRATO, 0x88});
    }
    return song;
}

TEST(RenderSeekTest, AFarSeekIsRefusedWhereTheStateDoesNotRepeat) {
    const ItSong loop = LoopSong(LoopCase{"", {}, {0, 1, 2}, 1, 1});
    for (const ItSong& song : {WithADrone(loop), WithARandomVibrato(loop)}) {
        SCOPED_TRACE(song.samples.size() == 2 ? "a drone" : "a random vibrato");
        const std::vector<uint8_t> bytes = BuildItFile(song);
        Opened opened = Open(bytes, false, 0);
        ASSERT_TRUE(opened.renderer->Loop());
        const uint64_t day = SongRenderer::kSeekReachSeconds * kOutputMixRate;
        ASSERT_TRUE(opened.renderer->SeekTo(1000));
        for (uint64_t target : {1000 + day + 1, uint64_t(1) << 40}) {
            EXPECT_FALSE(opened.renderer->SeekTo(target)) << target << ": more than a day from where the song stands";
            EXPECT_EQ(opened.renderer->Now().frame, 1000u) << "nothing moved";
        }
        const std::vector<int16_t> straight = Render(*Open(bytes, false, 0).renderer, 1000 + kWindowFrames);
        EXPECT_EQ(Render(*opened.renderer, kWindowFrames), Tail(straight, 1000)) << "the frames from where it stood";
    }
    // The same vibrato with the sine: the loop's state repeats, and the far seek lands.
    ItSong sine = WithARandomVibrato(loop);
    for (ItPattern& pattern : sine.patterns)
        for (ItCell& cell : pattern.cells)
            if (cell.command == CMD_SPECIAL) cell.parameter = 0x30;
    EXPECT_TRUE(Open(BuildItFile(sine), false, 0).renderer->SeekTo(uint64_t(1) << 40));
}

TEST(RenderSeekTest, ASeekToARowLandsWhereTheRowFirstPlays) {
    ItSong song = TimedSong();
    song.patterns[1].cells.pop_back();  // no break: every row of pattern 1 plays
    ExpectRowSeeks(BuildItFile(song));
}

// A song that never comes back to a row it played before its end: it has no end, nor a length.
TEST(RenderSeekTest, ASongAtSpeedZeroHasNoEnd) {
    ItSong song = TimedSong();
    song.speed = 0;
    Opened opened = Open(BuildItFile(song), false, 1);
    ASSERT_TRUE(opened.renderer);
    EXPECT_EQ(opened.renderer->Duration(), UINT64_MAX);
    EXPECT_FALSE(opened.renderer->Loop());
}

// Many passes whose timing settles are counted without being followed: a slide of the tempo up by 1 on
// every tick of one row reaches 255 after a few passes, and each pass after that lasts as long.
TEST(RenderSeekTest, ManyPassesAreCountedFromTheirRepeatingTiming) {
    ItSong song = TimedSong();
    song.patterns[1].cells.push_back({12, 6, -1, -1, -1, CMD_TEMPO, 0x11});
    const std::vector<uint8_t> bytes = BuildItFile(song);
    std::vector<uint64_t> lengths;
    for (int64_t passes : {8, 9, 10}) {
        Opened opened = Open(bytes, false, passes);
        lengths.push_back(opened.renderer->Duration());
        EXPECT_EQ(lengths.back(), RenderToTheEnd(*opened.renderer).size() / 2) << passes << " passes";
    }
    const uint64_t pass = lengths[2] - lengths[1];
    EXPECT_EQ(lengths[1] - lengths[0], pass);
    Opened many = Open(bytes, false, int64_t(1) << 40);
    EXPECT_EQ(many.renderer->Duration(), lengths[2] + ((uint64_t(1) << 40) - 10) * pass);
}

TEST(RenderSeekTest, EveryRealModuleHasAnExactLengthAndExactSeeks) {
    SKIP_WITHOUT_REAL_MODULES();
    for (const std::string& path : RealModulePaths()) {
        for (bool fullFormat : {false, true}) {
            SCOPED_TRACE(path + (fullFormat ? " with the full format" : ""));
            ExpectExactTime(ReadFileBytes(path), fullFormat);
        }
    }
}

TEST(RenderSeekTest, EveryRealModuleHasAnExactLengthAndExactSeeksByTheTrackersRules) {
    SKIP_WITHOUT_REAL_MODULES();
    for (const std::string& path : RealModulePaths()) {
        SCOPED_TRACE(path);
        ExpectExactTime(ReadFileBytes(path), true, Sound{}, kOutputMixRate, Playback::Tracker);
    }
}

// Pattern loops of 32 channels nested in each other, channel k's over rows 0..k + 1, each of 16 times: a
// pass that as good as never ends is a song without end, found so in a bounded time.
TEST(RenderSeekTest, PatternLoopsNestedPastAnyEndMakeASongWithoutEnd) {
    ItSong song = TimedSong();
    song.patterns[0].cells.clear();
    for (int ch = 0; ch < 32; ++ch) {
        song.patterns[0].cells.push_back({0, ch, -1, -1, -1, CMD_SPECIAL, 0xB0});
        song.patterns[0].cells.push_back({ch + 1, ch, -1, -1, -1, CMD_SPECIAL, 0xBF});
    }
    Opened opened = Open(BuildItFile(song), false, 1, 0, Sound{}, kOutputMixRate, Playback::Tracker);
    ASSERT_TRUE(opened.renderer);
    EXPECT_EQ(opened.renderer->Duration(), UINT64_MAX);
    EXPECT_FALSE(opened.renderer->Loop());
    EXPECT_TRUE(opened.renderer->FirstFrameOf({0, 2}));
    EXPECT_EQ(Render(*opened.renderer, kWindowFrames).size(), 2u * kWindowFrames);
    EXPECT_FALSE(opened.renderer->Ended());
}

TEST(RenderSeekTest, EveryRealModuleHasExactSeeksInTheBestSound) {
    SKIP_WITHOUT_REAL_MODULES();
    for (const std::string& path : RealModulePaths()) {
        SCOPED_TRACE(path);
        ExpectExactTime(ReadFileBytes(path), true, Sound::Best());
    }
}

}  // namespace

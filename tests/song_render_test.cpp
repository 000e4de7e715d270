// A small song rendered through the offline mixer: the frames show when a note starts, that its pitch
// became the mixer's step, and that its volume and pan reached the output.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "player/song_renderer.h"
#include "drivers/mixer_view.h"
#include "support/engine_song.h"

namespace {

constexpr int32_t kTickFrames = 882;  // 44100 * 125 / (125 * 50): tempo 125
constexpr uint32_t kC5Rate = 11025;   // a quarter of the output rate: a step of 512 (1/4 frame)
constexpr int kHalfWave = 32;         // the sample: 32 frames up, 32 frames down, looped

struct Frame {
    int16_t left;
    int16_t right;
};

// Speed 1, so row n is tick n: channel 0 plays C-5 on row 1 and C-6 on row 3.
ItSong SquareWaveSong() {
    ItSong song = EngineSong();
    ItSample& sample = song.samples[0];
    sample.c5Speed = kC5Rate;
    sample.flags |= SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP;
    sample.loopBegin = 0;
    sample.loopEnd = 2 * kHalfWave;
    sample.data.assign(kHalfWave, 100);
    sample.data.insert(sample.data.end(), kHalfWave, static_cast<uint8_t>(-100));
    song.patterns[0].cells = {NoteCell(1, 0, 60), NoteCell(3, 0, 72)};
    return song;
}

class SongRenderTest : public ::testing::Test {
protected:
    void Play(const ItSong& song) {
        MemoryStream file(BuildItFile(song));
        renderer = std::make_unique<SongRenderer>(file.Stream(), LoadOptions{nullptr}, 0);
    }

    std::vector<Frame> Render(int32_t frames) {
        std::vector<Frame> out(static_cast<size_t>(frames));
        EXPECT_EQ(renderer->Render(out.data(), uint32_t(frames)), uint32_t(frames));
        return out;
    }

    std::unique_ptr<SongRenderer> renderer;
};

int PeakLevel(const std::vector<Frame>& frames, size_t from, size_t to, bool left) {
    int peak = 0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(left ? frames[i].left : frames[i].right));
    return peak;
}

TEST_F(SongRenderTest, NoteStartsOnTheTickOfItsRow) {
    Play(SquareWaveSong());
    const std::vector<Frame> frames = Render(2 * kTickFrames);
    EXPECT_EQ(PeakLevel(frames, 0, kTickFrames, true), 0) << "row 0 is empty";
    EXPECT_EQ(PeakLevel(frames, 0, kTickFrames, false), 0);
    EXPECT_GT(frames[kTickFrames].left, 0) << "the note sounds from the first frame of row 1";
    EXPECT_GT(PeakLevel(frames, kTickFrames, 2 * kTickFrames, true), 1000);
}

TEST_F(SongRenderTest, PitchBecomesTheMixerStep) {
    Play(SquareWaveSong());
    const std::vector<Frame> c5 = Render(2 * kTickFrames);
    EXPECT_EQ(MixerView(renderer->Driver()).Voice(0).frequency, kC5Rate);
    EXPECT_EQ(MixerView(renderer->Driver()).Voice(0).increment, 512);
    // A step of a quarter frame: each half of the wave lasts 4 * 32 output frames.
    const size_t start = kTickFrames;
    EXPECT_GT(c5[start + 2 * kHalfWave].left, 0);
    EXPECT_LT(c5[start + 4 * kHalfWave + 2 * kHalfWave].left, 0);
    EXPECT_GT(c5[start + 8 * kHalfWave + 2 * kHalfWave].left, 0);

    const std::vector<Frame> c6 = Render(2 * kTickFrames);  // rows 2 and 3: C-6 from row 3
    EXPECT_EQ(MixerView(renderer->Driver()).Voice(0).frequency, 2 * kC5Rate);
    EXPECT_EQ(MixerView(renderer->Driver()).Voice(0).increment, 1024);
    const size_t c6Start = kTickFrames;
    EXPECT_GT(c6[c6Start + kHalfWave].left, 0);
    EXPECT_LT(c6[c6Start + 2 * kHalfWave + kHalfWave].left, 0);
}

TEST_F(SongRenderTest, VolumeAndPanReachTheOutput) {
    ItSong song = SquareWaveSong();
    // Row 1: channel 0 at full volume in the centre, channel 1 at half volume on the left.
    song.patterns[0].cells = {NoteCell(1, 0, 60), {5, 0, 254, -1, -1, -1, -1}, {5, 1, 60, 1, VC_PAN_FIRST, -1, -1}};
    song.patterns[0].cells.push_back({6, 1, -1, -1, 32, -1, -1});
    Play(song);
    const std::vector<Frame> frames = Render(7 * kTickFrames);
    EXPECT_EQ(MixerView(renderer->Driver()).Voice(0).active, 0) << "the note cut on row 5";
    const PlaybackState& state = renderer->Module().State();
    ASSERT_EQ(ForegroundVoice(state.channels[1], 1, state.voices), &state.voices[1]);
    EXPECT_EQ(MixerView(renderer->Driver()).Voice(1).volume, 127);
    EXPECT_EQ(MixerView(renderer->Driver()).Voice(1).panning, 0);

    const int centreLeft = PeakLevel(frames, 2 * kTickFrames, 5 * kTickFrames, true);
    const int centreRight = PeakLevel(frames, 2 * kTickFrames, 5 * kTickFrames, false);
    EXPECT_GT(centreLeft, 1000);
    EXPECT_NEAR(centreLeft, centreRight, centreLeft / 50) << "pan 32 plays both sides alike";

    const int fullLeft = PeakLevel(frames, 5 * kTickFrames + 16, 6 * kTickFrames, true);
    EXPECT_GT(fullLeft, centreLeft) << "pan 0 puts everything on the left";
    EXPECT_EQ(PeakLevel(frames, 5 * kTickFrames + 16, 6 * kTickFrames, false), 0);
    const int halfLeft = PeakLevel(frames, 6 * kTickFrames + 16, 7 * kTickFrames, true);
    EXPECT_NEAR(halfLeft * 2, fullLeft, fullLeft / 25) << "volume 32 halves the level";
}

}  // namespace

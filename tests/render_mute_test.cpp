// Mutes through the C API: a muted channel's cells act as before, so the song's course never changes,
// and every voice its notes started, those its new-note actions left included, is mixed at zero. From
// a seek on, the frames are those of a render from the start with the mutes of now, in every sound.

#include <gtest/gtest.h>

#include <tarnel/tarnel.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "drivers/sound.h"
#include "support/case_name.h"
#include "support/it_writer.h"

namespace {

// The channels with notes; channel 0 also carries the song's commands.
constexpr int kSoundingChannels = 3;

// A song whose course lies in the cells of channel 0, beside its notes: a tempo, a speed and a global
// volume, a break that skips rows and a jump back that makes the loop. Its instrument keeps a note
// sounding in the background when the next comes, fading out (new-note action: note fade), so that
// every channel leaves voices behind, and they end before the voices run out.
ItSong CourseSong() {
    ItSong song;
    song.useInstruments = true;
    song.speed = 3;
    ItInstrument keeps;
    keeps.newNoteAction = 3;  // note fade
    keeps.fadeOut = 64;
    song.instruments = {keeps};
    ItSample square;
    square.flags |= SAMPLE_HEADER_LOOP;
    for (int i = 0; i < 40; ++i) square.data.push_back(uint8_t(i < 20 ? 0x40 : 0xC0));
    square.loopEnd = 40;
    song.samples = {square};
    for (int p = 0; p < 3; ++p) {
        ItPattern pattern;
        pattern.rowCount = 32;
        for (int row = 0; row < 32; row += 4)
            for (int ch = 0; ch < kSoundingChannels; ++ch)
                if ((row / 4 + ch) % 3 != 2) pattern.cells.push_back({row, ch, kNoteC5 - 12 + 5 * ch + row / 2, 1, 32 + row});
        song.patterns.push_back(pattern);
    }
    std::vector<ItCell>& first = song.patterns[0].cells;
    first.push_back({1, 0, -1, -1, -1, CMD_TEMPO, 150});
    first.push_back({9, 0, -1, -1, -1, CMD_SET_SPEED, 2});
    first.push_back({17, 0, -1, -1, -1, CMD_SET_GLOBAL_VOLUME, 80});
    song.patterns[1].cells.push_back({21, 0, -1, -1, -1, CMD_PATTERN_BREAK, 6});
    song.patterns[2].cells.push_back({27, 0, -1, -1, -1, CMD_POSITION_JUMP, 1});
    for (ItPattern& pattern : song.patterns)
        std::sort(pattern.cells.begin(), pattern.cells.end(),
                  [](const ItCell& a, const ItCell& b) { return a.row != b.row ? a.row < b.row : a.channel < b.channel; });
    song.orders = {0, 1, 2, 255};
    return song;
}

std::vector<uint8_t> CourseSongBytes() { return BuildItFile(CourseSong()); }

std::vector<uint8_t> CourseSongWithoutNotesOf(uint64_t mask) {
    ItSong song = CourseSong();
    TakeOutNotes(song, mask);
    return BuildItFile(song);
}

tarnel_settings Settings(bool best) {
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    settings.repeats = 1;
    if (best) tarnel_settings_sound(&settings, TARNEL_SOUND_BEST);
    return settings;
}

// An open song that closes itself.
class Song {
public:
    Song(const std::vector<uint8_t>& bytes, const tarnel_settings& settings, uint64_t mask = 0) {
        EXPECT_EQ(tarnel_open_memory(bytes.data(), bytes.size(), &settings, &song), TARNEL_OK);
        for (int ch = 0; ch < 64; ++ch)
            if ((mask >> ch) & 1) Mute(ch, true);
    }
    ~Song() { tarnel_close(song); }
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;

    void Mute(int channel, bool muted) { ASSERT_EQ(tarnel_mute_channel(song, channel, muted ? 1 : 0), TARNEL_OK); }
    void Seek(uint64_t frame) { ASSERT_EQ(tarnel_seek_frame(song, frame), TARNEL_OK); }
    std::vector<int16_t> Render(size_t frames) {
        std::vector<int16_t> out(2 * frames);
        out.resize(2 * tarnel_render(song, out.data(), frames));
        return out;
    }
    std::vector<float> RenderFloats(size_t frames) {
        std::vector<float> out(2 * frames);
        out.resize(2 * tarnel_render_float(song, out.data(), frames));
        return out;
    }
    uint64_t Length() const { return tarnel_duration_frames(song); }
    tarnel_position Position() const {
        tarnel_position position{};
        position.struct_size = sizeof position;
        EXPECT_EQ(tarnel_get_position(song, &position), TARNEL_OK);
        return position;
    }
    std::string Loop() const {
        uint64_t start = 0, end = 0;
        const tarnel_status status = tarnel_loop_frames(song, &start, &end);
        return std::to_string(status) + ":" + std::to_string(start) + ".." + std::to_string(end);
    }

private:
    tarnel_song* song = nullptr;
};

std::string Describe(const tarnel_position& p) {
    return std::to_string(p.frame) + " pass " + std::to_string(p.pass) + " order " + std::to_string(p.order) +
           " row " + std::to_string(p.row) + " tick " + std::to_string(p.tick) + " speed " +
           std::to_string(p.speed) + " tempo " + std::to_string(p.tempo) + " volume " +
           std::to_string(p.global_volume) + " voices " + std::to_string(p.voices);
}

struct CourseCase {
    const char* name;
    uint64_t mask;  // channels muted from the start
    int mutedOnTheWay;  // a channel muted after the first frames, or -1
};

void PrintTo(const CourseCase& row, std::ostream* out) { *out << row.name; }

class MuteCourseTest : public testing::TestWithParam<CourseCase> {};

// The length, the loop and the position at every step (rows, ticks, speed, tempo, global volume and the
// voices sounding) are those of the song with no mute.
TEST_P(MuteCourseTest, LeavesTheSongsCourseAsItIs) {
    const CourseCase& c = GetParam();
    const std::vector<uint8_t> bytes = CourseSongBytes();
    Song plain(bytes, Settings(false));
    Song muted(bytes, Settings(false), c.mask);
    ASSERT_EQ(muted.Length(), plain.Length());
    EXPECT_EQ(muted.Loop(), plain.Loop());
    size_t frames = 0;
    for (int step = 0;; ++step) {
        if (step == 3 && c.mutedOnTheWay >= 0) muted.Mute(c.mutedOnTheWay, true);
        ASSERT_EQ(Describe(muted.Position()), Describe(plain.Position())) << "step " << step;
        const size_t got = muted.Render(3001).size() / 2;
        ASSERT_EQ(got, plain.Render(3001).size() / 2);
        frames += got;
        if (got == 0) break;
    }
    EXPECT_EQ(frames, plain.Length()) << "the frames rendered are the length";
    EXPECT_EQ(muted.Length(), plain.Length()) << "a mute on the way changes no length";
}

INSTANTIATE_TEST_SUITE_P(Mutes, MuteCourseTest,
                         testing::Values(CourseCase{"none", 0, -1}, CourseCase{"theChannelOfTheCommands", 1, -1},
                                         CourseCase{"aChannelOfNotesOnly", 2, -1},
                                         CourseCase{"theCommandsAndTheNotes", 3, -1},
                                         CourseCase{"everyChannel", 7, -1},
                                         CourseCase{"theCommandsOnTheWay", 0, 0},
                                         CourseCase{"onTheWayBesideOneFromTheStart", 4, 0}),
                         CaseName());

// A channel muted from the start renders as the song without that channel's notes: in the default
// sound sample for sample; in the best sound's floats, whose sums run in another order when other
// voices are taken, within a millionth of full scale. The notes' own sound is there to leave out: each
// mute takes something away.
TEST(MuteSoundTest, AChannelMutedFromTheStartIsTheSongWithoutItsNotes) {
    const std::vector<uint8_t> bytes = CourseSongBytes();
    for (const uint64_t mask : {1u, 2u, 6u}) {
        SCOPED_TRACE("mask " + std::to_string(mask));
        const std::vector<uint8_t> without = CourseSongWithoutNotesOf(mask);
        Song muted(bytes, Settings(false), mask), reference(without, Settings(false)), whole(bytes, Settings(false));
        const std::vector<int16_t> mutedFrames = muted.Render(1u << 22);
        EXPECT_EQ(mutedFrames, reference.Render(1u << 22));
        EXPECT_NE(mutedFrames, whole.Render(1u << 22));

        Song mutedBest(bytes, Settings(true), mask), referenceBest(without, Settings(true));
        const std::vector<float> best = mutedBest.RenderFloats(1u << 22);
        const std::vector<float> expected = referenceBest.RenderFloats(1u << 22);
        ASSERT_EQ(best.size(), expected.size());
        for (size_t i = 0; i < best.size(); ++i) ASSERT_NEAR(best[i], expected[i], 1e-6) << "sample " << i;
    }
}

// In floats of the best sound the channels heard alone add up to the whole mix.
TEST(MuteSoundTest, TheChannelsAloneAddUpToTheWholeMix) {
    const std::vector<uint8_t> bytes = CourseSongBytes();
    Song whole(bytes, Settings(true));
    const std::vector<float> mix = whole.RenderFloats(1u << 22);
    std::vector<double> sum(mix.size(), 0.0);
    for (int ch = 0; ch < kSoundingChannels; ++ch) {
        Song alone(bytes, Settings(true), ~(uint64_t(1) << ch));
        const std::vector<float> frames = alone.RenderFloats(1u << 22);
        ASSERT_EQ(frames.size(), mix.size()) << "channel " << ch;
        for (size_t i = 0; i < frames.size(); ++i) sum[i] += frames[i];
    }
    double loudest = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        ASSERT_NEAR(sum[i], mix[i], 1e-6) << "sample " << i;
        loudest = std::max(loudest, std::abs(double(mix[i])));
    }
    EXPECT_GT(loudest, 0.05) << "the mix is not silence";
}

// A song whose only notes, on channel 0, each leave the last one sounding in the background: muted, the
// voices they leave are silent too, and unmuted they sound on, none of them cut.
TEST(MuteSoundTest, SilencesTheVoicesThatNewNoteActionsLeft) {
    const std::vector<uint8_t> bytes = CourseSongWithoutNotesOf(~uint64_t(1));
    for (const bool best : {false, true}) {
        SCOPED_TRACE(best ? "best sound" : "default sound");
        Song plain(bytes, Settings(best)), muted(bytes, Settings(best), 1);
        plain.Render(20000);
        muted.Render(20000);
        ASSERT_GT(muted.Position().voices, 1) << "notes left in the background";
        ASSERT_EQ(muted.Position().voices, plain.Position().voices);
        EXPECT_EQ(muted.Render(20000), std::vector<int16_t>(40000, 0));
        plain.Render(20000);
        muted.Mute(0, false);
        muted.Render(kBestRampFrames);  // the fade back in
        plain.Render(kBestRampFrames);
        EXPECT_EQ(muted.Render(20000), plain.Render(20000)) << "unmuted, every voice sounds on";
    }
}

struct SequenceCase {
    const char* name;
    bool best;
    int32_t rampFrames;  // frames after a mute that fade to it
    uint32_t seed;
};

void PrintTo(const SequenceCase& row, std::ostream* out) { *out << row.name; }

class MuteSequenceTest : public testing::TestWithParam<SequenceCase> {};

// Random mutes and unmutes, seeks both ways and renders of random sizes: every frame after a seek is the
// frame of a render from the start with the mutes of now, and so is every frame once a mute's fade is
// over.
TEST_P(MuteSequenceTest, RendersAsFromTheStartWithTheMutesOfNow) {
    const SequenceCase& c = GetParam();
    const std::vector<uint8_t> bytes = CourseSongBytes();
    std::map<uint64_t, std::vector<int16_t>> straight;  // by the channels muted
    const auto reference = [&](uint64_t mask) -> const std::vector<int16_t>& {
        auto found = straight.find(mask);
        if (found == straight.end()) found = straight.emplace(mask, Song(bytes, Settings(c.best), mask).Render(1u << 22)).first;
        return found->second;
    };
    Song song(bytes, Settings(c.best));
    const uint64_t length = song.Length();
    ASSERT_EQ(reference(0).size(), 2 * length);
    std::mt19937 random(c.seed);
    uint64_t mask = 0, frame = 0, settled = 0;  // frames before `settled` may still fade
    for (int step = 0; step < 60; ++step) {
        const uint32_t kind = random() % 4;
        if (kind <= 1) {
            const int ch = int(random() % kSoundingChannels);
            mask ^= uint64_t(1) << ch;
            song.Mute(ch, ((mask >> ch) & 1) != 0);
            settled = frame + uint64_t(c.rampFrames);
        }
        if (kind == 1 || kind == 2) {
            // After a mute, now and then a seek to the frame where the song stands.
            if (kind == 2) frame = random() % length;
            song.Seek(frame);
            settled = 0;
        } else if (kind == 3) {
            const std::vector<int16_t> got = song.Render(1 + random() % 6000);
            const std::vector<int16_t>& expected = reference(mask);
            for (size_t i = 0; i < got.size(); ++i) {
                if (frame + i / 2 < settled) continue;
                ASSERT_EQ(got[i], expected[2 * frame + i])
                    << "frame " << frame + i / 2 << " of step " << step << ", channels muted " << mask;
            }
            frame += got.size() / 2;
        }
        ASSERT_EQ(song.Position().frame, frame);
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, MuteSequenceTest,
                         testing::Values(SequenceCase{"defaultSound1", false, 0, 1},
                                         SequenceCase{"defaultSound2", false, 0, 2},
                                         SequenceCase{"defaultSound3", false, 0, 3},
                                         SequenceCase{"bestSound1", true, kBestRampFrames, 1},
                                         SequenceCase{"bestSound2", true, kBestRampFrames, 2},
                                         SequenceCase{"bestSound3", true, kBestRampFrames, 3}),
                         CaseName());

}  // namespace

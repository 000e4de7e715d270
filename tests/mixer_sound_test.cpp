// The floating-point mixer's sounds on small samples: each interpolation across a step and across the
// points of loops, a sample played above the output rate, the ramps' first and last frames and the
// voices that fade out, the stereo separation, 16-bit samples and stereo ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "drivers/mixer_view.h"
#include "drivers/offline_driver.h"
#include "drivers/output_format.h"
#include "io/memory_input.h"
#include "support/case_name.h"
#include "support/mixer_fixture.h"
#include "support/sound_probe.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kRate = 44100;
constexpr uint32_t kUnitStep = 44100;  // the frequency of one stored frame an output frame

std::vector<double> operator*(std::vector<double> values, double factor) {
    for (double& v : values) v *= factor;
    return values;
}

// A mixer of one sound with its voice 0, rendering floats in the units of the 16-bit output.
class SoundMixer {
public:
    explicit SoundMixer(const Sound& sound, uint16_t format = OUTPUT_16BIT | OUTPUT_STEREO) : mixer(kRate, format) {
        mixer.SetSound(sound);
        mixer.Init();
    }

    // 16-bit values; `right` makes a stereo sample.
    int32_t Load(const std::vector<int16_t>& left, uint32_t loopBegin = 0, uint32_t loopEnd = 0, uint16_t format = 0,
                 const std::vector<int16_t>& right = {}) {
        std::vector<int16_t> values = left;
        values.insert(values.end(), right.begin(), right.end());
        QINPUT_MEM stream(values.data(), uint32_t(values.size() * 2));
        stream.littleEndian = 1;
        if (!right.empty()) format |= SAMPLE_STEREO;
        return mixer.SampleLoad(stream, uint32_t(left.size()), loopBegin, loopEnd,
                                format | SAMPLE_16BIT | SAMPLE_SIGNED);
    }

    // Starts voice 0 on the sample, played whole with the sample's loop.
    void Play(int32_t sample, uint32_t length, uint32_t frequency, uint16_t loop = 0, uint32_t loopBegin = 0,
              uint32_t loopEnd = 0, int32_t volume = 255, int32_t panning = 0) {
        if (!started) {
            mixer.PlayStart();
            mixer.SetBpm(125);
            voice = mixer.VoiceAlloc();
            started = true;
        }
        mixer.VoiceSetVolume(voice, volume);
        mixer.VoiceSetPanning(voice, panning);
        mixer.VoiceSetFrequency(voice, frequency);
        mixer.VoicePlay(voice, sample, 0, length, loopBegin, loopEnd, 0, 0, loop);
    }

    // frames frames, interleaved for stereo output, times 32768.
    std::vector<double> Render(int32_t frames) {
        const int32_t channels = (mixer.outputFormat & OUTPUT_STEREO) ? 2 : 1;
        std::vector<float> out(size_t(frames * channels));
        mixer.MixFloats(out.data(), frames);
        return std::vector<double>(out.begin(), out.end()) * 32768.0;
    }

    // One channel of interleaved stereo frames.
    static std::vector<double> Side(const std::vector<double>& frames, int side) {
        std::vector<double> values;
        for (size_t i = size_t(side); i < frames.size(); i += 2) values.push_back(frames[i]);
        return values;
    }

    // What a stored value of 1 (in 8-bit units) at volume 255 gives on a side panned full to it.
    double Unit() const { return MixerView(mixer).FullGain(); }

    OfflineDriver mixer;
    int32_t voice = -1;

private:
    bool started = false;
};

Sound SoundOf(Interpolation interpolation, int32_t rampFrames = 0) {
    Sound sound;
    sound.interpolation = interpolation;
    sound.sixteenBitSamples = true;
    sound.rampFrames = rampFrames;
    return sound;
}

struct InterpolationCase {
    const char* name;
    Interpolation interpolation;
    double overshootAtLeast;  // of the step's height, beyond either level
    double overshootAtMost;
};

void PrintTo(const InterpolationCase& c, std::ostream* out) { *out << c.name; }

class StepTest : public testing::TestWithParam<InterpolationCase> {};

// A step from 0 to 100 between frames 31 and 32, played at half a frame a step: halfway between them
// every interpolation reads the middle; the nearest and the line never pass the levels, the cubic and
// the sinc ring a little, and far from the step each level is read exactly.
TEST_P(StepTest, ReadsTheMiddleBetweenTheFramesAndRingsAsItsKernelDoes) {
    SoundMixer m(SoundOf(GetParam().interpolation));
    std::vector<int16_t> step(64, 0);
    std::fill(step.begin() + 32, step.end(), int16_t(100 * 256));
    m.Play(m.Load(step), 64, kUnitStep / 2);
    const std::vector<double> left = SoundMixer::Side(m.Render(120), 0);
    const double high = 100 * m.Unit();
    EXPECT_NEAR(left[20], 0, 1e-9) << "far before the step";
    EXPECT_NEAR(left[90], high, 1e-3 * high) << "far after it";
    const double middle = GetParam().interpolation == Interpolation::Nearest ? 0 : high / 2;
    EXPECT_NEAR(left[63], middle, 1e-3 * high) << "frame 63 reads position 31.5";
    const auto [lowest, highest] = std::minmax_element(left.begin(), left.end());
    const double overshoot = std::max(-*lowest, *highest - high) / high;
    EXPECT_GE(overshoot, GetParam().overshootAtLeast);
    EXPECT_LE(overshoot, GetParam().overshootAtMost);
}

INSTANTIATE_TEST_SUITE_P(Interpolations, StepTest,
                         testing::Values(InterpolationCase{"Nearest", Interpolation::Nearest, 0, 0},
                                         InterpolationCase{"Linear", Interpolation::Linear, 0, 0},
                                         InterpolationCase{"Cubic", Interpolation::Cubic, 0.02, 0.1},
                                         InterpolationCase{"Sinc", Interpolation::Sinc, 0.02, 0.12}),
                         CaseName());

struct LoopCase {
    const char* name;
    Interpolation interpolation;
    uint32_t loopFrames;  // a short loop is read through a window, a long one maps its taps
    bool pingPong;
    double mostError;  // of the sine's amplitude, anywhere
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class LoopPointTest : public testing::TestWithParam<LoopCase> {};

// A constant reads as itself everywhere, the frames next to the loop's points included, whatever the
// loop and the interpolation: the taps past a point read the loop's own frames.
TEST_P(LoopPointTest, AConstantReadsAsItselfAcrossTheLoopsPoints) {
    const LoopCase& c = GetParam();
    SoundMixer m(SoundOf(c.interpolation));
    const uint32_t length = c.loopFrames + 40;
    std::vector<int16_t> constant(length, int16_t(50 * 256));
    const uint16_t loop = SAMPLE_LOOP | (c.pingPong ? SAMPLE_PINGPONG : 0);
    m.Play(m.Load(constant, 40, length, loop), length, kUnitStep * 7 / 10, loop, 40, length);
    const std::vector<double> left = SoundMixer::Side(m.Render(4000), 0);
    for (size_t i = 20; i < left.size(); ++i) ASSERT_NEAR(left[i], 50 * m.Unit(), 1e-3 * m.Unit()) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopPointTest,
                         testing::Values(LoopCase{"SincShort", Interpolation::Sinc, 64, false, 0},
                                         LoopCase{"SincLong", Interpolation::Sinc, 512, false, 0},
                                         LoopCase{"CubicShort", Interpolation::Cubic, 64, false, 0},
                                         LoopCase{"SincPingPongShort", Interpolation::Sinc, 64, true, 0},
                                         LoopCase{"SincPingPongLong", Interpolation::Sinc, 512, true, 0},
                                         LoopCase{"CubicPingPongOfThreeFrames", Interpolation::Cubic, 3, true, 0},
                                         LoopCase{"SincOfOneFrame", Interpolation::Sinc, 1, false, 0},
                                         LoopCase{"LinearOfOneFrame", Interpolation::Linear, 1, false, 0}),
                         CaseName());

class LoopedSineTest : public testing::TestWithParam<LoopCase> {};

// A sine whose loop holds whole cycles reads through the loop's end as through its middle: the error
// against the sine at the voice's positions stays within the interpolation's own. (Ping-pong loops
// turn, which a sine does not; their constant is tested above.)
TEST_P(LoopedSineTest, ReadsThroughTheLoopsEndAsThroughItsMiddle) {
    const LoopCase& c = GetParam();
    SoundMixer m(SoundOf(c.interpolation));
    constexpr double kCycle = 16;
    std::vector<int16_t> sine(c.loopFrames);
    for (uint32_t i = 0; i < c.loopFrames; ++i)
        sine[i] = int16_t(std::lround(100 * 256 * std::sin(2 * kPi * i / kCycle)));
    const uint32_t frequency = kUnitStep * 7 / 10;
    m.Play(m.Load(sine, 0, c.loopFrames, SAMPLE_LOOP), c.loopFrames, frequency, SAMPLE_LOOP, 0, c.loopFrames);
    const std::vector<double> left = SoundMixer::Side(m.Render(4 * int32_t(c.loopFrames)), 0);
    // The voice's positions in 32.32, wrapped at the loop's exact length.
    const double one = double(int64_t(1) << 32);
    const int64_t increment = int64_t(FrequencyToFineIncrement(frequency, kRate));
    const int64_t loopLength = int64_t(c.loopFrames) << 32;
    int64_t position = 0;
    double worst = 0;
    for (size_t i = 0; i < left.size(); ++i, position += increment) {
        if (position >= loopLength) position -= loopLength;
        const double ideal = 100 * m.Unit() * std::sin(2 * kPi * double(position) / one / kCycle);
        // The first frames read the silence before the sample's start through the kernel's taps.
        if (i >= 16) worst = std::max(worst, std::abs(left[i] - ideal) / (100 * m.Unit()));
    }
    EXPECT_LE(worst, c.mostError);
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopedSineTest,
                         testing::Values(LoopCase{"NearestShort", Interpolation::Nearest, 64, false, 0.45},
                                         LoopCase{"LinearShort", Interpolation::Linear, 64, false, 0.025},
                                         LoopCase{"CubicShort", Interpolation::Cubic, 64, false, 0.005},
                                         LoopCase{"SincShort", Interpolation::Sinc, 64, false, 0.002},
                                         LoopCase{"CubicLong", Interpolation::Cubic, 512, false, 0.005},
                                         LoopCase{"SincLong", Interpolation::Sinc, 512, false, 0.002}),
                         CaseName());

struct PingPongTurnCase {
    const char* name;
    Interpolation interpolation;
    PingPong pingPong;
};

void PrintTo(const PingPongTurnCase& c, std::ostream* out) { *out << c.name; }

class PingPongTurnTest : public testing::TestWithParam<PingPongTurnCase> {};

// A 33-frame ramp looped ping-pong, played at one frame a step: each interpolation reads what the
// nearest frame reads and the frames back as they were met; the player's turns read both end frames
// twice (every 66 frames), the tracker's the last once and the first twice (every 65).
TEST_P(PingPongTurnTest, ReadsTheTurnsAsTheNearestFrameDoes) {
    Sound sound = SoundOf(GetParam().interpolation);
    sound.pingPong = GetParam().pingPong;
    SoundMixer m(sound);
    std::vector<int16_t> ramp(33);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 256);
    const uint16_t loop = SAMPLE_LOOP | SAMPLE_PINGPONG;
    m.Play(m.Load(ramp, 0, 33, loop), 33, kUnitStep, loop, 0, 33);
    const size_t period = GetParam().pingPong == PingPong::Tracker ? 65 : 66;
    const std::vector<double> left = SoundMixer::Side(m.Render(200), 0);
    for (size_t j = 0; j < left.size(); ++j) {
        const size_t k = j % period;  // 0..32 forwards, then back to 0
        const double expected = double(k < 33 ? k : period - 1 - k) * m.Unit();
        ASSERT_NEAR(left[j], expected, 1e-3 * m.Unit()) << "frame " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Interpolations, PingPongTurnTest,
    testing::Values(PingPongTurnCase{"Nearest", Interpolation::Nearest, PingPong::Player},
                    PingPongTurnCase{"Linear", Interpolation::Linear, PingPong::Player},
                    PingPongTurnCase{"Cubic", Interpolation::Cubic, PingPong::Player},
                    PingPongTurnCase{"Sinc", Interpolation::Sinc, PingPong::Player},
                    PingPongTurnCase{"TrackersTurnNearest", Interpolation::Nearest, PingPong::Tracker},
                    PingPongTurnCase{"TrackersTurnLinear", Interpolation::Linear, PingPong::Tracker},
                    PingPongTurnCase{"TrackersTurnCubic", Interpolation::Cubic, PingPong::Tracker},
                    PingPongTurnCase{"TrackersTurnSinc", Interpolation::Sinc, PingPong::Tracker}),
    CaseName());

// By the tracker's turns a ping-pong loop of N frames sounds as the N + N - 1 frames it reads (forwards,
// then back from the one before the last to the first) looped forwards, at any step: frame for frame,
// but for the linear kernel's fractions, which it keeps to a fine grid rounded the other way backwards.
TEST(TrackerPingPongTest, SoundsAsItsUnfoldedFramesLoopedForwards) {
    std::vector<int16_t> frames(20);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = int16_t(((i * 7919) % 61) * 256 - 30 * 256);
    std::vector<int16_t> unfolded(frames);
    for (size_t i = frames.size() - 1; i-- > 0;) unfolded.push_back(frames[i]);
    ASSERT_EQ(unfolded.size(), 2 * frames.size() - 1);
    for (const uint32_t frequency : {kUnitStep, kUnitStep * 4 / 3, kUnitStep * 7 / 10, kUnitStep * 5 / 2}) {
        for (const Interpolation interpolation : {Interpolation::Nearest, Interpolation::Linear}) {
            Sound sound = SoundOf(interpolation);
            sound.pingPong = PingPong::Tracker;
            SoundMixer turning(sound), forwards(sound);
            const uint16_t pingPong = SAMPLE_LOOP | SAMPLE_PINGPONG;
            const uint32_t n = uint32_t(frames.size()), m = uint32_t(unfolded.size());
            turning.Play(turning.Load(frames, 0, n, pingPong), n, frequency, pingPong, 0, n);
            forwards.Play(forwards.Load(unfolded, 0, m, SAMPLE_LOOP), m, frequency, SAMPLE_LOOP, 0, m);
            const std::vector<double> a = SoundMixer::Side(turning.Render(1000), 0);
            const std::vector<double> b = SoundMixer::Side(forwards.Render(1000), 0);
            const double tolerance = (interpolation == Interpolation::Nearest ? 1e-3 : 0.05) * turning.Unit();
            for (size_t j = 0; j < a.size(); ++j)
                ASSERT_NEAR(a[j], b[j], tolerance)
                    << "frame " << j << " at " << frequency << " Hz, interpolation " << int(interpolation);
        }
    }
}

struct PingPongCosineCase {
    const char* name;
    Interpolation interpolation;
    double mostDb;  // THD+N, looped ping-pong as forwards
};

void PrintTo(const PingPongCosineCase& c, std::ostream* out) { *out << c.name; }

class PingPongCosineTest : public testing::TestWithParam<PingPongCosineCase> {};

// Half a cosine looped ping-pong is a whole cosine of twice its frames; read between frames, it is as
// pure as the whole cosine looped forwards, within two decibels, and within each interpolation's bound.
TEST_P(PingPongCosineTest, IsAsPureAsTheWholeCosineLoopedForwards) {
    constexpr uint32_t kHalf = 32;
    std::vector<int16_t> half(kHalf), whole(2 * kHalf);
    for (uint32_t k = 0; k < kHalf; ++k) half[k] = int16_t(std::lround(100 * 256 * std::cos(kPi * (k + 0.5) / kHalf)));
    for (uint32_t k = 0; k < 2 * kHalf; ++k)
        whole[k] = int16_t(std::lround(100 * 256 * std::cos(kPi * (k + 0.5) / kHalf)));
    const uint32_t frequency = kUnitStep * 7 / 10;
    const auto thdPlusNoise = [&](const std::vector<int16_t>& cycle, uint16_t loop) {
        SoundMixer m(SoundOf(GetParam().interpolation));
        const uint32_t frames = uint32_t(cycle.size());
        m.Play(m.Load(cycle, 0, frames, loop), frames, frequency, loop, 0, frames);
        std::vector<double> left = SoundMixer::Side(m.Render(20000), 0);
        left.erase(left.begin(), left.begin() + 1000);
        return ThdPlusNoiseDb(left, 0.7 / (2 * kHalf));
    };
    const double pingPong = thdPlusNoise(half, SAMPLE_LOOP | SAMPLE_PINGPONG);
    const double forwards = thdPlusNoise(whole, SAMPLE_LOOP);
    EXPECT_LE(pingPong, forwards + 2) << "forwards " << forwards;
    EXPECT_LE(pingPong, GetParam().mostDb) << "ping-pong " << pingPong;
}

INSTANTIATE_TEST_SUITE_P(Interpolations, PingPongCosineTest,
                         testing::Values(PingPongCosineCase{"Linear", Interpolation::Linear, -60},
                                         PingPongCosineCase{"Cubic", Interpolation::Cubic, -85},
                                         PingPongCosineCase{"Sinc", Interpolation::Sinc, -88}),
                         CaseName());

struct AliasCase {
    const char* name;
    Interpolation interpolation;
    double mostDb;   // the output's level against the sine's, at most
    double leastDb;  // and at least
};

void PrintTo(const AliasCase& c, std::ostream* out) { *out << c.name; }

class AboveTheOutputRateTest : public testing::TestWithParam<AliasCase> {};

// A sine of 0.35 cycles a stored frame played at two frames a step lies above the output's half rate:
// the sinc, band-limited, takes it 40 dB down and more; the others fold it down to 0.3 cycles a frame.
TEST_P(AboveTheOutputRateTest, IsBandLimitedOnlyByTheSinc) {
    SoundMixer m(SoundOf(GetParam().interpolation));
    std::vector<int16_t> sine(4096);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = int16_t(std::lround(100 * 256 * std::sin(2 * kPi * 0.35 * double(i))));
    m.Play(m.Load(sine, 0, 4096, SAMPLE_LOOP), 4096, 2 * kUnitStep, SAMPLE_LOOP, 0, 4096);
    const std::vector<double> left = SoundMixer::Side(m.Render(1500), 0);
    double power = 0;
    for (size_t i = 100; i < left.size(); ++i) power += left[i] * left[i];
    const double level = std::sqrt(power / double(left.size() - 100)) / (100 * m.Unit() / std::sqrt(2.0));
    const double db = 20 * std::log10(std::max(level, 1e-12));
    EXPECT_LE(db, GetParam().mostDb);
    EXPECT_GE(db, GetParam().leastDb);
}

INSTANTIATE_TEST_SUITE_P(Interpolations, AboveTheOutputRateTest,
                         testing::Values(AliasCase{"Nearest", Interpolation::Nearest, 1, -3},
                                         AliasCase{"Linear", Interpolation::Linear, 0, -12},
                                         AliasCase{"Cubic", Interpolation::Cubic, 0, -12},
                                         AliasCase{"Sinc", Interpolation::Sinc, -40, -400}),
                         CaseName());

struct StepCase {
    const char* name;
    uint32_t frequency;  // Hz: frames a step × 44,100
    double mostAliasDb;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class SincAliasTest : public testing::TestWithParam<StepCase> {};

// The level of a looped 16-bit sine of `cycles` cycles in 4096 frames, played by the sinc at the step,
// over 4000 frames once the kernel has settled: its RMS against a full sine's of the same amplitude, in
// dB.
double SincLevelDb(uint32_t frequency, double cyclesPerStoredFrame) {
    SoundMixer m(SoundOf(Interpolation::Sinc));
    constexpr uint32_t kFrames = 4096;
    const double cycles = std::round(cyclesPerStoredFrame * kFrames);
    std::vector<int16_t> sine(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) sine[i] = int16_t(std::lround(100 * 256 * std::sin(2 * kPi * cycles * i / kFrames)));
    m.Play(m.Load(sine, 0, kFrames, SAMPLE_LOOP), kFrames, frequency, SAMPLE_LOOP, 0, kFrames);
    const std::vector<double> left = SoundMixer::Side(m.Render(5000), 0);
    double power = 0;
    for (size_t i = 1000; i < left.size(); ++i) power += left[i] * left[i];
    const double level = std::sqrt(power / double(left.size() - 1000)) / (100 * m.Unit() / std::sqrt(2.0));
    return 20 * std::log10(std::max(level, 1e-12));
}

// Tones that a step carries above the output's half rate fold back below 15 kHz unless the sinc takes
// them out: above 2 frames a step they stay 80 dB down, and up to there, where the kernels are kept
// short for their cost, 45 dB and more; a tone of 10 kHz passes within a decibel at every step.
TEST_P(SincAliasTest, KeepsWhatWouldFoldBelow15kHzDown) {
    const double framesPerStep = GetParam().frequency / 44100.0;
    EXPECT_NEAR(SincLevelDb(GetParam().frequency, 10000 / (44100 * framesPerStep)), 0, 1) << "10 kHz";
    for (const double folded : {31000.0, 36000.0, 41000.0, 50000.0, 75000.0, 120000.0, 300000.0}) {
        const double stored = folded / (44100 * framesPerStep);
        if (stored > 0.49) continue;  // above what the sample holds
        EXPECT_LE(SincLevelDb(GetParam().frequency, stored), GetParam().mostAliasDb) << folded << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, SincAliasTest,
                         testing::Values(StepCase{"JustPastOne", 44541, -45}, StepCase{"OneAndAHalf", 66150, -55},
                                         StepCase{"Two", 88200, -45}, StepCase{"JustPastTwo", 88641, -80},
                                         StepCase{"Three", 132300, -80}, StepCase{"FourAndAHalf", 198450, -80},
                                         StepCase{"Six", 264600, -80}, StepCase{"Seven", 308700, -80},
                                         StepCase{"JustPastEight", 353250, -80}, StepCase{"Nine", 396900, -80},
                                         StepCase{"Thirteen", 573300, -80}, StepCase{"Twenty", 882000, -80},
                                         StepCase{"ThirtyTwo", 1411200, -80}),
                         CaseName());

// A constant played with ramps of 8 frames: the start fades in from 0 over 8 frames, a new volume on
// the next tick is reached over 8 more, and a stop fades out over 8 in a voice of its own while the
// stopped one is free at once.
TEST(RampTest, StartsChangesAndStopsReachTheirLevelsOverTheRamp) {
    constexpr int32_t kRamp = 8;
    SoundMixer m(SoundOf(Interpolation::Nearest, kRamp));
    const int32_t sample = m.Load(std::vector<int16_t>(64, int16_t(64 * 256)), 0, 64, SAMPLE_LOOP);
    m.Play(sample, 64, kUnitStep, SAMPLE_LOOP, 0, 64, 255);
    const int32_t tick = ReferenceTickFrames(125);
    const double full = 64 * m.Unit();
    std::vector<double> left = SoundMixer::Side(m.Render(tick), 0);
    for (int32_t k = 0; k <= kRamp; ++k) EXPECT_NEAR(left[size_t(k)], full * k / kRamp, 1e-3) << "fade-in frame " << k;
    EXPECT_NEAR(left[size_t(tick - 1)], full, 1e-3);

    m.mixer.VoiceSetVolume(m.voice, 51);  // a fifth
    left = SoundMixer::Side(m.Render(tick), 0);
    EXPECT_NEAR(left[0], full, 1e-3) << "the ramp's first frame is the old level";
    EXPECT_NEAR(left[kRamp - 1], full + (full / 5 - full) * (kRamp - 1) / kRamp, 1e-3) << "its last";
    EXPECT_NEAR(left[kRamp], full / 5, 1e-3) << "then the new level";

    m.mixer.VoiceStop(m.voice);
    EXPECT_EQ(m.mixer.VoiceIsPlaying(m.voice), 0) << "the stopped voice is free at once";
    left = SoundMixer::Side(m.Render(tick), 0);
    for (int32_t k = 0; k <= kRamp; ++k)
        EXPECT_NEAR(left[size_t(k)], full / 5 * (kRamp - k) / kRamp, 1e-3) << "fade-out frame " << k;
    EXPECT_EQ(MixerView(m.mixer).FadingVoices(), 0) << "the fading voice ends with its ramp";
}

// A voice replaced while it sounds goes on in a fading voice while the new sound fades in.
TEST(RampTest, AReplacedVoiceFadesOutWhileTheNewOneFadesIn) {
    constexpr int32_t kRamp = 8;
    SoundMixer m(SoundOf(Interpolation::Nearest, kRamp));
    const int32_t first = m.Load(std::vector<int16_t>(64, int16_t(64 * 256)), 0, 64, SAMPLE_LOOP);
    const int32_t second = m.Load(std::vector<int16_t>(64, int16_t(-32 * 256)), 0, 64, SAMPLE_LOOP);
    m.Play(first, 64, kUnitStep, SAMPLE_LOOP, 0, 64);
    m.Render(ReferenceTickFrames(125));
    m.Play(second, 64, kUnitStep, SAMPLE_LOOP, 0, 64);
    const std::vector<double> left = SoundMixer::Side(m.Render(2 * kRamp), 0);
    for (int32_t k = 0; k <= kRamp; ++k)
        EXPECT_NEAR(left[size_t(k)], m.Unit() * (64.0 * (kRamp - k) - 32.0 * k) / kRamp, 1e-3) << "frame " << k;
}

struct SeparationCase {
    const char* name;
    int32_t panning;
    int32_t separation;
    double left;  // the gains of the sides, against a voice panned full to a side
    double right;
};

void PrintTo(const SeparationCase& c, std::ostream* out) { *out << c.name; }

class SeparationTest : public testing::TestWithParam<SeparationCase> {};

TEST_P(SeparationTest, ScalesTheSpreadBetweenTheSides) {
    const SeparationCase& c = GetParam();
    Sound sound = SoundOf(Interpolation::Nearest);  // in floating point at 100 % too
    sound.stereoSeparation = c.separation;
    SoundMixer m(sound);
    m.Play(m.Load(std::vector<int16_t>(64, int16_t(64 * 256)), 0, 64, SAMPLE_LOOP), 64, kUnitStep, SAMPLE_LOOP, 0, 64,
           255, c.panning);
    const std::vector<double> frames = m.Render(64);
    EXPECT_NEAR(frames[20] / (64 * m.Unit()), c.left, 1e-6);
    EXPECT_NEAR(frames[21] / (64 * m.Unit()), c.right, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Pans, SeparationTest,
                         testing::Values(SeparationCase{"HalfLeftAsItIs", 64, 100, 1, 0.5},
                                         SeparationCase{"HalfLeftMono", 64, 0, 1, 1},
                                         SeparationCase{"HalfLeftTwiceAsWide", 64, 200, 1, 0},
                                         SeparationCase{"QuarterLeftTwiceAsWide", 96, 200, 1, 0.5},
                                         SeparationCase{"FullLeftTwiceAsWide", 0, 200, 1, 0},
                                         SeparationCase{"FullRightMono", 255, 0, 1, 1},
                                         SeparationCase{"CentreTwiceAsWide", 128, 200, 1 - 2.0 / 128, 1}),
                         CaseName());

struct TrackerPanCase {
    const char* name;
    int32_t panning;  // four times the engine's pan
    bool surround;
    int32_t separation;
    double left;  // the gains of the sides, against a centred voice
    double right;
};

void PrintTo(const TrackerPanCase& c, std::ostream* out) { *out << c.name; }

class TrackerPanLawTest : public testing::TestWithParam<TrackerPanCase> {};

// The tracker's pan law, as its own rendering of probe songs measures it: (64 - P) / 32 on the left and
// P / 32 on the right of the centre's level, so that an edge is twice as loud on its side; surround at
// the centre's level with the right side inverted.
TEST_P(TrackerPanLawTest, GivesTheSidesTheirShareOfTheCentresLevel) {
    const TrackerPanCase& c = GetParam();
    Sound sound;
    sound.panLaw = PanLaw::Tracker;
    sound.stereoSeparation = c.separation;
    SoundMixer m(sound);
    m.Play(m.Load(std::vector<int16_t>(64, int16_t(64 * 256)), 0, 64, SAMPLE_LOOP), 64, kUnitStep, SAMPLE_LOOP, 0, 64,
           255, c.panning);
    m.mixer.VoiceSetSurround(0, c.surround);
    const std::vector<double> frames = m.Render(64);
    EXPECT_NEAR(frames[20] / (64 * m.Unit()), c.left, 1e-6);
    EXPECT_NEAR(frames[21] / (64 * m.Unit()), c.right, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Pans, TrackerPanLawTest,
                         testing::Values(TrackerPanCase{"centredAsThePlayer", 128, false, 100, 1, 1},
                                         TrackerPanCase{"pan16", 64, false, 100, 1.5, 0.5},
                                         TrackerPanCase{"leftEdgeTwiceAsLoud", 0, false, 100, 2, 0},
                                         TrackerPanCase{"rightEdgeTwiceAsLoud", 255, false, 100, 0, 2},
                                         TrackerPanCase{"pan16AtHalfTheSeparation", 64, false, 50, 1.25, 0.75},
                                         TrackerPanCase{"pan16Mono", 64, false, 0, 1, 1},
                                         TrackerPanCase{"surroundInvertsTheRightSide", 128, true, 100, 1, -1}),
                         CaseName());

// The tracker's level: the song's mixing volume over 48 times a voice's level in the output drivers'
// pool, whatever the pool's size (the player's level falls as its pool grows).
TEST(TrackerLevelTest, TheMixingVolumeScalesThePlayersLevelWhateverThePool) {
    Sound sound;
    sound.panLaw = PanLaw::Tracker;
    const float playersLevel = TestMixer(kOutputVoiceCount, OUTPUT_16BIT | OUTPUT_STEREO, IntegerLoop::Fast, sound)
                                   .Inspect()
                                   .FullGain();
    const struct {
        uint16_t pool;
        uint8_t mixingVolume;
        double level;  // against the player's
    } rows[] = {{32, 48, 1}, {256, 48, 1}, {256, 96, 2}, {256, 24, 0.5}, {256, 0, 0}, {256, 200, 128.0 / 48}};
    for (const auto& row : rows) {
        OfflineDriver mixer;
        mixer.SetSound(sound);
        mixer.Init();
        mixer.voiceCount = row.pool;
        mixer.SetMixingVolume(row.mixingVolume);
        mixer.PlayStart();
        EXPECT_NEAR(MixerView(mixer).FullGain() / playersLevel, row.level, 1e-6)
            << row.pool << " voices, mixing volume " << int(row.mixingVolume);
    }
    EXPECT_LT(TestMixer(256, OUTPUT_16BIT | OUTPUT_STEREO, IntegerLoop::Fast, sound).Inspect().FullGain(),
              playersLevel / 2)
        << "without the mixing volume a pool of 256 is mixed at its own, lower level";
}

// Values below the 8-bit store's step reach the output only when 16-bit samples keep them.
TEST(SampleWidthTest, SixteenBitSamplesKeepTheLowByte) {
    for (const bool sixteen : {false, true}) {
        Sound sound = SoundOf(Interpolation::Linear);
        sound.sixteenBitSamples = sixteen;
        SoundMixer m(sound);
        m.Play(m.Load(std::vector<int16_t>(64, 0x40), 0, 64, SAMPLE_LOOP), 64, kUnitStep, SAMPLE_LOOP, 0, 64);
        EXPECT_NEAR(SoundMixer::Side(m.Render(32), 0)[20], sixteen ? 0.25 * m.Unit() : 0, 1e-6) << sixteen;
    }
}

// A stereo sample puts each channel on its side, as the voice is panned; mono output takes their mean,
// and the integer mixer's store keeps their mean too.
TEST(StereoSampleTest, EachChannelGoesToItsSide) {
    Sound sound;
    sound.stereoSamples = true;
    const std::vector<int16_t> left(64, int16_t(60 * 256)), right(64, int16_t(20 * 256));
    SoundMixer stereo(sound);
    stereo.Play(stereo.Load(left, 0, 64, SAMPLE_LOOP, right), 64, kUnitStep, SAMPLE_LOOP, 0, 64, 255, 255);
    std::vector<double> frames = stereo.Render(32);
    EXPECT_NEAR(frames[40], 0, 1e-6) << "panned full right: nothing on the left";
    EXPECT_NEAR(frames[41], 20 * stereo.Unit(), 1e-3) << "the right channel on the right";

    SoundMixer mono(sound, OUTPUT_16BIT);
    mono.Play(mono.Load(left, 0, 64, SAMPLE_LOOP, right), 64, kUnitStep, SAMPLE_LOOP, 0, 64);
    EXPECT_NEAR(mono.Render(32)[20], 40 * mono.Unit(), 1e-3);

    TestMixer plain(1, OUTPUT_16BIT | OUTPUT_STEREO);
    std::vector<int16_t> both = left;
    both.insert(both.end(), right.begin(), right.end());
    QINPUT_MEM stream(both.data(), uint32_t(both.size() * 2));
    stream.littleEndian = 1;
    const int32_t handle = plain.SampleLoad(stream, 64, 0, 64, SAMPLE_16BIT | SAMPLE_SIGNED | SAMPLE_STEREO);
    EXPECT_EQ(plain.Inspect().Store().Data(handle)[10], 40);
}

}  // namespace

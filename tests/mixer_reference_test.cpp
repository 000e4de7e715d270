#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drivers/voice_limits.h"
#include "support/mixer_fixture.h"

// The fast mixing pass, with each set of inner loops this processor has, against the plain one that
// ships beside it: two mixers, one of each, are given the same voices, render them chunk by chunk, and
// every output byte and every voice's state must agree after every chunk.
namespace {

using PassMixer = TestMixer;

// A tick boundary now: each voice's step and multipliers are set from its record.
void BeginTickNow(PassMixer& mixer) {
    MixerState state = mixer.Save();
    state.playback.samplesLeftInTick = 0;
    mixer.Restore(state);
    mixer.StartPendingTick();
}

// Renders frames frames (at most the chunk limit) in one pass, with no tick boundary among them.
void RenderOnePass(PassMixer& mixer, uint8_t* out, int32_t frames) {
    MixerState state = mixer.Save();
    state.playback.samplesLeftInTick = frames;
    mixer.Restore(state);
    mixer.MixBytes(out, mixer.FramesToBytes(frames));
}


// The two mixers, the fast one with the given inner loops; every change of the scenario is made to both.
struct MixerPair {
    MixerPair(uint16_t pool, uint16_t format, IntegerLoop loop)
        : fast(std::make_unique<PassMixer>(pool, format, loop)),
          plain(std::make_unique<PassMixer>(pool, format, IntegerLoop::Plain)) {}

    template <typename Change>
    void Both(Change change) {
        change(*fast);
        change(*plain);
    }

    std::unique_ptr<PassMixer> fast;
    std::unique_ptr<PassMixer> plain;
};

// The count of positions up to a boundary, step by step.
int32_t PlainCountSteps(int32_t position, int32_t boundary, int32_t increment, int32_t cap) {
    const bool passed = increment > 0 ? position > boundary : position < boundary;
    if (passed) return 0;
    const int64_t steps = std::llabs(int64_t(boundary) - position) / std::llabs(int64_t(increment)) + 1;
    return int32_t(std::min<int64_t>(steps, cap));
}

// The multipliers a tick boundary gives a voice, from its volume, panning and the pool's amplitude.
void ExpectMultipliers(const MixerView& mixer, int32_t slot, bool stereo) {
    const int32_t v = mixer.Voice(slot).volume;
    const int32_t p = mixer.Voice(slot).panning;
    const int32_t amplitude = mixer.Levels().voiceAmplitude;
    const IntegerVoiceLevels levels = mixer.Multipliers(slot);
    if (stereo) {
        const int32_t leftFactor = p < 128 ? 128 : 255 - p;
        const int32_t rightFactor = p < 128 ? p : 128;
        EXPECT_EQ(levels.left, ((v * leftFactor) / 128) * amplitude / 255);
        EXPECT_EQ(levels.right, ((v * rightFactor) / 128) * amplitude / 255);
    } else {
        EXPECT_EQ(levels.left, amplitude * v / 255);
    }
}

testing::AssertionResult SameVoice(const MixerVoice& mixed, const MixerVoice& reference, size_t index) {
    // A stopped voice's position, step and direction mean nothing: its next start sets them anew.
    if (mixed.active != reference.active ||
        (reference.active && (mixed.backwards != reference.backwards || mixed.increment != reference.increment ||
                              mixed.position != reference.position)))
        return testing::AssertionFailure()
               << "voice " << index << ": active " << int(mixed.active) << "/" << int(reference.active)
               << " backwards " << mixed.backwards << "/" << reference.backwards << " increment " << mixed.increment
               << "/" << reference.increment << " position " << mixed.position << "/" << reference.position;
    return testing::AssertionSuccess();
}

testing::AssertionResult SameBytes(const uint8_t* mixed, const std::vector<uint8_t>& reference) {
    for (size_t j = 0; j < reference.size(); ++j)
        if (mixed[j] != reference[j])
            return testing::AssertionFailure() << "byte " << j << " of " << reference.size() << ": "
                                               << int(mixed[j]) << " against " << int(reference[j]);
    return testing::AssertionSuccess();
}

struct StoredSample {
    int32_t handle;
    uint32_t length;
    uint16_t format;  // loop flags, as stored and as played
    uint32_t loopBegin, loopEnd, sustainBegin, sustainEnd;
};

class Scenario {
public:
    explicit Scenario(uint32_t seed) : random(seed) {}

    uint32_t Uniform(uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); }
    bool Chance(uint32_t percent) { return Uniform(1, 100) <= percent; }

    // A loop inside a sample of length frames: mostly proper, sometimes of a few frames, empty or
    // inside out, sometimes ending past the sample (the voice cuts it to the length).
    void Loop(uint32_t length, uint32_t& begin, uint32_t& end) {
        begin = Uniform(0, length - 1);
        const uint32_t kind = Uniform(1, 10);
        if (kind == 1) end = Uniform(0, begin);
        else if (kind <= 3) end = std::min(length, begin + Uniform(1, 3));
        else if (kind == 4) end = length + Uniform(1, 100);
        else end = Uniform(begin + 1, length);
    }

    StoredSample Store(MixerPair& mixers, uint32_t length) {
        StoredSample s{};
        s.length = length;
        std::vector<int8_t> frames(length);
        for (int8_t& frame : frames) frame = int8_t(random() >> 24);
        static const uint16_t kLoopKinds[] = {0, SAMPLE_LOOP, SAMPLE_LOOP | SAMPLE_PINGPONG};
        s.format = kLoopKinds[Uniform(0, 2)];
        if (Chance(40)) s.format |= Chance(50) ? SAMPLE_SUSTAIN : SAMPLE_SUSTAIN | SAMPLE_SUSTAIN_PINGPONG;
        Loop(length, s.loopBegin, s.loopEnd);
        Loop(length, s.sustainBegin, s.sustainEnd);
        mixers.Both([&](PassMixer& mixer) { s.handle = mixer.Store(frames, s.loopBegin, s.loopEnd, SAMPLE_SIGNED | s.format); });
        return s;
    }

    uint32_t Frequency(uint32_t most) {
        const uint32_t kind = Uniform(1, 10);
        uint32_t f = kind <= 2 ? Uniform(22, 44100) : kind <= 8 ? Uniform(44100, 200000) : Uniform(200000, 4000000);
        return std::min(f, most);
    }

    // Starts a voice through the driver's operations, as the engine does inside a tick.
    void Play(MixerPair& mixers, int32_t voice, const std::vector<StoredSample>& samples, uint32_t mostFrequency) {
        const StoredSample& s = samples[Uniform(0, uint32_t(samples.size() - 1))];
        int32_t handle = s.handle;
        if (Chance(3)) handle = Chance(50) ? 200 : -1;  // an empty slot, no slot
        const int32_t volume = Chance(10) ? 0 : int32_t(Uniform(1, 255));
        const int32_t panning = int32_t(Uniform(0, 255));
        const uint32_t frequency = Frequency(mostFrequency);
        const uint32_t start = Uniform(0, s.length - 1);
        mixers.Both([&](PassMixer& mixer) {
            mixer.VoiceSetVolume(voice, volume);
            mixer.VoiceSetPanning(voice, panning);
            mixer.VoiceSetFrequency(voice, frequency);
            mixer.VoicePlay(voice, handle, start, s.length, s.loopBegin, s.loopEnd, s.sustainBegin, s.sustainEnd,
                            s.format);
        });
    }

    // What a tick boundary may bring: new notes, key releases, new levels and pitches.
    void ChangeVoices(MixerPair& mixers, const std::vector<StoredSample>& samples, uint32_t mostFrequency) {
        for (int32_t v = 0; v < mixers.fast->voiceCount; ++v) {
            if (Chance(10)) Play(mixers, v, samples, mostFrequency);
            if (Chance(15)) mixers.Both([&](PassMixer& mixer) { mixer.VoiceKeyOff(v); });
            if (Chance(10)) {
                const int32_t volume = int32_t(Uniform(0, 255));
                mixers.Both([&](PassMixer& mixer) { mixer.VoiceSetVolume(v, volume); });
            }
            if (Chance(10)) {
                const int32_t panning = int32_t(Uniform(0, 255));
                mixers.Both([&](PassMixer& mixer) { mixer.VoiceSetPanning(v, panning); });
            }
            if (Chance(10)) {
                const uint32_t frequency = Frequency(mostFrequency);
                mixers.Both([&](PassMixer& mixer) { mixer.VoiceSetFrequency(v, frequency); });
            }
        }
    }

    // Moves a voice somewhere else in its sample, in either direction, as a prepared voice could be.
    void Displace(MixerPair& mixers, int32_t v) {
        const MixerVoice& voice = mixers.fast->Voice(v);
        if (!voice.active || voice.length == 0) return;
        const uint32_t sampleHigh = voice.length * 2048 - 1;
        const bool turn = Chance(30);
        const bool move = Chance(50);
        const int32_t position = move ? int32_t(Uniform(0, sampleHigh)) : voice.position;
        mixers.Both([&](PassMixer& mixer) {
            mixer.ChangeVoice(v, [&](MixerVoice& changed) {
                if (turn) {
                    changed.backwards = 1;
                    changed.increment = -changed.increment;
                }
                changed.position = position;
            });
        });
    }

    int32_t ChunkFrames(int32_t limit) {
        const uint32_t kind = Uniform(1, 4);
        if (kind == 1) return int32_t(Uniform(1, 4));
        if (kind == 2) return limit;
        return int32_t(Uniform(1, uint32_t(limit)));
    }

    std::mt19937 random;
};

// Renders frames frames (at most the chunk limit) in one pass with both mixers: the same bytes, and the
// same state of every voice after them.
testing::AssertionResult RenderAlike(MixerPair& mixers, int32_t frames) {
    PassMixer& fast = *mixers.fast;
    PassMixer& plain = *mixers.plain;
    std::vector<uint8_t> fastOut(size_t(fast.FramesToBytes(frames)));
    std::vector<uint8_t> plainOut(fastOut.size());
    RenderOnePass(fast, fastOut.data(), frames);
    RenderOnePass(plain, plainOut.data(), frames);
    testing::AssertionResult same = SameBytes(fastOut.data(), plainOut);
    for (int32_t v = 0; v < fast.voiceCount && same; ++v) same = SameVoice(fast.Voice(v), plain.Voice(v), size_t(v));
    return same << " after a chunk of " << frames << " frames";
}

// Renders chunks with both passes from one prepared state; between chunks a tick boundary may come.
void CompareRenders(Scenario& scenario, MixerPair& mixers, const std::vector<StoredSample>& samples,
                    uint32_t mostFrequency, int32_t chunks) {
    PassMixer& fast = *mixers.fast;
    const bool stereo = fast.outputFormat & OUTPUT_STEREO;
    const int32_t chunkLimit = fast.Inspect().ChunkLimit();
    for (int32_t chunk = 0; chunk < chunks; ++chunk) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        if (chunk == 0 || scenario.Chance(40)) {
            if (chunk > 0) scenario.ChangeVoices(mixers, samples, mostFrequency);
            mixers.Both(BeginTickNow);
            for (int32_t v = 0; v < fast.voiceCount; ++v) {
                if (fast.Voice(v).active) ExpectMultipliers(fast.Inspect(), v, stereo);
                if (chunk == 0) scenario.Displace(mixers, v);
            }
        }
        ASSERT_TRUE(RenderAlike(mixers, scenario.ChunkFrames(chunkLimit)));
    }
}


constexpr uint16_t kOutputFormats[] = {
    0, OUTPUT_16BIT, OUTPUT_STEREO, OUTPUT_16BIT | OUTPUT_STEREO,
    OUTPUT_INTERPOLATE, OUTPUT_16BIT | OUTPUT_INTERPOLATE, OUTPUT_STEREO | OUTPUT_INTERPOLATE,
    OUTPUT_16BIT | OUTPUT_STEREO | OUTPUT_INTERPOLATE,
};

// The fast loop's inner loops, each tested where this processor and this build have them.
class MixerLoopTest : public testing::TestWithParam<IntegerLoop> {
protected:
    void SetUp() override {
        if (!IntegerLoopAvailable(GetParam())) GTEST_SKIP() << "this processor or this build lacks these loops";
    }
};

TEST_P(MixerLoopTest, RandomVoicesRenderAsThePlainPass) {
    for (uint32_t trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Scenario scenario(trial);
        const uint16_t format = kOutputFormats[trial % 8];
        const uint16_t pool = uint16_t(scenario.Uniform(1, 32));
        MixerPair mixers(pool, format, GetParam());
        std::vector<StoredSample> samples;
        for (uint32_t count = scenario.Uniform(1, 6); count > 0; --count) {
            const uint32_t length = scenario.Chance(30) ? scenario.Uniform(1, 20) : scenario.Uniform(21, 5000);
            samples.push_back(scenario.Store(mixers, length));
        }
        for (int32_t v = 0; v < pool; ++v) scenario.Play(mixers, v, samples, 0xFFFFFFFFu);
        CompareRenders(scenario, mixers, samples, 0xFFFFFFFFu, 12);
        if (HasFatalFailure()) return;
    }
}

// The longest sample a voice can address: positions near the top of the signed 32-bit range, steps of
// at most one frame so that one step past the last frame still fits.
TEST_P(MixerLoopTest, LongestSampleRendersAsThePlainPass) {
    for (uint32_t trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Scenario scenario(1000 + trial);
        MixerPair mixers(uint16_t(scenario.Uniform(1, 4)), kOutputFormats[trial % 8], GetParam());
        std::vector<StoredSample> samples = {scenario.Store(mixers, kMaxSampleFrames)};
        const uint32_t rate = uint32_t(mixers.fast->mixRate);
        for (int32_t v = 0; v < mixers.fast->voiceCount; ++v) {
            scenario.Play(mixers, v, samples, rate);
            if (scenario.Chance(70)) {
                const uint32_t start = kMaxSampleFrames - scenario.Uniform(1, 3000);
                mixers.Both([&](PassMixer& mixer) { mixer.ChangeVoice(v, [&](MixerVoice& changed) { changed.start = start; }); });
            }
        }
        CompareRenders(scenario, mixers, samples, rate, 8);
        if (HasFatalFailure()) return;
    }
}

// Voices of one sample set up to reach every edge of the inner loops: count voices of a pool, the
// first two at a step (in 1/2048 of a frame) and each further two faster by spread, so that the pairs
// rendered together lie on either side of the steps where a loop reads its frames otherwise. Voices
// start late in a frame, where a window reaches farthest, and a looping one near its loop's end, so
// that it wraps or turns within the first chunk.
struct VoiceSetup {
    const char* name;
    int32_t pool;
    int32_t voices;
    int32_t step;
    int32_t spread;
    uint16_t loop;  // 0, SAMPLE_LOOP, or SAMPLE_LOOP | SAMPLE_PINGPONG
    uint32_t loopFrames;
    bool backwards;   // sent backwards once started
    int32_t volume;   // of every voice, or kSpread: from 0 up to 255 over the voices
    int32_t panning;  // likewise
};

constexpr int32_t kSpread = -1;
constexpr uint16_t kPingPong = SAMPLE_LOOP | SAMPLE_PINGPONG;

constexpr VoiceSetup kVoiceSetups[] = {
    {"one voice, the whole pool", 1, 1, 1024, 0, SAMPLE_LOOP, 100, false, 255, 0},
    {"one voice of two", 2, 1, 1024, 0, SAMPLE_LOOP, 100, false, 255, 255},
    {"creeping", 3, 3, 1, 1, kPingPong, 100, false, kSpread, kSpread},
    {"a frame a step, no loop", 2, 2, 2048, 0, 0, 0, false, 255, 128},
    {"at and past a frame", 4, 4, 2048, 1, SAMPLE_LOOP, 1000, false, 255, kSpread},
    {"at and past 0.93 frames", 4, 4, 1911, 1, kPingPong, 1000, false, 1, 127},
    {"at and past 2 frames", 4, 4, 4096, 1, SAMPLE_LOOP, 1000, false, 200, 255},
    {"at and past 2.14 frames", 4, 4, 4388, 1, kPingPong, 1000, false, 128, kSpread},
    {"at and past 4.67 frames", 4, 4, 9557, 1, SAMPLE_LOOP, 1000, false, 255, 0},
    {"at and past 5 frames", 4, 4, 10240, 1, kPingPong, 1000, false, 255, kSpread},
    {"far above a frame", 4, 4, 50000, 3001, kPingPong, 100, false, kSpread, kSpread},
    {"backwards through a loop", 8, 8, 1500, 300, SAMPLE_LOOP, 100, true, kSpread, kSpread},
    {"backwards, ping-pong", 8, 8, 700, 1100, kPingPong, 100, true, kSpread, kSpread},
    {"backwards off the start", 4, 4, 3000, 500, 0, 0, true, 200, 64},
    {"ping-pong turns within a chunk", 17, 17, 600, 333, kPingPong, 30, false, kSpread, kSpread},
    {"loops of one frame", 3, 3, 2048, 1000, SAMPLE_LOOP, 1, false, 255, kSpread},
    {"ping-pong loops of three frames", 5, 5, 900, 700, kPingPong, 3, false, kSpread, 128},
    {"32 voices over the octaves", 32, 32, 600, 400, SAMPLE_LOOP, 100, false, kSpread, kSpread},
    {"32 loud voices, clipped", 32, 32, 1000, 37, SAMPLE_LOOP, 100, false, 255, 128},
};

int32_t SetupLevel(int32_t value, int32_t voice, int32_t voices) {
    if (value != kSpread) return value;
    return voices == 1 ? 255 : voice * 255 / (voices - 1);
}

TEST_P(MixerLoopTest, VoiceSetupsRenderAsThePlainPass) {
    constexpr uint32_t kSampleFrames = 2000, kLoopBegin = 1000;
    std::mt19937 random(11);
    std::vector<int8_t> frames(kSampleFrames);
    for (int8_t& frame : frames) frame = int8_t(random() >> 24);
    for (const VoiceSetup& setup : kVoiceSetups) {
        for (uint16_t format : kOutputFormats) {
            SCOPED_TRACE(std::string(setup.name) + ", output format " + std::to_string(format));
            MixerPair mixers(uint16_t(setup.pool), format, GetParam());
            const uint32_t loopEnd = kLoopBegin + setup.loopFrames;
            int32_t sample = -1;
            mixers.Both([&](PassMixer& mixer) {
                sample = mixer.Store(frames, kLoopBegin, loopEnd, SAMPLE_SIGNED | setup.loop);
            });
            const uint32_t rate = uint32_t(mixers.fast->mixRate);
            for (int32_t v = 0; v < setup.voices; ++v) {
                const uint64_t step = uint64_t(setup.step) + uint64_t(setup.spread) * uint64_t(v / 2);
                const uint32_t frequency = uint32_t((step * rate + 2047) / 2048);  // exactly that step
                uint32_t start = setup.backwards ? kSampleFrames - 1 - 37 * uint32_t(v) : 37 * uint32_t(v);
                if (setup.loop != 0) start = loopEnd - 1 - uint32_t(v) % setup.loopFrames;
                mixers.Both([&](PassMixer& mixer) {
                    mixer.VoiceSetVolume(v, SetupLevel(setup.volume, v, setup.voices));
                    mixer.VoiceSetPanning(v, SetupLevel(setup.panning, v, setup.voices));
                    mixer.VoiceSetFrequency(v, frequency);
                    mixer.VoicePlay(v, sample, start, kSampleFrames, kLoopBegin, loopEnd, 0, 0, setup.loop);
                });
            }
            mixers.Both(BeginTickNow);
            // Each voice late in its frame, and backwards if asked.
            for (int32_t v = 0; v < setup.voices; ++v)
                mixers.Both([&](PassMixer& mixer) {
                    mixer.ChangeVoice(v, [&](MixerVoice& voice) {
                        voice.position += kPositionOne - 1 - 7 * v;
                        if (!setup.backwards) return;
                        voice.backwards = 1;
                        voice.increment = -voice.increment;
                    });
                });
            for (int32_t chunk : {1, 2, 3, 15, 16, 17, 33, 100, 882, mixers.fast->Inspect().ChunkLimit()}) {
                if (chunk != 1) mixers.Both(BeginTickNow);
                ASSERT_TRUE(RenderAlike(mixers, chunk));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InnerLoops, MixerLoopTest,
                         testing::Values(IntegerLoop::Scalar, IntegerLoop::Ssse3, IntegerLoop::Avx2),
                         [](const testing::TestParamInfo<IntegerLoop>& loop) {
                             switch (loop.param) {
                             case IntegerLoop::Ssse3: return std::string("Ssse3");
                             case IntegerLoop::Avx2: return std::string("Avx2");
                             default: return std::string("Scalar");
                             }
                         });

TEST(MixerReferenceTest, CountStepsAgreesWithThePlainCount) {
    Scenario scenario(7);
    for (int trial = 0; trial < 20000; ++trial) {
        const int32_t position = int32_t(scenario.Uniform(1u << 23, 1u << 24));
        int32_t boundary = int32_t(scenario.Uniform(0, 1u << 25));
        int32_t increment = int32_t(scenario.Uniform(1, scenario.Chance(50) ? 4096 : 1u << 20));
        if (scenario.Chance(50)) increment = -increment;
        // Boundaries that a step lands on, or misses by one, in either direction.
        if (scenario.Chance(40))
            boundary = position + increment * int32_t(scenario.Uniform(0, 8)) + int32_t(scenario.Uniform(0, 2)) - 1;
        const int32_t cap = int32_t(scenario.Uniform(1, 8192));
        ASSERT_EQ(CountSteps(position, boundary, increment, cap),
                  PlainCountSteps(position, boundary, increment, cap))
            << position << " " << boundary << " " << increment << " " << cap;
    }
}

}  // namespace

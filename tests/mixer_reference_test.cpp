#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drivers/mixer.h"
#include "support/mixer_fixture.h"

// The optimised mixing pass against a plain one written step by step, without packed accumulators,
// unrolled loops or guards: both render the same random voices chunk by chunk, and every output byte
// and every voice's state must agree after every chunk.
namespace {

// A mixer whose pass and per-tick preparation the test calls.
class PassMixer : public TestMixer {
public:
    using TestMixer::TestMixer;
    using MixerDriver::MixChunk;
    using MixerDriver::PrepareVoice;
};

// The plain pass. Accumulators are 64-bit so that the test can check that every true sum fits the
// 32 bits the mixer keeps.
class ReferencePass {
public:
    ReferencePass(const SampleStore& storeIn, uint16_t formatIn, int32_t shiftIn)
        : store(storeIn), outputFormat(formatIn), outputShift(shiftIn) {}

    std::vector<uint8_t> MixChunk(std::vector<MixerVoice>& voices, int32_t n) {
        const bool stereo = outputFormat & OUTPUT_STEREO;
        accumulators.assign(size_t(stereo ? 2 * n : n), 0);
        for (MixerVoice& voice : voices)
            if (voice.active) MixVoice(voice, n);
        std::vector<uint8_t> out;
        for (const int64_t sum : accumulators) {
            EXPECT_EQ(sum, int64_t(int32_t(sum))) << "a sum left the 32-bit accumulator";
            const int32_t value = int32_t(sum);
            if (outputFormat & OUTPUT_16BIT) {
                const int16_t sample = int16_t(std::clamp(value >> (16 - outputShift), -32768, 32767));
                uint8_t bytes[2];
                std::memcpy(bytes, &sample, 2);
                out.insert(out.end(), bytes, bytes + 2);
            } else {
                out.push_back(uint8_t(std::clamp(value >> (24 - outputShift), -128, 127) + 128));
            }
        }
        return out;
    }

    static int32_t CountSteps(int32_t position, int32_t boundary, int32_t increment, int32_t cap) {
        const bool passed = increment > 0 ? position > boundary : position < boundary;
        if (passed) return 0;
        const int64_t steps = std::llabs(int64_t(boundary) - position) / std::llabs(int64_t(increment)) + 1;
        return int32_t(std::min<int64_t>(steps, cap));
    }

private:
    void MixVoice(MixerVoice& voice, int32_t n) {
        const int32_t loopLow = int32_t(voice.activeLoopBegin) * 2048;
        const int32_t loopHigh = int32_t(voice.activeLoopEnd) * 2048 - 1;
        const int32_t sampleHigh = int32_t(voice.length) * 2048 - 1;
        const bool stereo = outputFormat & OUTPUT_STEREO;
        size_t frame = 0;
        int32_t r = n;
        while (r > 0) {
            if (!voice.backwards) {
                if (voice.loopOn) {
                    if (voice.position > loopHigh) {
                        if (voice.pingPong) {
                            voice.backwards = 1;
                            voice.increment = -voice.increment;
                            voice.position = int32_t(2 * int64_t(loopHigh) - voice.position);
                        } else {
                            voice.position = voice.position - (loopHigh - loopLow);
                        }
                    }
                } else if (voice.position > sampleHigh) {
                    voice.active = 0;
                    return;
                }
            } else if (voice.loopOn) {
                if (voice.position < loopLow) {
                    if (voice.pingPong) {
                        voice.backwards = 0;
                        voice.increment = -voice.increment;
                        voice.position = int32_t(2 * int64_t(loopLow) - voice.position);
                    } else {
                        voice.position = voice.position + (loopHigh - loopLow);
                    }
                }
            } else if (voice.position < 0) {
                voice.active = 0;
                return;
            }
            // Not in the plain steps: a backwards run that ends a pass just below frame 0 leaves the
            // position negative, and a key change at the next boundary can turn the voice forwards from
            // there, which would read before the sample. The mixer stops such a voice.
            if (voice.position < 0) {
                voice.active = 0;
                return;
            }
            const int8_t* d = store.Data(voice.sampleHandle);
            if (voice.sampleHandle < 0 || voice.sampleHandle > 255 || !d) {
                voice.active = 0;
                return;
            }
            const int32_t boundary = voice.backwards ? (voice.loopOn ? loopLow : 0)
                                                     : (voice.loopOn ? loopHigh : sampleHigh);
            const int32_t s = CountSteps(voice.position, boundary, voice.increment, r);
            if (s == 0) {
                voice.active = 0;
                return;
            }
            if (voice.volume != 0) {
                int32_t position = voice.position;
                for (int32_t k = 0; k < s; ++k) {
                    const int32_t i = position >> 11;
                    const int32_t f = position & 2047;
                    const int32_t lastRead = (outputFormat & OUTPUT_INTERPOLATE) ? i + 1 : i;
                    if (i < 0 || lastRead >= int32_t(store.Length(voice.sampleHandle) + kSampleGuardBytes)) {
                        ADD_FAILURE() << "the plain pass reads frame " << i << " outside the stored block";
                        voice.active = 0;
                        return;
                    }
                    int32_t x = d[i];
                    if (outputFormat & OUTPUT_INTERPOLATE) x = d[i] + (((d[i + 1] - d[i]) * f) >> 11);
                    if (stereo) {
                        accumulators[2 * (frame + size_t(k))] += x * voice.leftVolume * 256;
                        accumulators[2 * (frame + size_t(k)) + 1] += x * voice.rightVolume * 256;
                    } else {
                        accumulators[frame + size_t(k)] += x * voice.leftVolume * 256;
                    }
                    position += voice.increment;
                }
            }
            voice.position = int32_t(voice.position + int64_t(s) * voice.increment);
            frame += size_t(s);
            r -= s;
        }
    }

    const SampleStore& store;
    uint16_t outputFormat;
    int32_t outputShift;
    std::vector<int64_t> accumulators;
};

// The multipliers a tick boundary gives a voice, from its volume, panning and the pool's amplitude.
void ExpectMultipliers(const MixerVoice& voice, int32_t amplitude, bool stereo) {
    const int32_t v = voice.volume;
    const int32_t p = voice.panning;
    if (stereo) {
        const int32_t leftFactor = p < 128 ? 128 : 255 - p;
        const int32_t rightFactor = p < 128 ? p : 128;
        EXPECT_EQ(voice.leftVolume, ((v * leftFactor) / 128) * amplitude / 255);
        EXPECT_EQ(voice.rightVolume, ((v * rightFactor) / 128) * amplitude / 255);
    } else {
        EXPECT_EQ(voice.leftVolume, amplitude * v / 255);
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

    StoredSample Store(PassMixer& mixer, uint32_t length) {
        StoredSample s{};
        s.length = length;
        std::vector<int8_t> frames(length);
        for (int8_t& frame : frames) frame = int8_t(random() >> 24);
        static const uint16_t kLoopKinds[] = {0, SAMPLE_LOOP, SAMPLE_LOOP | SAMPLE_PINGPONG};
        s.format = kLoopKinds[Uniform(0, 2)];
        if (Chance(40)) s.format |= Chance(50) ? SAMPLE_SUSTAIN : SAMPLE_SUSTAIN | SAMPLE_SUSTAIN_PINGPONG;
        Loop(length, s.loopBegin, s.loopEnd);
        Loop(length, s.sustainBegin, s.sustainEnd);
        s.handle = mixer.Store(frames, s.loopBegin, s.loopEnd, SAMPLE_SIGNED | s.format);
        return s;
    }

    uint32_t Frequency(uint32_t most) {
        const uint32_t kind = Uniform(1, 10);
        uint32_t f = kind <= 2 ? Uniform(22, 44100) : kind <= 8 ? Uniform(44100, 200000) : Uniform(200000, 4000000);
        return std::min(f, most);
    }

    // Starts a voice through the driver's operations, as the engine does inside a tick.
    void Play(PassMixer& mixer, int32_t voice, const std::vector<StoredSample>& samples, uint32_t mostFrequency) {
        const StoredSample& s = samples[Uniform(0, uint32_t(samples.size() - 1))];
        int32_t handle = s.handle;
        if (Chance(3)) handle = Chance(50) ? 200 : -1;  // an empty slot, no slot
        mixer.VoiceSetVolume(voice, Chance(10) ? 0 : int32_t(Uniform(1, 255)));
        mixer.VoiceSetPanning(voice, int32_t(Uniform(0, 255)));
        mixer.VoiceSetFrequency(voice, Frequency(mostFrequency));
        mixer.VoicePlay(voice, handle, Uniform(0, s.length - 1), s.length, s.loopBegin, s.loopEnd, s.sustainBegin,
                        s.sustainEnd, s.format);
    }

    // What a tick boundary may bring: new notes, key releases, new levels and pitches.
    void ChangeVoices(PassMixer& mixer, const std::vector<StoredSample>& samples, uint32_t mostFrequency) {
        for (int32_t v = 0; v < mixer.voiceCount; ++v) {
            if (Chance(10)) Play(mixer, v, samples, mostFrequency);
            if (Chance(15)) mixer.VoiceKeyOff(v);
            if (Chance(10)) mixer.VoiceSetVolume(v, int32_t(Uniform(0, 255)));
            if (Chance(10)) mixer.VoiceSetPanning(v, int32_t(Uniform(0, 255)));
            if (Chance(10)) mixer.VoiceSetFrequency(v, Frequency(mostFrequency));
        }
    }

    // Moves a voice somewhere else in its sample, in either direction, as a prepared voice could be.
    void Displace(MixerVoice& voice) {
        if (!voice.active || voice.length == 0) return;
        const uint32_t sampleHigh = voice.length * 2048 - 1;
        if (Chance(30)) {
            voice.backwards = 1;
            voice.increment = -voice.increment;
        }
        if (Chance(50)) voice.position = int32_t(Uniform(0, sampleHigh));
    }

    int32_t ChunkFrames(int32_t limit) {
        const uint32_t kind = Uniform(1, 4);
        if (kind == 1) return int32_t(Uniform(1, 4));
        if (kind == 2) return limit;
        return int32_t(Uniform(1, uint32_t(limit)));
    }

    std::mt19937 random;
};

// Renders chunks with both passes from one prepared state; between chunks a tick boundary may come.
void CompareRenders(Scenario& scenario, PassMixer& mixer, const std::vector<StoredSample>& samples,
                    uint32_t mostFrequency, int32_t chunks) {
    const bool stereo = mixer.outputFormat & OUTPUT_STEREO;
    ReferencePass reference(mixer.sampleStore, mixer.outputFormat, mixer.outputShift);
    std::vector<uint8_t> buffer(size_t(mixer.FramesToBytes(mixer.chunkLimit)));
    for (int32_t chunk = 0; chunk < chunks; ++chunk) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        if (chunk == 0 || scenario.Chance(40)) {
            if (chunk > 0) scenario.ChangeVoices(mixer, samples, mostFrequency);
            for (int32_t v = 0; v < mixer.voiceCount; ++v) {
                mixer.PrepareVoice(mixer.voices[v]);
                if (mixer.voices[v].active) ExpectMultipliers(mixer.voices[v], mixer.voiceAmplitude, stereo);
                if (chunk == 0) scenario.Displace(mixer.voices[v]);
            }
        }
        std::vector<MixerVoice> voices(mixer.voices, mixer.voices + mixer.voiceCount);
        const int32_t n = scenario.ChunkFrames(mixer.chunkLimit);
        const std::vector<uint8_t> expected = reference.MixChunk(voices, n);
        mixer.MixChunk(buffer.data(), n);
        ASSERT_EQ(expected.size(), size_t(mixer.FramesToBytes(n)));
        ASSERT_TRUE(SameBytes(buffer.data(), expected)) << n << " frames";
        for (size_t v = 0; v < voices.size(); ++v) ASSERT_TRUE(SameVoice(mixer.voices[v], voices[v], v));
    }
}

constexpr uint16_t kOutputFormats[] = {
    0, OUTPUT_16BIT, OUTPUT_STEREO, OUTPUT_16BIT | OUTPUT_STEREO,
    OUTPUT_INTERPOLATE, OUTPUT_16BIT | OUTPUT_INTERPOLATE, OUTPUT_STEREO | OUTPUT_INTERPOLATE,
    OUTPUT_16BIT | OUTPUT_STEREO | OUTPUT_INTERPOLATE,
};

TEST(MixerReferenceTest, RandomVoicesRenderAsThePlainPass) {
    for (uint32_t trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Scenario scenario(trial);
        const uint16_t format = kOutputFormats[trial % 8];
        const uint16_t pool = uint16_t(scenario.Uniform(1, 32));
        auto mixer = std::make_unique<PassMixer>(pool, format);
        std::vector<StoredSample> samples;
        for (uint32_t count = scenario.Uniform(1, 6); count > 0; --count) {
            const uint32_t length = scenario.Chance(30) ? scenario.Uniform(1, 20) : scenario.Uniform(21, 5000);
            samples.push_back(scenario.Store(*mixer, length));
        }
        for (int32_t v = 0; v < pool; ++v) scenario.Play(*mixer, v, samples, 0xFFFFFFFFu);
        CompareRenders(scenario, *mixer, samples, 0xFFFFFFFFu, 12);
        if (HasFatalFailure()) return;
    }
}

// The longest sample a voice can address: positions near the top of the signed 32-bit range, steps of
// at most one frame so that one step past the last frame still fits.
TEST(MixerReferenceTest, LongestSampleRendersAsThePlainPass) {
    for (uint32_t trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Scenario scenario(1000 + trial);
        auto mixer = std::make_unique<PassMixer>(uint16_t(scenario.Uniform(1, 4)), kOutputFormats[trial % 8]);
        std::vector<StoredSample> samples = {scenario.Store(*mixer, kMaxSampleFrames)};
        for (int32_t v = 0; v < mixer->voiceCount; ++v) {
            scenario.Play(*mixer, v, samples, mixer->mixRate);
            MixerVoice& voice = mixer->voices[v];
            if (scenario.Chance(70)) voice.start = kMaxSampleFrames - scenario.Uniform(1, 3000);
        }
        CompareRenders(scenario, *mixer, samples, uint32_t(mixer->mixRate), 8);
        if (HasFatalFailure()) return;
    }
}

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
                  ReferencePass::CountSteps(position, boundary, increment, cap))
            << position << " " << boundary << " " << increment << " " << cap;
    }
}

}  // namespace

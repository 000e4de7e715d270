// Mixer speed: nanoseconds per voice-frame for 16-bit stereo output with 1, 8 and 32 looping voices, in
// the default sound and with each interpolation, in floating point (linear over 8-bit samples, the
// others over 16-bit ones), and the nearest frames in floating point as tracker playback mixes them; 8
// voices of each floating-point sound through the resonant filter, against the same unfiltered; and the
// default sound's integer loops side by side, taking turns, each against the scalar one.
// Run a Release build: build/bench/mixer_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/offline_driver.h"
#include "drivers/output_format.h"
#include "io/memory_input.h"

namespace {

constexpr uint32_t kSampleFrames = 10000;  // of 16-bit values
constexpr int32_t kBufferFrames = 4096;

// A noise-like looping sample, the same on every run.
std::vector<uint8_t> SampleBytes() {
    std::vector<uint8_t> bytes(2 * kSampleFrames);
    uint32_t state = 1;
    for (uint8_t& b : bytes) {
        state = state * 214013u + 2531011u;
        b = uint8_t(state >> 16);
    }
    return bytes;
}

// The sounds of the second argument: 0..3 the interpolations, 4 tracker playback's nearest frames.
constexpr int64_t kTrackerNearest = 4;
// The filter of the third argument's voices (1), in 1/256 steps: about 830 Hz, with resonance.
constexpr int32_t kBenchCutoff = 64 * 256;
constexpr int32_t kBenchResonance = 64;

Sound SoundNumber(int64_t number) {
    Sound sound;
    sound.interpolation = Interpolation(number);
    sound.sixteenBitSamples = number >= int64_t(Interpolation::Cubic);
    if (number == kTrackerNearest) {
        sound.interpolation = Interpolation::Nearest;
        sound.panLaw = PanLaw::Tracker;
    }
    return sound;
}

// A mixer playing so many looping voices of the sample, with steps from about half a frame to about 2.4
// frames per output frame, as notes spread over octaves.
std::unique_ptr<OfflineDriver> LoopingVoices(const std::vector<uint8_t>& bytes, int voices, const Sound& sound,
                                             IntegerLoop loop) {
    auto mixer = std::make_unique<OfflineDriver>(kOutputMixRate, kOutputFormat, loop);
    mixer->SetSound(sound);
    mixer->Init();
    QINPUT_MEM stream(bytes.data(), uint32_t(bytes.size()));
    const int32_t sample = mixer->SampleLoad(stream, kSampleFrames, 1000, kSampleFrames,
                                             SAMPLE_16BIT | SAMPLE_SIGNED | SAMPLE_LOOP);
    mixer->PlayStart();
    mixer->SetBpm(125);
    for (int v = 0; v < voices; ++v) {
        const int32_t voice = mixer->VoiceAlloc();
        mixer->VoiceSetVolume(voice, 160 + v * 3);
        mixer->VoiceSetPanning(voice, (v * 37) % 256);
        mixer->VoiceSetFrequency(voice, 22050 + uint32_t(v) * 2700);
        mixer->VoicePlay(voice, sample, uint32_t(v) * 300, kSampleFrames, 1000, kSampleFrames, 0, 0, SAMPLE_LOOP);
    }
    return mixer;
}

bool AllPlaying(OfflineDriver& mixer, int voices) {
    for (int v = 0; v < voices; ++v)
        if (!mixer.VoiceIsPlaying(v)) return false;
    return true;
}

void BM_MixStereo16(benchmark::State& state) {
    const int voices = int(state.range(0));
    const std::vector<uint8_t> bytes = SampleBytes();
    const std::unique_ptr<OfflineDriver> mixer =
        LoopingVoices(bytes, voices, SoundNumber(state.range(1)), IntegerLoop::Fast);
    if (state.range(2) != 0)
        for (int v = 0; v < voices; ++v) mixer->VoiceSetFilter(v, kBenchCutoff, kBenchResonance);
    std::vector<int16_t> buffer(size_t(kBufferFrames) * 2);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        mixer->MixBytes(buffer.data(), mixer->FramesToBytes(kBufferFrames));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - begin;
    if (!AllPlaying(*mixer, voices)) state.SkipWithError("a voice stopped: the figure would be too low");
    const double voiceFrames = double(state.iterations()) * kBufferFrames * voices;
    state.counters["ns_per_voice_frame"] = benchmark::Counter(elapsed.count() / voiceFrames);
}

// Voices; the sound: 0 default, 1 linear, 2 cubic, 3 sinc, 4 nearest in floating point; filtered or not.
BENCHMARK(BM_MixStereo16)->ArgsProduct({{1, 8, 32}, {0, 1, 2, 3, 4}, {0}});
BENCHMARK(BM_MixStereo16)->ArgsProduct({{8}, {1, 2, 3, 4}, {1}});

struct NamedLoop {
    const char* name;
    IntegerLoop loop;
};

// The default sound's integer loops, one mixer each, rendering in turns: nanoseconds per voice-frame
// of each this processor has (name_ns) and its time against the scalar loop's (name_vs_scalar), the
// scalar loop being the fast one before the vector loops.
void BM_IntegerLoops(benchmark::State& state) {
    static const NamedLoop kLoops[] = {{"scalar", IntegerLoop::Scalar},
                                       {"plain", IntegerLoop::Plain},
                                       {"ssse3", IntegerLoop::Ssse3},
                                       {"avx2", IntegerLoop::Avx2}};
    const int voices = int(state.range(0));
    const std::vector<uint8_t> bytes = SampleBytes();
    std::vector<const NamedLoop*> loops;
    std::vector<std::unique_ptr<OfflineDriver>> mixers;
    for (const NamedLoop& loop : kLoops) {
        if (!IntegerLoopAvailable(loop.loop)) continue;
        loops.push_back(&loop);
        mixers.push_back(LoopingVoices(bytes, voices, Sound{}, loop.loop));
    }
    std::vector<double> nanoseconds(mixers.size(), 0);
    std::vector<int16_t> buffer(size_t(kBufferFrames) * 2);
    for (auto _ : state) {
        for (size_t i = 0; i < mixers.size(); ++i) {
            const auto begin = std::chrono::steady_clock::now();
            mixers[i]->MixBytes(buffer.data(), mixers[i]->FramesToBytes(kBufferFrames));
            benchmark::DoNotOptimize(buffer.data());
            benchmark::ClobberMemory();
            const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - begin;
            nanoseconds[i] += elapsed.count();
        }
    }
    const double voiceFrames = double(state.iterations()) * kBufferFrames * voices;
    for (size_t i = 0; i < mixers.size(); ++i) {
        if (!AllPlaying(*mixers[i], voices)) state.SkipWithError("a voice stopped: the figure would be too low");
        const std::string name = loops[i]->name;
        state.counters[name + "_ns"] = benchmark::Counter(nanoseconds[i] / voiceFrames);
        if (i > 0) state.counters[name + "_vs_scalar"] = benchmark::Counter(nanoseconds[i] / nanoseconds[0]);
    }
}

BENCHMARK(BM_IntegerLoops)->Arg(8)->Arg(32);

}  // namespace

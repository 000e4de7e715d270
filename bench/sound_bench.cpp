// What each sound costs and what it gives. Cost: one pass of each real module (with the full format, so
// that every one loads) rendered to 16-bit stereo in each sound, its render CPU (the load not counted)
// against the default sound's, the fastest of seven runs each, the sounds taking turns so that the
// machine's load falls on all of them alike. Purity and clicks: the probes of the tests (a looped
// 16-bit sine of 64 frames a cycle, C-5 at 44,100 Hz): the THD+N of each probe note in 16-bit and in
// float output, and the click probe's largest step against the sine's own.
// Run a Release build: build/bench/sound_bench (the cost needs the real modules: ../shared/modules, or
// the folder TARNEL_MODULES names; the probes need nothing).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/memory_input.h"
#include "player/song_renderer.h"
#include "support/file_bytes.h"
#include "support/real_modules.h"
#include "support/sound_probe.h"

namespace {

constexpr uint32_t kBlockFrames = 16384;
constexpr int kRuns = 7;

struct NamedSound {
    const char* name;
    Sound sound;
};

Sound With(void (*change)(Sound&)) {
    Sound sound;
    change(sound);
    return sound;
}

// The default, each setting on its own, and the best.
const std::vector<NamedSound>& Sounds() {
    static const std::vector<NamedSound> sounds = {
        {"default", Sound{}},
        {"linear", With([](Sound& s) { s.interpolation = Interpolation::Linear; })},
        {"cubic", With([](Sound& s) { s.interpolation = Interpolation::Cubic; })},
        {"sinc", With([](Sound& s) { s.interpolation = Interpolation::Sinc; })},
        {"16bit", With([](Sound& s) { s.sixteenBitSamples = true; })},
        {"stereo", With([](Sound& s) { s.stereoSamples = true; })},
        {"ramp64", With([](Sound& s) { s.rampFrames = 64; })},
        {"separation150", With([](Sound& s) { s.stereoSeparation = 150; })},
        {"best", Sound::Best()},
    };
    return sounds;
}

// CPU seconds of one pass rendered from a song just loaded.
double RenderSeconds(const std::vector<uint8_t>& bytes, const Sound& sound) {
    QINPUT_MEM input(bytes.data(), uint32_t(bytes.size()));
    LoadOptions options;
    options.fullFormat = true;
    SongRenderer renderer(input, options, 1, kOutputMixRate, kOutputFormat, 0, sound);
    std::vector<int16_t> block(2 * kBlockFrames);
    const std::clock_t begin = std::clock();
    while (!renderer.Ended()) renderer.Render(block.data(), kBlockFrames);
    return double(std::clock() - begin) / CLOCKS_PER_SEC;
}

void CostOfEachSound(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    std::vector<double> fastest(Sounds().size(), 1e9);
    for (auto _ : state)
        for (size_t i = 0; i < Sounds().size(); ++i)
            fastest[i] = std::min(fastest[i], RenderSeconds(bytes, Sounds()[i].sound));
    state.counters["default_ms"] = 1000 * fastest[0];
    for (size_t i = 1; i < Sounds().size(); ++i) state.counters[Sounds()[i].name] = fastest[i] / fastest[0];
}

void ProbesOfASound(benchmark::State& state, const Sound& sound) {
    for (auto _ : state) {
        for (const ProbeNote& note : ProbeNotes()) {
            const ProbeRender sixteen = RenderSineProbe(note.note, sound, false);
            const ProbeRender floats = RenderSineProbe(note.note, sound, true);
            state.counters[std::string(note.name) + "_dB"] = ThdPlusNoiseDb(sixteen.left, sixteen.cyclesPerFrame);
            state.counters[std::string(note.name) + "_float_dB"] = ThdPlusNoiseDb(floats.left, floats.cyclesPerFrame);
        }
        state.counters["click"] = ClickProbeRatio(sound);
    }
}

int RegisterBenchmarks() {
    int registered = 0;
    for (const NamedSound& named : Sounds()) {
        const Sound sound = named.sound;
        benchmark::RegisterBenchmark((std::string("probes/") + named.name).c_str(),
                                     [sound](benchmark::State& s) { ProbesOfASound(s, sound); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        ++registered;
    }
    for (const std::string& path : RealModulePaths()) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(ReadFileBytes(path));
        const std::string name = "cost/" + std::filesystem::path(path).stem().string();
        benchmark::RegisterBenchmark(name.c_str(), [bytes](benchmark::State& s) { CostOfEachSound(s, *bytes); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kRuns);
    }
    return registered;
}

const int registered = RegisterBenchmarks();

}  // namespace

// The cost of a song's time against a full render of it, per real module (with the full format, so that
// every one loads): working out its length, and seeking. Seeks are timed one by one: 200 to frames
// spread over the song after it has been rendered through once (its snapshots kept), and one on a song
// just opened to its last frame, the farthest a seek goes beyond what has been rendered.
// Run a Release build: build/bench/time_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "io/memory_input.h"
#include "player/it_module.h"
#include "player/song_renderer.h"
#include "player/song_timing.h"
#include "support/file_bytes.h"
#include "support/real_modules.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSeeks = 200;
constexpr uint32_t kBlockFrames = 16384;

double Milliseconds(Clock::duration elapsed) { return std::chrono::duration<double, std::milli>(elapsed).count(); }

std::unique_ptr<SongRenderer> Open(const std::vector<uint8_t>& bytes) {
    QINPUT_MEM input(bytes.data(), uint32_t(bytes.size()));
    LoadOptions options;
    options.fullFormat = true;
    return std::make_unique<SongRenderer>(input, options, 1);
}

void TimeOfASong(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> block(2 * kBlockFrames);
    double render = 0, duration = 0, median = 0, worst = 0, farthest = 0;
    for (auto _ : state) {
        const std::unique_ptr<SongRenderer> renderer = Open(bytes);
        auto begin = Clock::now();
        while (!renderer->Ended()) renderer->Render(block.data(), kBlockFrames);
        render = Milliseconds(Clock::now() - begin);

        begin = Clock::now();
        const uint64_t length = SongDuration(renderer->Module().SongRecords(), renderer->Module().Rules(), kOutputMixRate, SongStart{}, 1);
        duration = Milliseconds(Clock::now() - begin);
        benchmark::DoNotOptimize(length);

        std::mt19937 random(1);
        std::vector<double> seeks;
        for (int i = 0; i < kSeeks; ++i) {
            const uint64_t frame = random() % length;
            begin = Clock::now();
            renderer->SeekTo(frame);
            seeks.push_back(Milliseconds(Clock::now() - begin));
        }
        std::sort(seeks.begin(), seeks.end());
        median = seeks[seeks.size() / 2];
        worst = seeks.back();

        const std::unique_ptr<SongRenderer> fresh = Open(bytes);
        begin = Clock::now();
        fresh->SeekTo(length - 1);
        farthest = Milliseconds(Clock::now() - begin);
    }
    state.counters["render_ms"] = render;
    state.counters["length_pct"] = 100 * duration / render;
    state.counters["seek_median_pct"] = 100 * median / render;
    state.counters["seek_worst_pct"] = 100 * worst / render;
    state.counters["seek_beyond_pct"] = 100 * farthest / render;
}

int RegisterModules() {
    int registered = 0;
    for (const std::string& path : RealModulePaths()) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(ReadFileBytes(path));
        const std::string name = std::filesystem::path(path).stem().string();
        benchmark::RegisterBenchmark(name.c_str(), [bytes](benchmark::State& s) { TimeOfASong(s, *bytes); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        ++registered;
    }
    if (registered == 0) std::fprintf(stderr, "time_bench: no module in %s\n", RealModulesDir().c_str());
    return registered;
}

const int registered = RegisterModules();

}  // namespace

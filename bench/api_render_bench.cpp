// What the C API costs: one pass of each real module rendered through tarnel_render, against the same
// pass through the offline renderer's own loop (SongRenderer::Render), in blocks of 16,384 frames as
// tarnel-render asks for them. The load is not timed. Each benchmark reports its song seconds per
// second of CPU ("x realtime"); the two of a module should differ by less than 2 %.
// Run a Release build: build/bench/api_render_bench (it needs the real modules: ../shared/modules, or
// the folder TARNEL_MODULES names).

#include <benchmark/benchmark.h>

#include <tarnel/tarnel.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/memory_input.h"
#include "player/song_renderer.h"
#include "support/file_bytes.h"
#include "support/real_modules.h"

namespace {

constexpr size_t kBlockFrames = 16384;
constexpr double kFrameRate = 44100;

void ReportSpeed(benchmark::State& state, size_t frames) {
    state.counters["x realtime"] =
        benchmark::Counter(double(frames) / kFrameRate, benchmark::Counter::kIsIterationInvariantRate);
}

void ThroughTheApi(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> block(2 * kBlockFrames);
    size_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tarnel_song* song = nullptr;
        tarnel_open_memory(bytes.data(), bytes.size(), nullptr, &song);
        state.ResumeTiming();
        frames = 0;
        for (size_t got = kBlockFrames; got == kBlockFrames;) {
            got = tarnel_render(song, block.data(), kBlockFrames);
            frames += got;
        }
        state.PauseTiming();
        tarnel_close(song);
        state.ResumeTiming();
    }
    ReportSpeed(state, frames);
}

void ThroughTheRenderer(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> block(2 * kBlockFrames);
    size_t frames = 0;
    LoadOptions quiet;
    quiet.summary = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        QINPUT_MEM input(bytes.data(), uint32_t(bytes.size()));
        auto renderer = std::make_unique<SongRenderer>(input, quiet, 1);
        state.ResumeTiming();
        frames = 0;
        for (size_t got = kBlockFrames; got == kBlockFrames;) {
            got = renderer->Render(block.data(), uint32_t(kBlockFrames));
            frames += got;
        }
        state.PauseTiming();
        renderer.reset();
        state.ResumeTiming();
    }
    ReportSpeed(state, frames);
}

// The modules of the folder that load by default; without one, nothing is registered, and the program
// says why before it fails for having measured nothing.
int RegisterModules() {
    int registered = 0;
    for (const std::string& path : RealModulePaths()) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(ReadFileBytes(path));
        tarnel_song* song = nullptr;
        if (tarnel_open_memory(bytes->data(), bytes->size(), nullptr, &song) != TARNEL_OK) continue;
        tarnel_close(song);
        ++registered;
        const std::string name = std::filesystem::path(path).stem().string();
        benchmark::RegisterBenchmark((name + "/api").c_str(), [bytes](benchmark::State& s) { ThroughTheApi(s, *bytes); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/renderer").c_str(),
                                     [bytes](benchmark::State& s) { ThroughTheRenderer(s, *bytes); })
            ->Unit(benchmark::kMillisecond);
    }
    if (registered == 0)
        std::fprintf(stderr, "api_render_bench: no module in %s loads without the full format\n",
                     RealModulesDir().c_str());
    return registered;
}

const int registered = RegisterModules();

}  // namespace

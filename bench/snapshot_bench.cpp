// The cost of the playback state as one value: the size of a renderer's snapshot, and the time to take
// one and to restore one, on a song of the fixture writer's rendered for a second.
// Run a Release build: build/bench/snapshot_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "player/song_renderer.h"
#include "support/it_writer.h"

namespace {

constexpr uint32_t kFramesBefore = 44100;

std::unique_ptr<SongRenderer> RenderedSong() {
    ItSong song;
    ItSample sample;
    sample.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP;
    sample.data.assign(1000, 0x30);
    sample.loopEnd = 1000;
    song.samples = {sample};
    ItPattern pattern;
    for (int channel = 0; channel < 16; ++channel) pattern.cells.push_back({0, channel, 48 + channel, 1, -1, -1, -1});
    song.patterns = {pattern};
    MemoryStream file(BuildItFile(song));
    LoadOptions options;
    options.summary = nullptr;
    auto renderer = std::make_unique<SongRenderer>(file.Stream(), options, 0);
    std::vector<int16_t> frames(size_t(kFramesBefore) * 2);
    renderer->Render(frames.data(), kFramesBefore);
    return renderer;
}

void BM_TakeSnapshot(benchmark::State& state) {
    const std::unique_ptr<SongRenderer> renderer = RenderedSong();
    auto snapshot = std::make_unique<SongRenderer::Snapshot>(renderer->TakeSnapshot());
    for (auto _ : state) {
        *snapshot = renderer->TakeSnapshot();
        benchmark::DoNotOptimize(snapshot.get());
        benchmark::ClobberMemory();
    }
    state.counters["snapshot_bytes"] = benchmark::Counter(double(sizeof(SongRenderer::Snapshot)));
}

void BM_RestoreSnapshot(benchmark::State& state) {
    const std::unique_ptr<SongRenderer> renderer = RenderedSong();
    const auto snapshot = std::make_unique<SongRenderer::Snapshot>(renderer->TakeSnapshot());
    for (auto _ : state) {
        renderer->RestoreSnapshot(*snapshot);
        benchmark::ClobberMemory();
    }
    state.counters["snapshot_bytes"] = benchmark::Counter(double(sizeof(SongRenderer::Snapshot)));
}

BENCHMARK(BM_TakeSnapshot);
BENCHMARK(BM_RestoreSnapshot);

}  // namespace

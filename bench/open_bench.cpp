// What the hardest files to load cost to open, against the load's bound of 0.3 s per MB plus 0.05 s:
// files whose records all point at the same bytes or at none, made with the tests' fixture writer, each
// opened through the C API (the load, the subsongs and the length) from memory and closed. The counter
// `s_per_MB` is the fastest open's seconds per megabyte of the file, `of_bound` its time against the
// bound for the file's size.
// Run a Release build: build/bench/open_bench

#include <benchmark/benchmark.h>

#include <tarnel/tarnel.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/it_writer.h"

namespace {

constexpr double kBoundSecondsPerMegabyte = 0.3;
constexpr double kBoundFixedSeconds = 0.05;
constexpr uint16_t kMostRecords = 65535;

// A file whose pattern table holds 65535 entries, all `offset`, followed by `body` there: the header
// and order list of the writer's, the table written here.
std::vector<uint8_t> PatternsAt(const std::vector<uint8_t>& body) {
    ItSong song;
    song.patNum = kMostRecords;
    ItLayout layout;
    std::vector<uint8_t> bytes = BuildItFile(song, &layout);
    bytes.resize(layout.offsetTables);
    const uint32_t offset = body.empty() ? 0 : uint32_t(layout.offsetTables + 4u * kMostRecords);
    for (uint32_t i = 0; i < kMostRecords; ++i)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(offset >> shift));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// 65535 patterns whose offsets are all 0: each an empty pattern of 64 rows, none taking a byte (262 KB).
std::vector<uint8_t> EmptyPatterns() { return PatternsAt({}); }

// 65535 patterns whose offsets all point at one full pattern of 200 rows.
std::vector<uint8_t> SharedPattern() {
    ItSong song;
    ItPattern pattern;
    pattern.rowCount = 200;
    for (int row = 0; row < 200; ++row)
        for (int channel = 0; channel < 64; channel += 8) pattern.cells.push_back({row, channel, 60, 1, 32, 4, 0x11});
    song.patterns = {pattern};
    ItLayout layout;
    const std::vector<uint8_t> bytes = BuildItFile(song, &layout);
    return PatternsAt(std::vector<uint8_t>(bytes.begin() + layout.patterns[0], bytes.end()));
}

void Open(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    double fastest = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tarnel_song* song = nullptr;
        const tarnel_status status = tarnel_open_memory(bytes.data(), bytes.size(), nullptr, &song);
        tarnel_close(song);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < fastest) fastest = seconds;
        state.counters["status"] = status;
    }
    const double megabytes = double(bytes.size()) / 1e6;
    state.counters["MB"] = megabytes;
    state.counters["s_per_MB"] = fastest / megabytes;
    state.counters["of_bound"] = fastest / (kBoundSecondsPerMegabyte * megabytes + kBoundFixedSeconds);
}

}  // namespace

BENCHMARK_CAPTURE(Open, EmptyPatterns, EmptyPatterns())->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Open, SharedPattern, SharedPattern())->Unit(benchmark::kMillisecond)->Iterations(5);

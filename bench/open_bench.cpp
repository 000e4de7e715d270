// What the hardest files to load cost to open, against the load's bound of 0.3 s per MB plus 0.05 s:
// files whose records all point at the same bytes or at none, made with the tests' fixture writer, each
// opened through the C API with the full format (the load, the subsongs and the length) from memory and
// closed. The counter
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

// A file whose pattern table holds 65535 entries followed by `body`: pattern i at the body's start plus
// i * step (none at all, offset 0, for an empty body). The header and order list are the writer's, the
// table is written here.
std::vector<uint8_t> PatternsAt(const std::vector<uint8_t>& body, uint32_t step = 0) {
    ItSong song;
    song.patNum = kMostRecords;
    ItLayout layout;
    std::vector<uint8_t> bytes = BuildItFile(song, &layout);
    bytes.resize(layout.offsetTables);
    const uint32_t first = body.empty() ? 0 : uint32_t(layout.offsetTables + 4u * kMostRecords);
    for (uint32_t i = 0; i < kMostRecords; ++i) {
        const uint32_t offset = body.empty() ? 0 : first + i * step;
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(offset >> shift));
    }
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// 65535 patterns whose offsets are all 0: each an empty pattern of 64 rows, none taking a byte (262 KB).
std::vector<uint8_t> EmptyPatterns() { return PatternsAt({}); }

// 65535 patterns two bytes apart in a run of C8 00: each reads a header of 200 packed bytes and 200 rows,
// and the packed bytes fill its first row, so that it decodes 200 rows out of almost nothing.
std::vector<uint8_t> OverlappingPatterns() {
    std::vector<uint8_t> run;
    for (uint32_t i = 0; i < kMostRecords + 110; ++i) run.insert(run.end(), {0xC8, 0x00});
    return PatternsAt(run, 2);
}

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

// 4000 samples whose headers all name one block of sample data: 64K frames plain, or 32K frames
// compressed (16-bit, so that every value is decoded).
std::vector<uint8_t> SharedSampleData(bool compressed) {
    ItSong song;
    std::vector<int16_t> values(32768);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t((i * 7919) % 60000 - 30000);
    ItSample sample;
    if (compressed) {
        sample = CompressedItSample(values, true, false);
    } else {
        sample.data.assign(65536, 0x40);
    }
    song.samples.assign(4000, ItSample{});
    song.samples[0] = sample;
    song.patterns.resize(1);
    ItLayout layout;
    BuildItFile(song, &layout);
    for (ItSample& each : song.samples) {
        each.flags = sample.flags;
        each.convertFlags = sample.convertFlags;
        each.length = compressed ? uint32_t(values.size()) : 65536u;
        each.dataOffset = layout.sampleData[0];
    }
    return BuildItFile(song);
}

void Open(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    double fastest = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tarnel_song* song = nullptr;
        tarnel_settings settings;
        tarnel_settings_init(&settings);
        settings.flags = TARNEL_FULL_FORMAT;
        const tarnel_status status = tarnel_open_memory(bytes.data(), bytes.size(), &settings, &song);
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
BENCHMARK_CAPTURE(Open, OverlappingPatterns, OverlappingPatterns())->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Open, SharedSampleData, SharedSampleData(false))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Open, SharedCompressedSample, SharedSampleData(true))->Unit(benchmark::kMillisecond)->Iterations(5);

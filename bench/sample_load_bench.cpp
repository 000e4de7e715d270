// Load speed of compressed samples: the same module loaded with its samples stored compressed and
// stored plainly, from memory into the offline mixer's sample store, module built and destroyed each
// time. A module made by the fixture writer (8-bit and 16-bit samples, both variants), and pingus-4.it
// from the real modules when they are there (../shared/modules, or the folder TARNEL_MODULES names),
// its plain twin holding the same frames.
// Run a Release build: build/bench/sample_load_bench

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drivers/offline_driver.h"
#include "io/memory_input.h"
#include "loaders/compressed_sample.h"
#include "loaders/sample.h"
#include "player/it_loader.h"
#include "player/it_module.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/real_modules.h"

namespace {

// A decaying tone of two partials with a little noise, as recorded instruments are.
std::vector<int16_t> Tone(size_t frames, double amplitude, double period) {
    std::vector<int16_t> values(frames);
    uint32_t state = 1;
    for (size_t i = 0; i < frames; ++i) {
        state = state * 214013u + 2531011u;
        const double decay = std::exp(-2 * double(i) / double(frames));
        const double wave = std::sin(2 * M_PI * i / period) + 0.3 * std::sin(6 * M_PI * i / period);
        const double noise = double(int((state >> 16) % 5) - 2) / 2000;
        values[i] = int16_t(std::lround(amplitude * (decay * wave / 1.3 + noise)));
    }
    return values;
}

// Compressed as an encoder does that changes the width only for runs of narrower values.
ItSample CompressedSample(const std::vector<int16_t>& values, bool sixteenBit, bool twiceSummed) {
    ItSample sample = CompressedItSample(values, sixteenBit, twiceSummed);
    sample.data = CompressSampleChannel(values, sixteenBit, twiceSummed, nullptr, 16);
    return sample;
}

ItSample PlainSample(const std::vector<int16_t>& values, bool sixteenBit) {
    ItSample sample;
    sample.flags = SAMPLE_HEADER_HAS_DATA | (sixteenBit ? SAMPLE_HEADER_16BIT : 0);
    for (const int16_t value : values) {
        if (sixteenBit) sample.data.push_back(uint8_t(value));
        sample.data.push_back(uint8_t(sixteenBit ? uint16_t(value) >> 8 : uint8_t(value)));
    }
    return sample;
}

// Eight samples, 330,000 frames in all; compressed, the 16-bit ones in the second variant.
std::vector<uint8_t> FixtureModule(bool compressed) {
    ItSong song;
    for (int i = 0; i < 8; ++i) {
        const bool sixteenBit = i % 2 == 1;
        const std::vector<int16_t> tone = Tone(size_t(20000 + 5000 * i), sixteenBit ? 20000 : 100, 90.0 + 37 * i);
        song.samples.push_back(compressed ? CompressedSample(tone, sixteenBit, sixteenBit) : PlainSample(tone, sixteenBit));
    }
    ItPattern pattern;
    for (int row = 0; row < 64; row += 4) pattern.cells.push_back({row, row % 8, 48 + row % 24, 1 + row % 8, 64});
    song.patterns = {pattern, pattern};
    song.orders = {0, 1, 255};
    return BuildItFile(song);
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// The real module with every compressed 8-bit sample decoded and stored plainly at the end of the file.
std::vector<uint8_t> PlainTwin(std::vector<uint8_t> bytes) {
    const uint32_t orders = bytes[32] | uint32_t(bytes[33]) << 8;
    const uint32_t instruments = bytes[34] | uint32_t(bytes[35]) << 8;
    const uint32_t samples = bytes[36] | uint32_t(bytes[37]) << 8;
    const std::vector<uint8_t> original = bytes;
    for (uint32_t i = 0; i < samples; ++i) {
        const uint32_t header = U32(original, 192 + orders + 4 * (instruments + i));
        if ((original[header + 18] & (SAMPLE_HEADER_COMPRESSED | SAMPLE_HEADER_16BIT)) != SAMPLE_HEADER_COMPRESSED) continue;
        QINPUT_MEM stream(original.data(), uint32_t(original.size()));
        stream.littleEndian = 1;
        stream.Seek(int32_t(U32(original, header + 72)), 0);
        const uint32_t length = U32(original, header + 48);
        std::vector<int8_t> values;
        DecodeCompressedChannel(stream, uint32_t(original.size()), false, length, length, 0, values);
        bytes[header + 18] &= uint8_t(~SAMPLE_HEADER_COMPRESSED);
        PutU32(bytes, header + 72, uint32_t(bytes.size()));
        bytes.insert(bytes.end(), values.begin(), values.end());
    }
    return bytes;
}

// Standard output goes nowhere while loads print their summaries, and comes back for the report.
class QuietOutput {
public:
    QuietOutput() : saved(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) saved = -1;
    }
    ~QuietOutput() {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }

private:
    int saved;
};

void LoadRepeatedly(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    OfflineDriver driver;
    driver.Init();
    LoadOptions options;
    options.fullFormat = true;
    QuietOutput quiet;
    for (auto _ : state) {
        QINPUT_MEM stream(bytes.data(), uint32_t(bytes.size()));
        std::unique_ptr<ItModule> module = ItLoad(driver, stream, options);
        benchmark::DoNotOptimize(module.get());
    }
    state.counters["file_kb"] = double(bytes.size()) / 1024;
}

void BM_LoadFixture(benchmark::State& state) {
    static const std::vector<uint8_t> plain = FixtureModule(false);
    static const std::vector<uint8_t> compressed = FixtureModule(true);
    LoadRepeatedly(state, state.range(0) ? compressed : plain);
}

// The fastest of the repetitions (--benchmark_repetitions=N) is the figure least moved by other load
// on the machine.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(BM_LoadFixture)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

// pingus-4.it and its plain twin, when the real modules are there; else left out, saying so.
int RegisterPingus4() {
    const std::string path = RealModulesDir() + "/pingus-4.it";
    auto compressed = std::make_shared<const std::vector<uint8_t>>(ReadFileBytes(path));
    if (compressed->empty()) {
        std::fprintf(stderr, "sample_load_bench: %s not found; BM_LoadPingus4 is left out\n", path.c_str());
        return 0;
    }
    auto plain = std::make_shared<const std::vector<uint8_t>>(PlainTwin(*compressed));
    benchmark::RegisterBenchmark("BM_LoadPingus4", [compressed, plain](benchmark::State& state) {
        LoadRepeatedly(state, state.range(0) ? *compressed : *plain);
    })->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
    return 1;
}

const int pingus4Registered = RegisterPingus4();

}  // namespace

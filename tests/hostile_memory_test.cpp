#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "drivers/offline_driver.h"
#include "io/memory_input.h"
#include "io/quovel_exception.h"
#include "loaders/load_limits.h"
#include "loaders/pattern.h"
#include "loaders/sample.h"
#include "player/it_loader.h"
#include "player/it_module.h"
#include "support/file_bytes.h"
#include "support/hostile_play.h"
#include "support/it_writer.h"
#include "support/shared_records.h"
#include "support/real_modules.h"

// The memory and work rules: a file of N bytes takes at most a small multiple of N plus a fixed amount
// of memory, and its load reads at most a small multiple of N plus a fixed amount of bytes. Every
// allocation of this test program is counted, and the peak while a hostile file is loaded and played
// is held against that bound. The files are the ones built to claim the most: many records sharing one
// big record, lengths far past the end, the largest counts a header can hold. The bytes a load reads
// stand for its time: every value decoded comes from them, and no test here measures a clock.

namespace {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

// Size kept in front of each block; 16 bytes keep the block aligned for any fundamental type.
constexpr size_t kPrefixBytes = 16;

void* CountedAllocate(size_t size) {
    void* block = std::malloc(size + kPrefixBytes);
    if (block == nullptr) return nullptr;
    *static_cast<size_t*>(block) = size;
    const int64_t live = liveBytes += int64_t(size);
    int64_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + kPrefixBytes;
}

void CountedFree(void* pointer) {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kPrefixBytes;
    liveBytes -= int64_t(*static_cast<size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(size_t size) {
    if (void* block = CountedAllocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, size_t) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { CountedFree(pointer); }

namespace {

// What a load and a short play may take besides the song: the driver, the module object, the mix
// buffer and the stream.
constexpr int64_t kPlayerBytes = 2 << 20;
// The rule as this test holds it: the loader's budget for the song's blocks, twice over for the record
// arrays that hold them (an instrument or sample record in memory is about ten times the 80 to 550
// bytes it takes in the file), plus the budget's fixed part, the largest pattern array a header can
// ask for (patterns take no bytes of the file when their offset is 0), and the player.
constexpr int64_t kRuleBytesPerFileByte = 2 * int64_t(kBudgetBytesPerFileByte);
constexpr int64_t kRuleFixedBytes = int64_t(kBudgetFixedBytes) + 0xFFFF * int64_t(sizeof(Pattern)) + kPlayerBytes;
constexpr int32_t kTicks = 24;

// Peak bytes taken above what was live before the load.
int64_t PeakOfLoadAndPlay(const std::vector<uint8_t>& bytes, HostilePlayResult* result) {
    testing::internal::CaptureStdout();
    const int64_t before = liveBytes.load();
    peakBytes = before;
    *result = LoadAndPlay(bytes.data(), bytes.size(), kTicks);
    const int64_t peak = peakBytes.load() - before;
    testing::internal::GetCapturedStdout();
    return peak;
}

HostilePlayResult ExpectWithinRule(const std::string& name, const std::vector<uint8_t>& bytes) {
    SCOPED_TRACE(name);
    HostilePlayResult result;
    const int64_t peak = PeakOfLoadAndPlay(bytes, &result);
    const int64_t bound = kRuleBytesPerFileByte * int64_t(bytes.size()) + kRuleFixedBytes;
    EXPECT_LE(peak, bound) << bytes.size() << "-byte file, " << (result.loaded ? "loaded" : result.failure);
    EXPECT_TRUE(result.loaded || IsSystemMessage(result.failure.c_str())) << result.failure;
    return result;
}

// Compressed samples claiming 4G frames: 64 values of a wave; one block whose bits decode to the most
// values they can (width 1 from the start, one bit a value); a stereo sample whose left channel is a
// run of empty blocks, walked over to find the right one (the budget bounds the walks too: thousands of
// samples walking the whole run each would take minutes).
ItSample CompressedClaiming() {
    std::vector<int16_t> wave(64);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = int16_t(i % 16 * 8);
    ItSample sample = CompressedItSample(wave, false, false);
    sample.length = 0xFFFFFFFF;
    return sample;
}

ItSample CompressedOneBitValues() {
    ItSample sample = CompressedClaiming();
    sample.data = {0x00, 0x10, 0x00, 0x01};  // 4096 bytes; 0x100 at width 9 changes to width 1
    sample.data.resize(2 + 4096, 0x00);
    return sample;
}

ItSample CompressedStereoEmptyBlocks() {
    ItSample sample = CompressedClaiming();
    sample.flags |= SAMPLE_HEADER_STEREO;
    sample.data.assign(2 * 30000, 0x00);
    return sample;
}

// The fuzz road loads with the full format bytes of odd length.
std::vector<uint8_t> ForTheFullFormat(std::vector<uint8_t> bytes) {
    if (!HostileLoadOptions(bytes.size()).fullFormat) bytes.push_back(0);
    return bytes;
}

// The stream over the bytes, counting every byte it hands out.
class CountingInput final : public QINPUT {
public:
    explicit CountingInput(const std::vector<uint8_t>& bytes) : inner(bytes.data(), uint32_t(bytes.size())) {}
    int Eof() override { return inner.Eof(); }
    int Seek(int32_t offset, int origin) override { return inner.Seek(offset, origin); }
    int ReadByte() override {
        ++bytesRead;
        return inner.ReadByte();
    }
    int ReadBlock(void* buffer, uint32_t count) override {
        bytesRead += count;
        return inner.ReadBlock(buffer, count);
    }
    int64_t Tell() override { return inner.Tell(); }

    uint64_t bytesRead = 0;

private:
    QINPUT_MEM inner;
};

// The work rule as this test holds it: the budget, which the packed bytes of patterns and the values
// and block bytes of samples are spent from, read at most twice over (16-bit values take two bytes),
// plus each record read once for every offset that names it (the counts fit in the file).
uint64_t WorkBound(size_t fileSize) {
    return 2 * (kBudgetBytesPerFileByte * fileSize + kBudgetFixedBytes) + 4 * uint64_t(fileSize);
}

}  // namespace

// Records shared by every offset of their table once made each load read and decode them again: 65535
// patterns naming one packed block of 64 KB that decodes to empty rows, 4000 stereo samples whose left
// channel is decoded whole and then dropped. Both now pay for what they read, so the load stops reading
// when the budget is spent.
TEST(HostileWorkTest, SharedRecordsAreReadInProportionToTheFile) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool fullFormat;
    } cases[] = {
        {"patterns-sharing-64k-of-packed-bytes-that-decode-to-nothing",
         SharedRecords(0, 0, 65535, SampleClaiming(0), PackedBytesOfNothing(32767)), false},
        {"compressed-stereo-samples-sharing-a-left-channel-without-right", SharedRecords(0, 4000, 0,
                                                                                          CompressedStereoWithoutRight(40000)),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingInput input(c.bytes);
        input.littleEndian = 1;
        OfflineDriver driver;
        driver.Init();
        LoadOptions options;
        options.summary = nullptr;
        options.fullFormat = c.fullFormat;
        try {
            ItLoad(driver, input, options).reset();
        } catch (const QuovelException& error) {
            EXPECT_STREQ(error.message, "Load budget exceeded by the patterns") << "only the patterns run out of budget";
        }
        EXPECT_LE(input.bytesRead, WorkBound(c.bytes.size())) << c.bytes.size() << "-byte file";
    }
}

TEST(HostileMemoryTest, SharedRecordsStayWithinTheRule) {
    const struct {
        const char* name;
        size_t instruments, samples, patterns;
    } cases[] = {
        {"instruments-sharing-longest-envelopes", 2000, 0, 0},
        {"samples-sharing-one-claiming-4g-frames", 0, 4000, 0},
        {"sample-mode-instruments-for-many-samples", 0, 30000, 0},
        {"patterns-sharing-one-dense-pattern", 0, 0, 65535},
        {"everything-shared", 1000, 2000, 20000},
    };
    for (const auto& c : cases) ExpectWithinRule(c.name, SharedRecords(c.instruments, c.samples, c.patterns));
}

TEST(HostileMemoryTest, SharedCompressedSamplesStayWithinTheRule) {
    const struct {
        const char* name;
        ItSample shared;
    } cases[] = {
        {"compressed-samples-sharing-one-claiming-4g-frames", CompressedClaiming()},
        {"compressed-samples-sharing-a-block-of-one-bit-values", CompressedOneBitValues()},
        {"compressed-stereo-samples-sharing-a-run-of-empty-blocks", CompressedStereoEmptyBlocks()},
    };
    for (const auto& c : cases) {
        const HostilePlayResult result = ExpectWithinRule(c.name, ForTheFullFormat(SharedRecords(0, 4000, 0, c.shared)));
        EXPECT_TRUE(result.fullFormat && result.loaded) << c.name;
    }
}

TEST(HostileMemoryTest, LargestCountsWithoutRecordsStayWithinTheRule) {
    ItSong song;
    song.ordNum = 0xFFFF;
    song.patNum = 0xFFFF;  // every pattern offset 0: empty patterns, which take no bytes of the file
    song.orders.assign(0xFFFF, 0);
    song.patternOffsets.assign(0xFFFF, 0u);
    ExpectWithinRule("max-orders-and-empty-patterns", BuildItFile(song));
    ItSong claims;
    claims.insNum = 0xFFFF;
    claims.smpNum = 0xFFFF;
    ExpectWithinRule("max-counts-cut-in-offset-tables", BuildItFile(claims));
}

TEST(HostileMemoryTest, KeptAndRealInputsStayWithinTheRule) {
    for (const std::string& path : FuzzRegressionPaths()) ExpectWithinRule(path, ReadFileBytes(path));
    for (const std::string& path : RealModulePaths()) ExpectWithinRule(path, ReadFileBytes(path));
}

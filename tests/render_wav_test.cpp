// The WAV files tarnel-render writes in one pass, their length known before the first frame: the header
// of each format, RF64 once the data passes what RIFF's 32-bit sizes hold, and the writer that keeps the
// sizes it announced.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/temporary_file.h"
#include "support/case_name.h"
#include "tools/render/wav_writer.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

uint64_t U64(const std::vector<uint8_t>& bytes, size_t at) { return U32(bytes, at) | uint64_t(U32(bytes, at + 4)) << 32; }

std::string Tag(const std::vector<uint8_t>& bytes, size_t at) { return std::string(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + 4)); }

constexpr WavFormat kStereo16{44100, 2, 16, false};
constexpr WavFormat kStereoFloat{65535, 2, 32, true};
// The most frames of 16-bit stereo whose RIFF size fits 32 bits: 36 bytes of chunks before the data.
constexpr uint64_t kMostRiffFrames = (0xFFFFFFFFull - 36) / 4;

struct HeaderCase {
    const char* name;
    WavFormat format;
    uint64_t frames;
    uint32_t trailingBytes;
    bool rf64;
    size_t headerBytes;
};

void PrintTo(const HeaderCase& row, std::ostream* out) { *out << row.name; }

class WavHeaderTest : public testing::TestWithParam<HeaderCase> {};

// Every size agrees with the file the header begins: the whole file, the data, the frames.
TEST_P(WavHeaderTest, SizesTheWholeFile) {
    const HeaderCase& c = GetParam();
    const std::vector<uint8_t> header = BuildWavHeader(c.format, c.frames, c.trailingBytes);
    ASSERT_EQ(header.size(), c.headerBytes);
    const uint64_t dataBytes = c.frames * c.format.BytesPerFrame();
    const uint64_t fileBytes = header.size() + dataBytes + c.trailingBytes;
    EXPECT_EQ(Tag(header, 0), c.rf64 ? "RF64" : "RIFF");
    EXPECT_EQ(Tag(header, 8), "WAVE");
    size_t at = 12;
    if (c.rf64) {
        EXPECT_EQ(U32(header, 4), 0xFFFFFFFFu);
        EXPECT_EQ(Tag(header, 12), "ds64");
        EXPECT_EQ(U32(header, 16), 28u);
        EXPECT_EQ(U64(header, 20), fileBytes - 8);
        EXPECT_EQ(U64(header, 28), dataBytes);
        EXPECT_EQ(U64(header, 36), c.frames);
        at = 48;
    } else {
        EXPECT_EQ(U32(header, 4), fileBytes - 8);
    }
    EXPECT_EQ(Tag(header, at), "fmt ");
    const uint32_t fmtBytes = U32(header, at + 4);
    EXPECT_EQ(fmtBytes, c.format.floatSamples ? 18u : 16u);
    EXPECT_EQ(U32(header, at + 12), c.format.frameRate);
    at += 8 + fmtBytes;
    if (c.format.floatSamples) {
        EXPECT_EQ(Tag(header, at), "fact");
        EXPECT_EQ(U32(header, at + 8), std::min<uint64_t>(c.frames, 0xFFFFFFFFu));  // ds64 holds the count past it
        at += 12;
    }
    EXPECT_EQ(Tag(header, at), "data");
    EXPECT_EQ(U32(header, at + 4), c.rf64 ? 0xFFFFFFFFu : dataBytes);
    EXPECT_EQ(at + 8, header.size());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WavHeaderTest,
    testing::Values(HeaderCase{"pcm", kStereo16, 66150, 0, false, 44},
                    HeaderCase{"pcmWithASamplerChunk", kStereo16, 66150, kWavSamplerChunkBytes, false, 44},
                    HeaderCase{"floats", kStereoFloat, 1000, 0, false, 58},
                    HeaderCase{"theLongestRiff", kStereo16, kMostRiffFrames, 0, false, 44},
                    HeaderCase{"oneFrameMoreIsRf64", kStereo16, kMostRiffFrames + 1, 0, true, 80},
                    HeaderCase{"theChunkAfterTheDataCounts", kStereo16, kMostRiffFrames, kWavSamplerChunkBytes, true, 80},
                    // Six hours of floats at the highest rate: 11.3 GB.
                    HeaderCase{"sixHoursOfFloats", kStereoFloat, 6ull * 3600 * 65535, 0, true, 94}),
    CaseName());

std::vector<uint8_t> FileBytes(FILE* file) {
    std::vector<uint8_t> bytes;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
    return bytes;
}

// The frames as given, silence for those announced and not given, none past them, then the chunks after
// the data: the sizes written first hold.
TEST(WavWriterTest, WritesTheFramesItAnnouncedAndNoOthers) {
    const WavFormat mono{8000, 1, 16, false};
    const std::vector<uint8_t> chunk = BuildSamplerChunk(8000, 1, 5);
    for (const uint32_t given : {4u, 10u, 20u}) {
        FILE* file = OpenTemporaryFile();
        ASSERT_NE(file, nullptr);
        WavWriter wav(file, mono, 10, chunk);
        std::vector<int16_t> frames(given);
        for (uint32_t i = 0; i < given; ++i) frames[i] = int16_t(1000 + i);
        ASSERT_TRUE(wav.Begin());
        ASSERT_TRUE(wav.AppendFrames(reinterpret_cast<uint8_t*>(frames.data()), given));
        ASSERT_TRUE(wav.Finish());
        const std::vector<uint8_t> bytes = FileBytes(file);
        std::fclose(file);
        ASSERT_EQ(bytes.size(), 44 + 20 + chunk.size()) << given;
        EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
        for (uint32_t i = 0; i < 10; ++i)
            EXPECT_EQ(int16_t(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8), i < given ? int16_t(1000 + i) : 0) << i;
        EXPECT_EQ(Tag(bytes, 64), "smpl");
    }
}

}  // namespace

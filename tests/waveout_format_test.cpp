// The output format the wave output driver chooses from what wave device 0 can do, and the buffers
// of silence it queues.

#ifndef _WIN32

#include <gtest/gtest.h>

#include "drivers/waveout.h"
#include "support/case_name.h"
#include "support/test_wave_device.h"

namespace {

// Each row pairs the capabilities a fake device reports with the format the driver must derive
// from them, down to the byte that stands for silence. The fixture installs the fake device; the
// test fills it in before Init, which opens it, then compares the driver's fields with the format
// the device was opened with. PlayStart then queues the buffers, whose headers and bytes are read
// before PlayStop and Exit.
struct FormatCase {
    const char* name;
    WORD channels;
    DWORD formats;
    MMRESULT capsAnswer;
    uint16_t outputFormat;
    WORD deviceChannels;
    WORD bits;
    WORD blockAlign;
    // This is 44100 * blockAlign, and framesPerBuffer is 8192 / blockAlign: 16-bit stereo has
    // 4-byte frames, so 176400 and 2048.
    DWORD bytesPerSecond;
    int32_t framesPerBuffer;
    // 8-bit PCM is unsigned with its midpoint at 128, while 16-bit PCM is signed and rests at 0.
    uint8_t silence;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FormatCase's namespace;
// without it a failure shows the row as raw bytes.
void PrintTo(const FormatCase& row, std::ostream* out) {
    *out << row.name;
}

// The failed query has the same channels and formats as stereo_16bit, so only its answer accounts
// for the different result.
const FormatCase kFormatCases[] = {
    {"stereo_16bit", 2, 0x0FFF, MMSYSERR_NOERROR, OUTPUT_16BIT | OUTPUT_STEREO, 2, 16, 4, 176400, 2048, 0},
    {"mono_16bit", 1, 0x0FFF, MMSYSERR_NOERROR, OUTPUT_16BIT, 1, 16, 2, 88200, 4096, 0},
    {"stereo_8bit", 2, 0x0333, MMSYSERR_NOERROR, OUTPUT_STEREO, 2, 8, 2, 88200, 4096, 128},
    {"mono_8bit", 1, 0x0333, MMSYSERR_NOERROR, 0, 1, 8, 1, 44100, 8192, 128},
    // One 16-bit format at any rate is enough for 16-bit output at 44,100 Hz.
    {"stereo_16bit_at_11025_only", 2, WAVE_FORMAT_1S16, MMSYSERR_NOERROR, OUTPUT_16BIT | OUTPUT_STEREO, 2, 16, 4,
     176400, 2048, 0},
    // A failed query leaves the capabilities empty: the plainest format is tried.
    {"caps_query_failed", 2, 0x0FFF, MMSYSERR_ERROR, 0, 1, 8, 1, 44100, 8192, 128},
};

class WaveOutFormatTest : public testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override { InstallWaveDevice(&device); }
    // Uninstalls the device before the fixture member it points to is destroyed.
    void TearDown() override { InstallWaveDevice(nullptr); }

    TestWaveDevice device;
};

TEST_P(WaveOutFormatTest, ChoosesTheFormatAndQueuesEightSilentBuffers) {
    const FormatCase& expected = GetParam();
    device.channels = expected.channels;
    device.formats = expected.formats;
    device.capsAnswer = expected.capsAnswer;

    WaveOutDriver driver;
    driver.Init();
    EXPECT_EQ(driver.outputFormat, expected.outputFormat);
    EXPECT_EQ(driver.mixRate, 44100);
    EXPECT_EQ(driver.voiceCount, 32);
    EXPECT_EQ(driver.BytesToFrames(kWaveBufferBytes), expected.framesPerBuffer);

    const TestWaveDevice::Record opened = device.Seen();
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(opened.openedFormats.size(), 1u);
    const WAVEFORMATEX& format = opened.openedFormats[0];
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, expected.deviceChannels);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.wBitsPerSample, expected.bits);
    EXPECT_EQ(format.nBlockAlign, expected.blockAlign);
    EXPECT_EQ(format.nAvgBytesPerSec, expected.bytesPerSecond);

    driver.PlayStart();
    const TestWaveDevice::Record started = device.Seen();
    EXPECT_EQ(started.writtenUsers, (std::vector<DWORD_PTR>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int i = 0; i < kWaveBufferCount; ++i) {
        const WAVEHDR& header = driver.headers[i];
        EXPECT_EQ(reinterpret_cast<uint8_t*>(header.lpData), driver.bufferMemory + i * kWaveBufferBytes);
        EXPECT_EQ(header.dwBufferLength, 8192u);
        EXPECT_EQ(header.dwLoops, 0u);
        for (DWORD at = 0; at < header.dwBufferLength; ++at) {
            // The cast matters where char is signed: a stored 128 would otherwise read as -128.
            ASSERT_EQ(static_cast<uint8_t>(header.lpData[at]), expected.silence) << "buffer " << i << " byte " << at;
        }
    }
    driver.PlayStop();
    driver.Exit();
}

INSTANTIATE_TEST_SUITE_P(Devices, WaveOutFormatTest, testing::ValuesIn(kFormatCases),
                         CaseName());

}  // namespace

#endif

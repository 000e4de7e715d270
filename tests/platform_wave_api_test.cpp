// The waveOut calls of the platform layer: header bookkeeping, the device thread that plays queued
// buffers in order, reset and close, over the headless device and over real ALSA PCMs (null, file).

#ifndef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_wave_device.h"
#include "platform/linux/volume_scale.h"
#include "platform/waveout_api.h"

namespace {

// 1024 frames of 16-bit stereo, so a buffer holds whole frames in the formats used here.
constexpr DWORD kBufferBytes = 4096;

// Block size and byte rate are derived from the arguments: 2 channels of 16 bits give 4 bytes a
// frame and 176400 bytes a second. A test that wants an invalid format changes one field
// afterwards.
WAVEFORMATEX Pcm(WORD channels, WORD bits) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}

// Collects what the device's callback hears.
struct Listener {
    // Guards the fields below, which the device's thread fills while the test's thread waits.
    // Tests read them without the lock only once no further callback is due.
    std::mutex mutex;
    std::condition_variable heard;
    std::vector<UINT> messages;
    std::vector<DWORD_PTR> doneUsers;
    std::thread::id callbackThread;

    // The instance value is the Listener that Open passed. For WOM_DONE, param1 is the header
    // handed back, and its dwUser tells which buffer it was.
    static void CALLBACK Callback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
        auto* self = reinterpret_cast<Listener*>(instance);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->messages.push_back(message);
        if (message == WOM_DONE) {
            self->doneUsers.push_back(reinterpret_cast<WAVEHDR*>(param1)->dwUser);
            self->callbackThread = std::this_thread::get_id();
        }
        self->heard.notify_all();
    }

    // The count is the total since the listener was made, not the number still to come: after
    // WaitForDone(1), the next buffer is awaited with 2. A failed ASSERT here leaves only this
    // helper, so the calling test goes on.
    void WaitForDone(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(heard.wait_for(lock, std::chrono::seconds(10), [&] { return doneUsers.size() >= count; }));
    }

    // The stream keeps the listener's address and calls it up to the close, which sends WOM_CLOSE,
    // so the listener must outlive the stream.
    MMRESULT Open(HWAVEOUT* device, const WAVEFORMATEX& format) {
        return waveOutOpen(device, 0, &format, reinterpret_cast<DWORD_PTR>(&Callback),
                           reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION | WAVE_ALLOWSYNC);
    }
};

// The headers point into bytes, so neither vector may be resized while a stream uses them, and a
// copy's headers would still point into the original. dwUser numbers the buffers from 0, which
// lets the listener check their order.
struct Buffers {
    explicit Buffers(int count) : bytes(count, std::vector<char>(kBufferBytes)), headers(count) {
        for (int i = 0; i < count; ++i) {
            headers[i].lpData = bytes[i].data();
            headers[i].dwBufferLength = kBufferBytes;
            headers[i].dwUser = static_cast<DWORD_PTR>(i);
        }
    }
    std::vector<std::vector<char>> bytes;
    std::vector<WAVEHDR> headers;
};

class HeadlessDeviceTest : public testing::Test {
protected:
    void SetUp() override { InstallWaveDevice(&device); }
    // Runs before the fixture's members are destroyed, so the installed pointer never outlives the
    // device.
    void TearDown() override { InstallWaveDevice(nullptr); }

    // A 16-bit stereo stream with every buffer prepared on it.
    static HWAVEOUT OpenWithBuffers(Listener& listener, Buffers& buffers) {
        HWAVEOUT wave = nullptr;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(listener.Open(&wave, Pcm(2, 16)), MMSYSERR_NOERROR);
        for (WAVEHDR& header : buffers.headers) EXPECT_EQ(waveOutPrepareHeader(wave, &header, sizeof header), 0u);
        return wave;
    }
    static void QueueAll(HWAVEOUT wave, Buffers& buffers) {
        for (WAVEHDR& header : buffers.headers) EXPECT_EQ(waveOutWrite(wave, &header, sizeof header), 0u);
    }

    HeadlessWaveDevice device;
};

TEST_F(HeadlessDeviceTest, PlaysQueuedBuffersInOrderOnItsOwnThread) {
    Listener listener;
    Buffers buffers(4);
    HWAVEOUT wave = OpenWithBuffers(listener, buffers);
    QueueAll(wave, buffers);
    listener.WaitForDone(4);
    EXPECT_EQ(listener.doneUsers, (std::vector<DWORD_PTR>{0, 1, 2, 3}));
    EXPECT_NE(listener.callbackThread, std::this_thread::get_id());
    EXPECT_EQ(device.bytesPlayed.load(), 4 * kBufferBytes);
    for (WAVEHDR& header : buffers.headers) {
        // Both flags are masked out together, so this checks that WHDR_DONE is set and that
        // WHDR_INQUEUE has been cleared.
        EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
        EXPECT_EQ(waveOutUnprepareHeader(wave, &header, sizeof header), 0u);
    }
    ASSERT_EQ(waveOutClose(wave), 0u);
    EXPECT_EQ(listener.messages.front(), WOM_OPEN);
    // The close has sent its message by the time it returns, so no wait is needed before looking
    // at the last entry.
    EXPECT_EQ(listener.messages.back(), WOM_CLOSE);
}

// As a Windows device that disappears: the buffer being played comes back, every later write is
// refused, and what was still queued comes back only with a reset, after which the close succeeds.
// The listener's lock holds the device's thread in the first callback until all four are queued.
TEST_F(HeadlessDeviceTest, AGoneDeviceRefusesWritesAndKeepsTheRestUntilAReset) {
    device.goneAfterBuffers = 2;
    Listener listener;
    Buffers buffers(4);
    HWAVEOUT wave = OpenWithBuffers(listener, buffers);
    {
        // Without this hold the device could be gone before the last write, and QueueAll would see
        // a refusal.
        std::lock_guard<std::mutex> holdDeviceThread(listener.mutex);
        QueueAll(wave, buffers);
    }
    // Buffers 0 and 1 play, buffer 2 is in hand when the device goes and comes back unplayed, and
    // buffer 3 stays queued: three are done, two played.
    listener.WaitForDone(3);
    WAVEHDR& refused = buffers.headers[2];
    EXPECT_EQ(waveOutWrite(wave, &refused, sizeof refused), MMSYSERR_NODRIVER);
    // A refused header must not stay marked as queued, as a queued header cannot be unprepared.
    EXPECT_EQ(refused.dwFlags & WHDR_INQUEUE, 0u);
    EXPECT_EQ(buffers.headers[3].dwFlags & WHDR_INQUEUE, WHDR_INQUEUE) << "still with the device";
    // Buffer 3 is still queued, so the close is refused and the handle stays valid for the reset,
    // which hands that buffer back.
    EXPECT_EQ(waveOutClose(wave), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutReset(wave), 0u);
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        EXPECT_EQ(listener.doneUsers, (std::vector<DWORD_PTR>{0, 1, 2, 3}));
    }
    EXPECT_EQ(device.buffersPlayed.load(), 2u);
    EXPECT_EQ(waveOutClose(wave), 0u);
}

TEST_F(HeadlessDeviceTest, RefusesWhatWindowsRefuses) {
    Listener listener;
    HWAVEOUT wave = nullptr;
    WAVEFORMATEX badAlignment = Pcm(2, 16);
    // Two channels of 16 bits need 4 bytes a frame, so 3 contradicts the other fields.
    badAlignment.nBlockAlign = 3;
    EXPECT_EQ(listener.Open(&wave, badAlignment), WAVERR_BADFORMAT);
    WAVEFORMATEX float32 = Pcm(2, 16);
    // Only the tag differs from a format that is accepted.
    float32.wFormatTag = 3;
    EXPECT_EQ(listener.Open(&wave, float32), WAVERR_BADFORMAT);
    const WAVEFORMATEX format = Pcm(1, 8);
    // There is a single device, number 0, so 1 is already out of range.
    EXPECT_EQ(waveOutOpen(&wave, 1, &format, 0, 0, 0), MMSYSERR_BADDEVICEID);

    ASSERT_EQ(listener.Open(&wave, Pcm(1, 8)), MMSYSERR_NOERROR);
    Buffers buffers(1);
    WAVEHDR& header = buffers.headers[0];
    EXPECT_EQ(waveOutWrite(wave, &header, sizeof header), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(wave, &header, sizeof header), 0u);
    header.dwFlags |= WHDR_INQUEUE;  // as while the device holds it
    EXPECT_EQ(waveOutUnprepareHeader(wave, &header, sizeof header), WAVERR_STILLPLAYING);
    // The flag was set by hand, so no device will clear it; the header can be unprepared only
    // after this.
    header.dwFlags &= ~WHDR_INQUEUE;
    EXPECT_EQ(waveOutUnprepareHeader(wave, &header, sizeof header), 0u);
    EXPECT_EQ(waveOutClose(wave), 0u);
}

// The low word of the volume scales the left channel and the high word the right, in units of
// 1/65536. At 0x8000 the 16-bit sample 0x8000, which is -32768, becomes -16384, stored as 00 C0.
// 8-bit samples are scaled around 128: 0 is -128, halved to -64, stored as 64; 255 is 127, halved
// to 63, stored as 191. A word of 0xFFFF counts as full and leaves samples unchanged, so 255 stays
// 255.
TEST(WaveVolumeTest, ScalesEachChannelByItsWordOnly) {
    struct Case {
        WORD channels;
        WORD bits;
        DWORD volume;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        // 16-bit stereo: left at half, right silent.
        {2, 16, 0x00008000, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0x10, 0x00}, {0x00, 0xC0, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00}},
        // 8-bit mono at 0: silence is 128.
        {1, 8, 0x00000000, {0, 255, 128, 64}, {128, 128, 128, 128}},
        // 8-bit stereo, right full, left at half.
        {2, 8, 0xFFFF8000, {0, 0, 255, 255}, {64, 0, 191, 255}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.in.size());
        ScaleByVolume(c.in.data(), out.data(), static_cast<uint32_t>(c.in.size()), Pcm(c.channels, c.bits), c.volume);
        EXPECT_EQ(out, c.out) << c.channels << " channels, " << c.bits << " bits, volume " << std::hex << c.volume;
    }
}

// Real libasound on PCMs that need no sound card.
class AlsaPcmTest : public testing::Test {
protected:
    // Replaces a value already set outside the test. It has to come before the call that opens or
    // queries the device.
    void UsePcm(const std::string& name) { setenv("TARNEL_AUDIO_DEVICE", name.c_str(), 1); }
    void TearDown() override {
        unsetenv("TARNEL_AUDIO_DEVICE");
        // Removing a file that was never made is no error, so tests on other PCMs can share this.
        std::filesystem::remove(rawFile);
    }

    // Makes ALSA's file PCM, writing raw frames into rawFile, the device.
    void UseFilePcm() { UsePcm("file:FILE=" + rawFile.string() + ",FORMAT=raw"); }
    // Call it after waveOutClose, when everything has been written out.
    std::vector<char> RawFileBytes() const {
        std::ifstream in(rawFile, std::ios::binary);
        return std::vector<char>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The process number and the test's name keep test programs running at the same time from
    // writing into one file.
    const std::filesystem::path rawFile =
        std::filesystem::temp_directory_path() /
        ("tarnel-wave-" + std::to_string(getpid()) + "-" +
         testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
};

TEST_F(AlsaPcmTest, TheNullPcmOffersEveryFormatAndHandsBuffersBack) {
    UsePcm("null");
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(0, &caps, sizeof caps), 0u);
    EXPECT_EQ(caps.wChannels, 2);
    // Twelve bits, one for each combination of three sample rates, mono or stereo, and 8 or 16
    // bits.
    EXPECT_EQ(caps.dwFormats, 0x0FFFu);

    Listener listener;
    HWAVEOUT wave = nullptr;
    ASSERT_EQ(listener.Open(&wave, Pcm(2, 16)), MMSYSERR_NOERROR);
    Buffers buffers(3);
    for (WAVEHDR& header : buffers.headers) waveOutPrepareHeader(wave, &header, sizeof header);
    for (WAVEHDR& header : buffers.headers) waveOutWrite(wave, &header, sizeof header);
    listener.WaitForDone(3);
    EXPECT_EQ(listener.doneUsers, (std::vector<DWORD_PTR>{0, 1, 2}));
    EXPECT_EQ(waveOutReset(wave), 0u);
    EXPECT_EQ(waveOutClose(wave), 0u);
}

TEST_F(AlsaPcmTest, AnUnknownPcmIsAnErrorThatIsNeitherBusyNorFormat) {
    UsePcm("no_such_pcm_here");
    Listener listener;
    HWAVEOUT wave = nullptr;
    const MMRESULT answer = listener.Open(&wave, Pcm(2, 16));
    // The exact code is left open. Ruled out are success and the two answers that would blame
    // another user of the device or the format.
    EXPECT_NE(answer, MMSYSERR_NOERROR);
    EXPECT_NE(answer, MMSYSERR_ALLOCATED);
    EXPECT_NE(answer, WAVERR_BADFORMAT);
}

TEST_F(AlsaPcmTest, TheFilePcmReceivesTheBytesScaledByOurVolumeOnly) {
    UseFilePcm();
    Listener listener;
    HWAVEOUT wave = nullptr;
    ASSERT_EQ(listener.Open(&wave, Pcm(2, 16)), MMSYSERR_NOERROR);
    Buffers buffers(2);
    for (DWORD i = 0; i < kBufferBytes; i += 2) {
        buffers.bytes[0][i] = 0x00;
        buffers.bytes[0][i + 1] = 0x40;  // 16384 in every channel
        // Every sample holds its own byte offset, since i stays below 4096: at 0x0102 the bytes
        // are 02 01. No two samples are equal, so a shifted, repeated or swapped one would show.
        buffers.bytes[1][i] = static_cast<char>(i & 0xFF);
        buffers.bytes[1][i + 1] = static_cast<char>((i >> 8) & 0x7F);
    }
    for (WAVEHDR& header : buffers.headers) waveOutPrepareHeader(wave, &header, sizeof header);
    ASSERT_EQ(waveOutSetVolume(wave, 0x80008000), 0u);
    waveOutWrite(wave, &buffers.headers[0], sizeof(WAVEHDR));
    // The first buffer must be done before the volume changes, or part of it could be played at
    // the new one.
    listener.WaitForDone(1);
    waveOutSetVolume(wave, 0xFFFFFFFF);
    waveOutWrite(wave, &buffers.headers[1], sizeof(WAVEHDR));
    listener.WaitForDone(2);
    ASSERT_EQ(waveOutClose(wave), 0u);

    const std::vector<char> written = RawFileBytes();
    // The exact size also shows that no padding was added and nothing was dropped at the close.
    ASSERT_EQ(written.size(), 2 * kBufferBytes);
    for (DWORD i = 0; i < kBufferBytes; i += 2) {
        ASSERT_EQ(written[i], 0x00);
        ASSERT_EQ(written[i + 1], 0x20) << "half of 16384 at byte " << i;
    }
    EXPECT_TRUE(std::equal(buffers.bytes[1].begin(), buffers.bytes[1].end(), written.begin() + kBufferBytes));
}

// The stream scales into a buffer of its own, made when it opens; a longer header goes in pieces.
TEST_F(AlsaPcmTest, AHeaderLongerThanTheScalingBufferIsScaledWhole) {
    // 25576 bytes, which is 6394 whole frames. The extra 1000 keep the length from being a
    // multiple of 8192, so the last piece may be shorter than the others.
    constexpr DWORD kLongBytes = 3 * 8192 + 1000;
    UseFilePcm();
    Listener listener;
    HWAVEOUT wave = nullptr;
    ASSERT_EQ(listener.Open(&wave, Pcm(2, 16)), MMSYSERR_NOERROR);
    std::vector<char> bytes(kLongBytes);
    for (DWORD i = 0; i < kLongBytes; i += 2) {
        bytes[i] = 0x00;
        bytes[i + 1] = 0x40;  // 16384
    }
    WAVEHDR header{};
    header.lpData = bytes.data();
    header.dwBufferLength = kLongBytes;
    waveOutPrepareHeader(wave, &header, sizeof header);
    waveOutSetVolume(wave, 0x80008000);
    waveOutWrite(wave, &header, sizeof header);
    listener.WaitForDone(1);
    ASSERT_EQ(waveOutClose(wave), 0u);

    const std::vector<char> written = RawFileBytes();
    // A piece lost or sent twice would change the size; the loop below then finds any piece that
    // went out unscaled.
    ASSERT_EQ(written.size(), kLongBytes);
    for (DWORD i = 0; i < kLongBytes; i += 2) {
        ASSERT_EQ(written[i], 0x00);
        ASSERT_EQ(written[i + 1], 0x20) << "half of 16384 at byte " << i;
    }
}

}  // namespace

#endif

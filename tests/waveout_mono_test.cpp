// A device of one channel makes the player fall back to 16-bit mono: what it plays then is, frame for
// frame, what libtarnel renders in mono. The device's stream begins with the eight silent buffers of the
// start and the silent ticks before the module's Start; the song follows from a tick boundary.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <tarnel/tarnel.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "drivers/waveout.h"
#include "player/it_module.h"
#include "player/playback_session.h"
#include "support/it_writer.h"
#include "support/played_song.h"
#include "support/test_wave_device.h"

namespace {

constexpr size_t kBuffersPlayed = 40;  // about two seconds of mono at 44,100 Hz

// The engine's ticks on the driver's refill thread.
class ModuleTicks final : public TickListener {
public:
    void OnTick() noexcept override {
        if (module != nullptr) module->HandleTick();
    }
    ItModule* module = nullptr;
};

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

size_t FirstSounding(const std::vector<int16_t>& samples) {
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) ++i;
    return i;
}

TEST(WaveOutMonoTest, AMonoDeviceGetsTheLibrarysMonoFrames) {
    const std::vector<uint8_t> song = PlayedSongBytes();
    TestWaveDevice device;
    device.channels = 1;
    InstallWaveDevice(&device);
    std::vector<int16_t> played;
    {
        WaveOutDriver driver;
        ModuleTicks ticks;
        driver.tickListener = &ticks;
        PlaybackSession session(driver);
        MemoryStream file(song);
        ticks.module = &session.Open(file.Stream(), LoadOptions{});
        ASSERT_EQ(driver.outputFormat, OUTPUT_16BIT) << "the fallback for one channel";
        session.Play();
        // The refill thread queues each buffer again in its own time: hand one back whenever one waits.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        size_t delivered = 0;
        while (delivered < kBuffersPlayed && std::chrono::steady_clock::now() < deadline) {
            if (device.DeliverDone())
                ++delivered;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        session.Close();
        ASSERT_EQ(delivered, kBuffersPlayed);
        played = Samples(device.Seen().played);
    }
    InstallWaveDevice(nullptr);

    tarnel_settings settings;
    tarnel_settings_init(&settings);
    settings.channels = 1;
    tarnel_song* library = nullptr;
    ASSERT_EQ(tarnel_open_memory(song.data(), song.size(), &settings, &library), TARNEL_OK);
    std::vector<int16_t> rendered(played.size());
    rendered.resize(tarnel_render(library, rendered.data(), rendered.size()));
    tarnel_close(library);

    const size_t playedStart = FirstSounding(played);
    const size_t renderedStart = FirstSounding(rendered);
    ASSERT_LT(playedStart, played.size()) << "no sound reached the device";
    ASSERT_LT(renderedStart, rendered.size());
    ASSERT_GE(playedStart, renderedStart);
    const size_t offset = playedStart - renderedStart;
    const size_t compared = std::min(played.size() - offset, rendered.size());
    ASSERT_GT(compared, size_t{44100}) << "at least a second of sound to compare";
    for (size_t i = 0; i < compared; ++i) ASSERT_EQ(played[offset + i], rendered[i]) << "frame " << i;
}

}  // namespace

#endif

/*
 * Stands in for a sound card: Open starts a stream whose Play only counts the bytes and buffers it
 * is given and takes them at once. The counters and the limit live in the device, which the stream
 * refers to and which must therefore outlive it.
 */
#include "support/headless_wave_device.h"

#include <cstring>
#include <new>

#include "platform/linux/queued_wave_stream.h"

namespace {

constexpr DWORD kEveryStandardFormat = 0x0FFF;

class HeadlessWaveStream : public QueuedWaveStream {
public:
    HeadlessWaveStream(HeadlessWaveDevice& deviceIn, const WaveClient& clientIn, const WAVEFORMATEX& formatIn)
        : QueuedWaveStream(deviceIn, clientIn, formatIn), headless(deviceIn) {}
    // Stopped here and not left to the base class: Play is overridden in this class, so no call
    // may come once this part is destroyed.
    ~HeadlessWaveStream() override { StopPlayer(); }

protected:
    Played Play(const uint8_t* /*bytes*/, uint32_t count) override {
        // Tested before counting: with goneAfterBuffers at 2, two buffers are taken and the third
        // reports the loss.
        if (headless.buffersPlayed.load() >= headless.goneAfterBuffers.load()) return Played::DeviceGone;
        headless.bytesPlayed += count;
        ++headless.buffersPlayed;
        return Played::Taken;
    }
    void Discard() override {}

private:
    HeadlessWaveDevice& headless;
};

}  // namespace

MMRESULT HeadlessWaveDevice::GetCaps(WAVEOUTCAPSA& caps) {
    caps = WAVEOUTCAPSA{};
    std::strncpy(caps.szPname, "headless", sizeof caps.szPname - 1);
    caps.wChannels = 2;
    caps.dwFormats = kEveryStandardFormat;
    return MMSYSERR_NOERROR;
}

MMRESULT HeadlessWaveDevice::Open(const WAVEFORMATEX& format, const WaveClient& client, HWAVEOUT* opened) {
    auto* stream = new (std::nothrow) HeadlessWaveStream(*this, client, format);
    if (stream == nullptr) return MMSYSERR_NOMEM;
    stream->StartPlayer();
    *opened = stream;
    return MMSYSERR_NOERROR;
}

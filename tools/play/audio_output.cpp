/*
 * Plays 16-bit PCM through one waveform device by cycling a fixed set of buffers that all lie in
 * one sample vector. Open must succeed first; then one filler thread alternates WaitForFreeBuffer
 * and QueueBuffer while DeviceCallback counts the buffers coming back. The running counts queued
 * and returned are the whole state of the queue: their difference is what the device still holds,
 * and each modulo kBufferCount picks a buffer.
 */
#include "tools/play/audio_output.h"

#include <algorithm>

namespace {

constexpr UINT kDeviceId = 0;
constexpr DWORD kCloseRetryMilliseconds = 20;
constexpr DWORD kFullScale = 0xFFFF;

}  // namespace

AudioOutput::~AudioOutput() { Close(); }

std::string AudioOutput::Open(uint32_t rate, int channelsWanted) {
    WAVEOUTCAPSA caps = {};
    channels = channelsWanted;
    // When the capability query fails, the wanted channel count stands and waveOutOpen decides.
    if (waveOutGetDevCapsA(kDeviceId, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.wChannels < 2) channels = 1;
    // 48000 Hz gives 48000 / 43 = 1116 frames; the floor of 1 keeps a rate below 43 from making
    // empty buffers.
    bufferFrames = std::max<uint32_t>(rate / kBuffersASecond, 1);

    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(channels * 2);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    const MMRESULT opened = waveOutOpen(&device, kDeviceId, &format, reinterpret_cast<DWORD_PTR>(&DeviceCallback),
                                        reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        device = nullptr;
        // The player's own messages for the same answers.
        if (opened == WAVERR_BADFORMAT) return "This output format is not supported (Try another sampling rate?)";
        if (opened == MMSYSERR_ALLOCATED) return "Audio device already in use";
        return "Can't open audio device";
    }
    // The headers keep raw pointers into this vector, so it must not be resized while the device
    // is open.
    samples.assign(size_t(kBufferCount) * bufferFrames * size_t(channels), 0);
    for (int i = 0; i < kBufferCount; ++i) {
        WAVEHDR& header = headers[size_t(i)];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(samples.data() + size_t(i) * bufferFrames * size_t(channels));
        header.dwBufferLength = DWORD(bufferFrames * format.nBlockAlign);
        waveOutPrepareHeader(device, &header, sizeof header);
    }
    return {};
}

int16_t* AudioOutput::WaitForFreeBuffer() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return woken || queued - returned < uint64_t(kBufferCount); });
    if (woken) return nullptr;
    return reinterpret_cast<int16_t*>(headers[size_t(FreeBuffer())].lpData);
}

bool AudioOutput::QueueBuffer() {
    WAVEHDR& header = headers[size_t(FreeBuffer())];
    if (waveOutWrite(device, &header, sizeof header) != MMSYSERR_NOERROR) return false;
    std::lock_guard<std::mutex> hold(lock);
    ++queued;
    return true;
}

int AudioOutput::PlayingBuffer() {
    std::lock_guard<std::mutex> hold(lock);
    return queued > returned ? int(returned % kBufferCount) : -1;
}

void AudioOutput::Wake() {
    {
        // Set under the lock, so a filler between testing the flag and falling asleep cannot miss
        // the notification.
        std::lock_guard<std::mutex> hold(lock);
        woken = true;
    }
    changed.notify_all();
}

void AudioOutput::SetVolume(int percent) {
    if (device == nullptr) return;
    // The low word is the left channel and the high word the right: 50 percent gives 50 * 65535 /
    // 100 = 32767 for each.
    const DWORD side = DWORD(percent) * kFullScale / 100;
    waveOutSetVolume(device, side | side << 16);
}

void AudioOutput::Close() {
    if (device == nullptr) return;
    // The reset hands back the buffers still queued; a header cannot be unprepared while the
    // device holds it.
    waveOutReset(device);
    for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
    while (waveOutClose(device) == WAVERR_STILLPLAYING) Sleep(kCloseRetryMilliseconds);
    device = nullptr;
}

// On the device's thread: counts the buffer handed back and tells the filler.
void CALLBACK AudioOutput::DeviceCallback(HWAVEOUT /*device*/, UINT message, DWORD_PTR instance,
                                          DWORD_PTR /*param1*/, DWORD_PTR /*param2*/) {
    if (message != WOM_DONE) return;
    auto* output = reinterpret_cast<AudioOutput*>(instance);
    {
        std::lock_guard<std::mutex> hold(output->lock);
        ++output->returned;
    }
    output->changed.notify_all();
}

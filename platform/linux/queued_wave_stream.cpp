#include "platform/linux/queued_wave_stream.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/linux/volume_scale.h"

namespace {

// The driver's buffers are this long, so they are scaled in one piece; a longer header is scaled and
// played piece by piece. A whole number of frames in every format.
constexpr uint32_t kScaledBytes = 8192;

}  // namespace

QueuedWaveStream::QueuedWaveStream(WaveDevice& deviceIn, const WaveClient& clientIn,
                                   const WAVEFORMATEX& formatIn)
    : HWAVEOUT__(deviceIn, clientIn), format(formatIn), scaled(kScaledBytes) {}

QueuedWaveStream::~QueuedWaveStream() { StopPlayer(); }

void QueuedWaveStream::StopPlayer() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        closing = true;
    }
    changed.notify_all();
    if (player.joinable()) player.join();
}

void QueuedWaveStream::StartPlayer() { player = std::thread(&QueuedWaveStream::PlayerLoop, this); }

MMRESULT QueuedWaveStream::Write(WAVEHDR& header) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (deviceGone) return MMSYSERR_NODRIVER;
        if (queue.Full()) return MMSYSERR_NOMEM;
        queue.Push(&header);
    }
    changed.notify_all();
    return MMSYSERR_NOERROR;
}

void QueuedWaveStream::Reset() {
    std::unique_lock<std::mutex> lock(mutex);
    resetRequested = true;
    changed.notify_all();
    changed.wait(lock, [this] { return !resetRequested; });
}

MMRESULT QueuedWaveStream::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!queue.Empty() || playingHeader) return WAVERR_STILLPLAYING;
    }
    StopPlayer();
    return MMSYSERR_NOERROR;
}

bool QueuedWaveStream::PauseBeforeRetry(DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return !changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [this] { return closing || resetRequested; });
}

void QueuedWaveStream::PlayerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Once the device is gone nothing more is played: the queue waits for a reset or the close.
        changed.wait(lock, [this] { return closing || resetRequested || (!deviceGone && !queue.Empty()); });
        if (resetRequested) {
            HandBackQueue(lock);
            resetRequested = false;
            changed.notify_all();
            continue;
        }
        if (closing) return;
        WAVEHDR* header = queue.Pop();
        playingHeader = true;
        lock.unlock();
        const Played outcome = PlayHeader(*header);
        // The header counts as returned before its callback runs, as on the real device: a close
        // made once WOM_DONE has been seen must not find it still out.
        lock.lock();
        playingHeader = false;
        if (outcome == Played::DeviceGone) deviceGone = true;
        lock.unlock();
        HandBack(*header);
        lock.lock();
    }
}

QueuedWaveStream::Played QueuedWaveStream::PlayHeader(const WAVEHDR& header) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(header.lpData);
    const DWORD volume = device.volume.load();
    if (volume == kFullVolume) return Play(bytes, header.dwBufferLength);
    for (uint32_t done = 0; done < header.dwBufferLength;) {
        const uint32_t piece = std::min(header.dwBufferLength - done, kScaledBytes);
        ScaleByVolume(bytes + done, scaled.data(), piece, format, volume);
        if (Play(scaled.data(), piece) == Played::DeviceGone) return Played::DeviceGone;
        done += piece;
    }
    return Played::Taken;
}

void QueuedWaveStream::HandBackQueue(std::unique_lock<std::mutex>& lock) {
    HeaderRing returned;
    std::swap(returned, queue);
    lock.unlock();
    Discard();
    while (!returned.Empty()) HandBack(*returned.Pop());
    lock.lock();
}

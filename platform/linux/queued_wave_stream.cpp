#include "platform/linux/queued_wave_stream.h"

#include "platform/linux/volume_scale.h"

QueuedWaveStream::QueuedWaveStream(WaveDevice& deviceIn, const WaveClient& clientIn,
                                   const WAVEFORMATEX& formatIn)
    : HWAVEOUT__(deviceIn, clientIn), format(formatIn) {}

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

void QueuedWaveStream::Write(WAVEHDR& header) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(&header);
    }
    changed.notify_all();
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
        if (!queue.empty() || playingHeader) return WAVERR_STILLPLAYING;
    }
    StopPlayer();
    return MMSYSERR_NOERROR;
}

void QueuedWaveStream::PlayerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return closing || resetRequested || !queue.empty(); });
        if (resetRequested) {
            HandBackQueue(lock);
            resetRequested = false;
            changed.notify_all();
            continue;
        }
        if (closing) return;
        WAVEHDR* header = queue.front();
        queue.pop_front();
        playingHeader = true;
        lock.unlock();
        PlayHeader(*header);
        // The header counts as returned before its callback runs, as on the real device: a close
        // made once WOM_DONE has been seen must not find it still out.
        lock.lock();
        playingHeader = false;
        lock.unlock();
        HandBack(*header);
        lock.lock();
    }
}

void QueuedWaveStream::PlayHeader(const WAVEHDR& header) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(header.lpData);
    const DWORD volume = device.volume.load();
    if (volume == kFullVolume) {
        Play(bytes, header.dwBufferLength);
        return;
    }
    if (scaled.size() < header.dwBufferLength) scaled.resize(header.dwBufferLength);
    ScaleByVolume(bytes, scaled.data(), header.dwBufferLength, format, volume);
    Play(scaled.data(), header.dwBufferLength);
}

void QueuedWaveStream::HandBackQueue(std::unique_lock<std::mutex>& lock) {
    std::deque<WAVEHDR*> returned;
    returned.swap(queue);
    lock.unlock();
    Discard();
    for (WAVEHDR* header : returned) HandBack(*header);
    lock.lock();
}

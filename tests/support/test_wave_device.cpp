/*
 * Plays the part of a wave output device whose time passes only when a test says so. Write queues
 * headers, DeliverDone plays and returns the oldest, and Reset returns the rest unplayed. The
 * device and its stream share the queue and the record under one mutex, which is released before
 * HandBack or Notify runs, so that whatever those set off can call Write without locking it twice.
 */
#include "support/test_wave_device.h"

#include <cstring>

class TestWaveStream : public HWAVEOUT__ {
public:
    TestWaveStream(TestWaveDevice& deviceIn, const WaveClient& clientIn)
        : HWAVEOUT__(deviceIn, clientIn), test(deviceIn) {}

    MMRESULT Write(WAVEHDR& header) override {
        {
            std::lock_guard<std::mutex> lock(test.mutex);
            // With writesBeforeRefusal at 2, two writes are accepted and the third is refused.
            // Refused writes are not added to writtenUsers, so later ones are refused too while
            // the answer stays set.
            if (test.refusalAnswer != MMSYSERR_NOERROR &&
                test.record.writtenUsers.size() >= test.writesBeforeRefusal) {
                ++test.record.refusedWrites;
                return test.refusalAnswer;
            }
            test.record.writtenUsers.push_back(header.dwUser);
            // While doneAtWrite lasts, headers go back inside Write itself, never queued and so
            // never added to played.
            if (test.doneAtWrite == 0) {
                test.queue.push_back(&header);
                return MMSYSERR_NOERROR;
            }
            --test.doneAtWrite;
        }
        HandBack(header);
        return MMSYSERR_NOERROR;
    }

    // Hands everything back on the calling thread, as the real device's reset does before returning.
    void Reset() override {
        std::vector<WAVEHDR*> returned;
        {
            std::lock_guard<std::mutex> lock(test.mutex);
            ++test.record.resets;
            returned.swap(test.queue);
        }
        for (WAVEHDR* header : returned) HandBack(*header);
        std::unique_lock<std::mutex> lock(test.mutex);
        // A header DeliverDone has already taken is no longer in the queue, so its return on
        // another thread is waited for. Calling Reset from within that return would wait forever.
        test.handedBack.wait(lock, [this] { return test.handingBack == 0; });
    }

    MMRESULT Close() override {
        std::lock_guard<std::mutex> lock(test.mutex);
        ++test.record.closeAttempts;
        if (!test.queue.empty()) return WAVERR_STILLPLAYING;
        // Applies only once the queue is empty: at 2, two such closes are refused and the third
        // succeeds.
        if (test.stillPlayingCloses > 0) {
            --test.stillPlayingCloses;
            return WAVERR_STILLPLAYING;
        }
        ++test.record.closes;
        test.record.open = false;
        test.stream = nullptr;
        return MMSYSERR_NOERROR;
    }

private:
    TestWaveDevice& test;
};

TestWaveDevice::~TestWaveDevice() { delete stream; }

MMRESULT TestWaveDevice::GetCaps(WAVEOUTCAPSA& capsOut) {
    if (capsAnswer != MMSYSERR_NOERROR) return capsAnswer;
    capsOut = WAVEOUTCAPSA{};
    std::strncpy(capsOut.szPname, "test", sizeof capsOut.szPname - 1);
    capsOut.wChannels = channels;
    capsOut.dwFormats = formats;
    return MMSYSERR_NOERROR;
}

MMRESULT TestWaveDevice::Open(const WAVEFORMATEX& format, const WaveClient& client, HWAVEOUT* opened) {
    std::lock_guard<std::mutex> lock(mutex);
    record.openedFormats.push_back(format);
    if (openAnswer != MMSYSERR_NOERROR) return openAnswer;
    stream = new TestWaveStream(*this, client);
    record.open = true;
    *opened = stream;
    return MMSYSERR_NOERROR;
}

bool TestWaveDevice::DeliverDone() {
    WAVEHDR* header = nullptr;
    HWAVEOUT open = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty() || stream == nullptr) return false;
        header = queue.front();
        queue.erase(queue.begin());
        open = stream;
        const auto* bytes = reinterpret_cast<const uint8_t*>(header->lpData);
        // Copied before the header goes back, since its owner may then refill the buffer.
        record.played.insert(record.played.end(), bytes, bytes + header->dwBufferLength);
        // Raised under the same lock that empties the queue, so Reset cannot miss a header on its
        // way back.
        ++handingBack;
    }
    open->HandBack(*header);
    {
        std::lock_guard<std::mutex> lock(mutex);
        --handingBack;
    }
    handedBack.notify_all();
    return true;
}

void TestWaveDevice::Send(UINT message, DWORD_PTR param1) {
    HWAVEOUT open = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = stream;
    }
    if (open != nullptr) open->Notify(message, param1);
}

TestWaveDevice::Record TestWaveDevice::Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    Record copy = record;
    // The queue's length is filled in only here, in the copy.
    copy.queued = queue.size();
    return copy;
}

#pragma once

#include <array>
#include <cstddef>

#include "platform/waveout_api.h"

// The headers a stream holds, oldest first, in a ring of fixed size: queuing or taking one never
// allocates, so the driver's refill, which queues from the audio path, never waits on the allocator.
class HeaderRing {
public:
    // Far more than the eight buffers the driver keeps out.
    static constexpr size_t kCapacity = 64;

    bool Empty() const { return count == 0; }
    bool Full() const { return count == kCapacity; }
    // Only while not full.
    void Push(WAVEHDR* header) {
        slots[(first + count) % kCapacity] = header;
        ++count;
    }
    // The oldest; only while not empty.
    WAVEHDR* Pop() {
        WAVEHDR* header = slots[first];
        first = (first + 1) % kCapacity;
        --count;
        return header;
    }

private:
    std::array<WAVEHDR*, kCapacity> slots{};
    size_t first = 0;
    size_t count = 0;
};

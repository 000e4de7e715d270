#pragma once

// The two ways the screen's thread and the audio thread pass things without ever waiting for each
// other: a ring of messages from one thread to the other, and the latest of a value one thread keeps
// publishing for the other to read.

#include <array>
#include <atomic>
#include <cstddef>

// A queue of at most kCapacity - 1 values from one producing thread to one consuming thread.
template <class T, size_t kCapacity>
class MessageRing {
public:
    // False when the ring is full: the value stays the producer's.
    bool Push(const T& value) {
        const size_t tail = writeAt.load(std::memory_order_relaxed);
        const size_t next = (tail + 1) % kCapacity;
        if (next == readAt.load(std::memory_order_acquire)) return false;
        slots[tail] = value;
        writeAt.store(next, std::memory_order_release);
        return true;
    }
    // False when the ring is empty.
    bool Pop(T* value) {
        const size_t head = readAt.load(std::memory_order_relaxed);
        if (head == writeAt.load(std::memory_order_acquire)) return false;
        *value = slots[head];
        readAt.store((head + 1) % kCapacity, std::memory_order_release);
        return true;
    }

private:
    std::array<T, kCapacity> slots{};
    std::atomic<size_t> writeAt{0};
    std::atomic<size_t> readAt{0};
};

// The latest value one thread publishes, for one other thread to read, through three slots: the
// writer's, the reader's, and the one between that they swap with it.
template <class T>
class LatestValue {
public:
    void Publish(const T& value) {
        slots[writing] = value;
        writing = middle.exchange(writing | kFresh, std::memory_order_acq_rel) & kIndex;
    }
    // The value last published (a default one before the first).
    const T& Read() {
        if (middle.load(std::memory_order_relaxed) & kFresh)
            reading = middle.exchange(reading, std::memory_order_acq_rel) & kIndex;
        return slots[reading];
    }

private:
    static constexpr unsigned kIndex = 3;
    static constexpr unsigned kFresh = 4;

    std::array<T, 3> slots{};
    unsigned writing = 0;
    unsigned reading = 1;
    std::atomic<unsigned> middle{2};
};

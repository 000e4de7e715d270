/*
 * Defines the global memory calls over one counted heap, with atomic counters for misuse and for
 * failures still to come.
 */
#include "support/counted_global_memory.h"

#ifndef _WIN32

#include <atomic>

#include "platform/linux/global_heap.h"
#include "platform/waveout_api.h"

namespace {

GlobalHeap heap;
std::atomic<int> freeMisuses{0};
std::atomic<int> failuresAhead{0};

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes) {
    // A failed exchange reloads ahead, so concurrent calls each use up one failure: after a count
    // of 2, two calls return null and the third reaches the heap.
    for (int ahead = failuresAhead.load(); ahead > 0;)
        if (failuresAhead.compare_exchange_weak(ahead, ahead - 1)) return nullptr;
    return heap.Alloc(bytes);
}

LPVOID GlobalLock(HGLOBAL memory) { return heap.Lock(memory); }

BOOL GlobalUnlock(HGLOBAL memory) { return heap.Unlock(memory) ? 1 : 0; }

HGLOBAL GlobalFree(HGLOBAL memory) {
    if (heap.Free(memory)) return nullptr;
    ++freeMisuses;
    return memory;
}

int GlobalBlocksHeld() { return static_cast<int>(heap.BlocksHeld()); }

int GlobalFreeMisuses() { return freeMisuses.load(); }

void FailNextGlobalAllocs(int count) { failuresAhead.store(count); }

#endif

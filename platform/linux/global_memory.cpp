// GlobalAlloc and its kin over one process-wide GlobalHeap. A block's handle is its memory.

#include "platform/linux/global_heap.h"
#include "platform/waveout_api.h"

namespace {

GlobalHeap& Heap() {
    static GlobalHeap heap;
    return heap;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags: every block is movable and shareable here*/, SIZE_T bytes) {
    return Heap().Alloc(bytes);
}

LPVOID GlobalLock(HGLOBAL memory) { return Heap().Lock(memory); }

BOOL GlobalUnlock(HGLOBAL memory) { return Heap().Unlock(memory) ? 1 : 0; }

// Null when freed; the handle itself when it was not held, as the system answers a failed free.
HGLOBAL GlobalFree(HGLOBAL memory) { return Heap().Free(memory) ? nullptr : memory; }

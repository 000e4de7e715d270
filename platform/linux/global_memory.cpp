// GlobalAlloc and its kin over the C++ heap. Handles are checked against the blocks held, so a second
// free is refused (and counted) instead of corrupting the heap.

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/global_memory_probe.h"
#include "platform/waveout_api.h"

namespace {

struct GlobalBlock {
    unsigned char* data;
    int lockCount;
};

struct GlobalHeap {
    std::mutex mutex;
    std::unordered_map<HGLOBAL, GlobalBlock> blocks;
    int freeMisuses = 0;
    int failuresAhead = 0;
};

GlobalHeap& Heap() {
    static GlobalHeap heap;
    return heap;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags: every block is movable and shareable here*/, SIZE_T bytes) {
    GlobalHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    if (heap.failuresAhead > 0) {
        --heap.failuresAhead;
        return nullptr;
    }
    unsigned char* data = new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes];
    if (data == nullptr) return nullptr;
    std::memset(data, 0, bytes);
    heap.blocks[data] = GlobalBlock{data, 0};
    return data;
}

LPVOID GlobalLock(HGLOBAL memory) {
    GlobalHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    auto found = heap.blocks.find(memory);
    if (found == heap.blocks.end()) return nullptr;
    ++found->second.lockCount;
    return found->second.data;
}

BOOL GlobalUnlock(HGLOBAL memory) {
    GlobalHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    auto found = heap.blocks.find(memory);
    if (found == heap.blocks.end() || found->second.lockCount == 0) return 0;
    return --found->second.lockCount > 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    GlobalHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    auto found = heap.blocks.find(memory);
    if (found == heap.blocks.end()) {
        ++heap.freeMisuses;
        return memory;
    }
    delete[] found->second.data;
    heap.blocks.erase(found);
    return nullptr;
}

int GlobalBlocksHeld() {
    GlobalHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    return static_cast<int>(heap.blocks.size());
}

int GlobalFreeMisuses() {
    GlobalHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    return heap.freeMisuses;
}

void FailNextGlobalAllocs(int count) {
    GlobalHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    heap.failuresAhead = count;
}

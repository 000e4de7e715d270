#pragma once

#include <cstddef>
#include <mutex>
#include <unordered_map>

// The blocks behind GlobalAlloc and its kin, over the C++ heap. Handles are checked against the blocks
// held, so that a second free or a foreign handle is refused instead of corrupting the heap.
class GlobalHeap {
public:
    // A zero-filled block of bytes, or null when there is no memory.
    void* Alloc(size_t bytes);
    // The block's memory, or null for a handle that is not held.
    void* Lock(void* handle);
    // True while the block stays locked; false for a handle that is not held or not locked.
    bool Unlock(void* handle);
    // True when the block was held and is freed now; false for a handle that is not held.
    bool Free(void* handle);
    // Blocks allocated and not yet freed.
    size_t BlocksHeld();

private:
    std::mutex mutex;
    std::unordered_map<void*, int> lockCounts;  // every block held, with its lock count
};

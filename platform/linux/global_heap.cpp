/*
 * Keeps each block's address in a map with its lock count, and one mutex guards that map across
 * threads. A handle is the block's own address, so locking moves nothing and only counts.
 */
#include "platform/linux/global_heap.h"

#include <cstring>
#include <new>

void* GlobalHeap::Alloc(size_t bytes) {
    auto* data = new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes];
    if (data == nullptr) return nullptr;
    std::memset(data, 0, bytes);
    std::lock_guard<std::mutex> lock(mutex);
    lockCounts[data] = 0;
    return data;
}

void* GlobalHeap::Lock(void* handle) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = lockCounts.find(handle);
    if (found == lockCounts.end()) return nullptr;
    ++found->second;
    return handle;
}

bool GlobalHeap::Unlock(void* handle) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = lockCounts.find(handle);
    if (found == lockCounts.end() || found->second == 0) return false;
    // Two locks take two unlocks: 2 to 1 gives true, 1 to 0 gives false.
    return --found->second > 0;
}

bool GlobalHeap::Free(void* handle) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = lockCounts.find(handle);
    if (found == lockCounts.end()) return false;
    // Deleted and erased under one lock: if Alloc gets the same address again, it cannot register
    // it until the old entry is gone.
    delete[] static_cast<unsigned char*>(handle);
    lockCounts.erase(found);
    return true;
}

size_t GlobalHeap::BlocksHeld() {
    std::lock_guard<std::mutex> lock(mutex);
    return lockCounts.size();
}

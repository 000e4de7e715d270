#pragma once

// A test double of the layer's global memory: the same heap, with the blocks and misuses counted and
// allocations that fail when asked. Tests that link it (an object library, so that its definitions
// take the place of the product's) see through these probes what the wave output driver does with its
// buffer block. Linux only: the Windows build uses the system's global memory.

#ifndef _WIN32

// Blocks taken with GlobalAlloc and not yet freed.
int GlobalBlocksHeld();
// GlobalFree calls with a handle that was not held (a second free, or a foreign pointer).
int GlobalFreeMisuses();
// The next count GlobalAlloc calls fail, as on a system out of memory.
void FailNextGlobalAllocs(int count);

#endif

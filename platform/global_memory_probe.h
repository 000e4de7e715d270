#pragma once

// What tests can learn of, and ask of, the layer's global memory (the Windows build uses the system's).

#ifndef _WIN32

// Blocks taken with GlobalAlloc and not yet freed.
int GlobalBlocksHeld();
// GlobalFree calls with a handle that was not held (a second free, or a foreign pointer).
int GlobalFreeMisuses();
// The next count GlobalAlloc calls fail, as on a system out of memory.
void FailNextGlobalAllocs(int count);

#endif

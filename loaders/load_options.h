#pragma once

#include <cstdio>

// What the caller of the loader chooses beyond the file itself.
struct LoadOptions {
    // Where the four summary lines of the header go; null (the default): nowhere.
    FILE* summary = nullptr;
    // Loads what is refused by default: samples stored compressed, stereo ones (mixed down to one
    // channel), and patterns of fewer than 32 rows. A file that loads without it loads the same with it.
    bool fullFormat = false;
    // With fullFormat, stereo samples are handed to the driver with both channels (SAMPLE_STEREO)
    // instead of mixed down.
    bool stereoSamples = false;
};

#pragma once

#include <cstdio>

// What the caller of the loader chooses beyond the file itself.
struct LoadOptions {
    // Where the four summary lines of the header go; null (the default): nowhere.
    FILE* summary = nullptr;
    // Loads the samples that are refused by default: those stored compressed and stereo ones (mixed
    // down to one channel). A file that loads without it loads the same with it.
    bool fullFormat = false;
};

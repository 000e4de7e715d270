#pragma once

// What the caller asks of the loader beyond the default.
struct LoadOptions {
    // Loads the samples that are refused by default: those stored compressed and stereo ones (mixed
    // down to one channel). A file that loads without it loads the same with it.
    bool fullFormat = false;
};

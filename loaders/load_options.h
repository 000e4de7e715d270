#pragma once

#include <cstdio>

// What the caller of the loader chooses beyond the file itself.
struct LoadOptions {
    // Where the four summary lines of the header go; null: nowhere.
    FILE* summary = stdout;
};

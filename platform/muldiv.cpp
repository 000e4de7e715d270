#ifndef _WIN32

#include "platform/muldiv.h"

#include <cstdint>

int32_t MulDiv(int32_t a, int32_t b, int32_t n) {
    if (n == 0) return -1;
    const int64_t product = int64_t(a) * b;
    // Work on magnitudes so that halves round away from zero for every sign; both fit in 63 bits.
    const uint64_t magnitude = product < 0 ? uint64_t(0) - uint64_t(product) : uint64_t(product);
    const uint64_t divisor = n < 0 ? uint64_t(0) - uint64_t(int64_t(n)) : uint64_t(n);
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;
    const bool negative = (product < 0) != (n < 0);
    if (negative) return quotient > uint64_t(INT32_MAX) + 1 ? -1 : static_cast<int32_t>(-int64_t(quotient));
    return quotient > uint64_t(INT32_MAX) ? -1 : static_cast<int32_t>(quotient);
}

#endif

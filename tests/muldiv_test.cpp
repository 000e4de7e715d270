// MulDiv: a 64-bit product, rounded to nearest with halves away from zero, -1 when there is no result.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/muldiv.h"
#include "support/case_name.h"

namespace {

struct MulDivCase {
    int32_t a;
    int32_t b;
    int32_t n;
    int32_t expected;
};

std::string Spelled(int32_t value) {
    return value < 0 ? "minus " + std::to_string(-int64_t(value)) : std::to_string(value);
}

// "minus 3 times 1 over 2": the signs spelled out, so that the names of two rows never meet.
std::string Describe(const MulDivCase& c) {
    return Spelled(c.a) + " times " + Spelled(c.b) + " over " + Spelled(c.n);
}

void PrintTo(const MulDivCase& c, std::ostream* out) {
    *out << Describe(c);
}

// The quotient -2^31. Windows' MulDiv holds its results to +-(2^31 - 1) and answers -1 there too;
// pitch scaling never has a negative result, so the two agree wherever the engine asks.
#ifdef _WIN32
constexpr int32_t kQuotientOfInt32Min = -1;
#else
constexpr int32_t kQuotientOfInt32Min = INT32_MIN;
#endif

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTest, GivesTheRoundedQuotient) {
    const MulDivCase& c = GetParam();
    EXPECT_EQ(MulDiv(c.a, c.b, c.n), c.expected) << c.a << " * " << c.b << " / " << c.n;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MulDivTest,
    ::testing::Values(
        // Pitch scaling: C-5 at its rate, one octave up and down, a slide step.
        MulDivCase{65536, 8363, 65536, 8363}, MulDivCase{8363, 131072, 65536, 16726},
        MulDivCase{8363, 32768, 65536, 4182},  // 4181.5 rounds up
        MulDivCase{65536, 65535, 65536, 65535}, MulDivCase{32768, 65535, 65536, 32768},  // 32767.5
        MulDivCase{32767, 65535, 65536, 32767},
        // Halves go away from zero whatever the signs.
        MulDivCase{3, 1, 2, 2}, MulDivCase{-3, 1, 2, -2}, MulDivCase{3, 1, -2, -2}, MulDivCase{-3, -1, 2, 2},
        MulDivCase{5, 1, 4, 1}, MulDivCase{-5, 1, 4, -1}, MulDivCase{7, 1, 4, 2}, MulDivCase{-7, 1, 4, -2},
        // The product is formed in 64 bits.
        MulDivCase{1979448, 1000000, 65536, 30203979}, MulDivCase{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        MulDivCase{INT32_MIN, 1, 1, kQuotientOfInt32Min}, MulDivCase{INT32_MIN, -1, -1, kQuotientOfInt32Min},
        // No result: a quotient outside 32 bits, or no divisor.
        MulDivCase{INT32_MAX, 2, 1, -1}, MulDivCase{INT32_MIN, -1, 1, -1}, MulDivCase{INT32_MIN, 2, 1, -1},
        MulDivCase{INT32_MAX, 65536, 65535, -1}, MulDivCase{5, 7, 0, -1}, MulDivCase{0, 0, 0, -1},
        MulDivCase{0, 12345, 7, 0}),
    DescribedCaseName());

}  // namespace

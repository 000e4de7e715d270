// The interpolation kernels' tables: the sinc's are built band by band, each when a voice first steps
// in it, by whichever thread asks first; from then on every thread reads that one table.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "drivers/interpolation_kernels.h"

namespace {

// A step in each of the sinc's 20 bands, two in the narrowest and the widest (whose kernel also serves
// the steps beyond it).
const std::vector<double> kStepsAcrossTheBands = {0.5, 1.0, 1.2, 1.4, 1.8, 2.2, 2.8, 3.2, 3.8, 4.5, 5.5, 6.5,
                                                  7.5, 9.0, 11.0, 13.0, 15.0, 18.0, 22.0, 26.0, 30.0, 40.0};
constexpr size_t kSincBands = 20;

TEST(MixerKernelsTest, ThreadsAskingAtOnceShareOneKernelForEachBand) {
    constexpr int kThreads = 4;
    const size_t count = kStepsAcrossTheBands.size();
    std::vector<std::vector<const InterpolationKernel*>> seen(kThreads, std::vector<const InterpolationKernel*>(count));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, count, t] {
            // Half of them from the widest band down, so that both ends of the bands are asked for at once.
            for (size_t i = 0; i < count; ++i) {
                const size_t at = t % 2 == 0 ? i : count - 1 - i;
                seen[size_t(t)][at] = &KernelFor(Interpolation::Sinc, kStepsAcrossTheBands[at]);
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[size_t(t)], seen[0]) << "thread " << t;
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(&KernelFor(Interpolation::Sinc, kStepsAcrossTheBands[i]), seen[0][i]) << kStepsAcrossTheBands[i];
    EXPECT_EQ(std::set<const InterpolationKernel*>(seen[0].begin(), seen[0].end()).size(), kSincBands);
}

TEST(MixerKernelsTest, EachBandsRowsReadAConstantAsItself) {
    int32_t narrower = 0;
    for (const double step : kStepsAcrossTheBands) {
        SCOPED_TRACE("frames a step: " + std::to_string(step));
        const InterpolationKernel& kernel = KernelFor(Interpolation::Sinc, step);
        ASSERT_GE(kernel.taps, narrower) << "a wider step takes at least as many taps";
        ASSERT_EQ(kernel.taps % 4, 0);
        ASSERT_LE(kernel.taps, kMostKernelTaps);
        EXPECT_EQ(kernel.first, 1 - kernel.taps / 2) << "the taps lie around the position";
        narrower = kernel.taps;
        const int32_t rows = 1 << kernel.phaseBits;
        for (const int32_t row : {0, 1, rows / 3, rows / 2, rows - 1}) {
            double sum = 0;
            for (int32_t k = 0; k < kernel.taps; ++k) sum += kernel.weights[size_t(row) * size_t(kernel.taps) + size_t(k)];
            EXPECT_NEAR(sum, 1.0, 1e-4) << "row " << row;
        }
    }
    EXPECT_EQ(KernelFor(Interpolation::Sinc, 1.0).taps, 12);
    EXPECT_EQ(KernelFor(Interpolation::Sinc, 40.0).taps, kMostKernelTaps);
}

}  // namespace

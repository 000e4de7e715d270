#pragma once

#include <cstdint>

#include "drivers/sound.h"

// A resampling kernel: for each 1/2048 of a frame, the weights of `taps` consecutive stored frames, the
// first of them `first` frames from the position's own frame. A position reads the row of the 1/2048
// it lies in.
struct InterpolationKernel {
    int32_t taps = 0;
    int32_t first = 0;
    const float* weights = nullptr;  // 2048 rows of taps weights, row f for the fraction f / 2048

    const float* Row(uint32_t fraction) const { return weights + fraction * uint32_t(taps); }
};

// The most taps of any kernel: the windowed sinc of the widest band.
constexpr int32_t kMostKernelTaps = 64;

// The kernel that reads a voice stepping `framesPerStep` frames a step with `interpolation`. The
// windowed sinc has one kernel per band of steps: up to one frame a step its cutoff is the stored
// rate's half, above that it is the output rate's half at the band's highest step (12 taps at one frame
// a step, as many more as the step is larger, up to 64 taps at 6 frames a step and beyond).
const InterpolationKernel& KernelFor(Interpolation interpolation, double framesPerStep);

// Builds the tables of an interpolation's kernels, once for the program; call it before the first mix,
// away from the audio thread, so that KernelFor there only reads them.
void PrepareInterpolationKernel(Interpolation interpolation);

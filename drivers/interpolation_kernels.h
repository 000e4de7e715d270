#pragma once

#include <cstdint>

#include "drivers/sound.h"

// A resampling kernel: for each 1/2^phaseBits of a frame, the weights of `taps` consecutive stored
// frames, the first of them `first` frames from the position's own frame. A position reads the row of
// the part of a frame it lies in.
struct InterpolationKernel {
    int32_t taps = 0;
    int32_t first = 0;
    int32_t phaseBits = 0;
    const float* weights = nullptr;  // 2^phaseBits rows of taps weights, row f for the fraction f / 2^phaseBits
};

// The most taps of any kernel: the windowed sinc of the widest band.
constexpr int32_t kMostKernelTaps = 540;

// The kernel that reads a voice stepping `framesPerStep` frames a step with `interpolation`. The
// windowed sinc has one kernel per band of steps: up to one frame a step its cutoff is the stored
// rate's half (12 taps); above that the output rate's half at the band's highest step, with 12 taps a
// frame of step up to 2 frames a step, and from there on about 17, which pass all below 15 kHz and take
// what would fold back below 15 kHz 85 dB down, up to 32 frames a step (540 taps) and beyond.
const InterpolationKernel& KernelFor(Interpolation interpolation, double framesPerStep);

// Builds the tables of an interpolation's kernels, once for the program; call it before the first mix,
// away from the audio thread. The sinc's kernel for steps up to a frame is built here, those of the
// wider bands when a voice first steps in them (KernelFor builds it there, once); from then on KernelFor
// only reads them.
void PrepareInterpolationKernel(Interpolation interpolation);
// Builds every kernel the interpolation has, the sinc's widest bands too, for a mix that runs where
// nothing may be allocated (a device's audio thread): KernelFor then only reads, whatever the steps.
void PrepareEveryInterpolationKernel(Interpolation interpolation);

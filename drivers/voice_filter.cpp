#include "drivers/voice_filter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The cutoff's frequency: 110 Hz × 2^(0.25 + k / (kStepsPerOctave × 256)) for the cutoff k in 1/256 steps.
constexpr double kLowestCutoffHz = 110;
constexpr double kCutoffOctaveOffset = 0.25;
constexpr double kCutoffStepsPerOctave = 24;
// Each step of resonance lowers the damping by 24/128 dB.
constexpr double kResonanceDbPerStep = 24.0 / 128;
constexpr double kLeastFilterRatio = 0.5;
// Far below the 16-bit output's last bit (the history is in its units) and far above the subnormals.
constexpr float kInaudible = 1e-20f;

// The first four outputs of y[n] = a·x[n] + b·y[n-1] + c·y[n-2] from x[0] = 1 (input), or from y[-1] = 1
// (first) or y[-2] = 1 (second) alone, in doubles and then rounded.
void BlockResponses(double a, double b, double c, VoiceFilter& filter) {
    const auto respond = [&](double x0, double y1, double y2, float (&out)[kFilterBlockFrames]) {
        for (int k = 0; k < kFilterBlockFrames; ++k) {
            const double y = a * (k == 0 ? x0 : 0.0) + b * y1 + c * y2;
            out[k] = float(y);
            y2 = y1;
            y1 = y;
        }
    };
    respond(1, 0, 0, filter.h);
    respond(0, 1, 0, filter.g1);
    respond(0, 0, 1, filter.g2);
}

}  // namespace

void SetVoiceFilter(VoiceFilter& filter, int32_t cutoff, int32_t resonance, int32_t mixRate) {
    if (cutoff == kFilterOff) {
        filter.on = 0;
        return;
    }
    cutoff = std::clamp(cutoff, 0, kMostFilterCutoff);
    resonance = std::clamp(resonance, 0, kMostFilterResonance);
    if (filter.on && filter.cutoff == cutoff && filter.resonance == resonance) return;
    filter.on = 1;
    filter.cutoff = static_cast<int16_t>(cutoff);
    filter.resonance = static_cast<uint8_t>(resonance);
    const double frequency =
        kLowestCutoffHz *
        std::exp2(kCutoffOctaveOffset + double(cutoff) / (kCutoffStepsPerOctave * kFilterCutoffSteps));
    // A cutoff near the output's half rate and a high resonance would make the filter unstable (below
    // r = 0.46, at the most resonance): held at a third of the rate, which only the lowest output rates
    // ever meet (the highest cutoff lies near 5 kHz), and at 1 frame a second for a rate of 0.
    const double r = std::max(double(std::max(mixRate, 1)) / (2 * kPi * frequency), kLeastFilterRatio);
    const double t = std::pow(10.0, -kResonanceDbPerStep * double(resonance) / 20);
    const double d = t * r + t - 1;
    const double e = r * r;
    const double n = 1 + d + e;  // above 0: t (r + 1) > 0
    const double a = 1 / n, b = (d + 2 * e) / n, c = -e / n;
    filter.a = float(a);
    filter.b = float(b);
    filter.c = float(c);
    BlockResponses(a, b, c, filter);
}

void ClearFilterHistory(VoiceFilter& filter) {
    for (int ch = 0; ch < 2; ++ch) {
        std::fill(std::begin(filter.before[ch]), std::end(filter.before[ch]), 0.0f);
        std::fill(std::begin(filter.inputs[ch]), std::end(filter.inputs[ch]), 0.0f);
        std::fill(std::begin(filter.last[ch]), std::end(filter.last[ch]), 0.0f);
    }
    filter.phase = 0;
    filter.held = 0;
}

void FlushFilterHistory(VoiceFilter& filter) {
    for (int ch = 0; ch < 2; ++ch)
        for (float* y : {&filter.before[ch][0], &filter.before[ch][1], &filter.last[ch][0], &filter.last[ch][1]})
            if (std::fabs(*y) < kInaudible) *y = 0;
}

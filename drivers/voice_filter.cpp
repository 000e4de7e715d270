#include "drivers/voice_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The cutoff's frequency: 110 Hz × 2^(0.25 + k / (kStepsPerOctave × 256)) for the cutoff k in 1/256 steps.
constexpr double kLowestCutoffHz = 110;
constexpr double kCutoffOctaveOffset = 0.25;
constexpr double kCutoffStepsPerOctave = 24;
// Each step of resonance lowers the damping by 24/128 dB.
constexpr double kResonanceDbPerStep = 24.0 / 128;
constexpr double kLeastFilterRatio = 0.5;
// The sample's values are in 8-bit units: the 16-bit range is ±128 of them; the voice's volume is 0..255.
constexpr float kSampleRange = 128;
constexpr float kFullVolume = 255;
// Far below the 16-bit output's last bit (the history is in its units) and far above the subnormals.
constexpr float kInaudible = 1e-20f;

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
}

void SetFilterVolume(VoiceFilter& filter, int32_t volume) {
    filter.limit = volume > 0 ? kSampleRange * kFullVolume / float(volume) : std::numeric_limits<float>::infinity();
}

void ClearFilterHistory(VoiceFilter& filter) {
    for (auto& channel : filter.history)
        for (float& value : channel) value = 0;
    filter.second = 0;
    filter.held = 0;
}

void FlushFilterHistory(VoiceFilter& filter) {
    for (auto& channel : filter.history)
        for (float& y : channel)
            if (std::fabs(y) < kInaudible) y = 0;
}

#pragma once

#include <cstdint>

// A voice's resonant low-pass: two poles, y[n] = a·x[n] + b·y[n-1] + c·y[n-2], on each channel of its
// sample before its gains. It runs on pairs of frames, the second of each by y[n] = a·x[n] + ab·x[n-1] +
// (b² + c)·y[n-2] + bc·y[n-3] (the same filter with y[n-1] put in), so that the recursion waits on one
// product and sum every two frames instead of every frame; the pairs are counted from the note's first
// frame, so every output is the same sum however the frames are split into passes. A plain record inside
// the mixer's voice, so that a snapshot takes its history along and a seek stays exact.
struct VoiceFilter {
    float a;
    float b;
    float c;
    // y[n-1], y[n-2], y[n-3] and x[n-1] of each of the sample's channels.
    float history[2][4];
    // What the coefficients were worked out from (SetVoiceFilter), at the rate of the mixer's PlayStart.
    int16_t cutoff;
    uint8_t resonance;
    // 0 while the voice is unfiltered, so that a record filled with zeros is.
    uint8_t on;
    // The next frame is the second of its pair.
    uint8_t second;
    // Bit ch: channel ch's last output was held at the limit, so that the next one cannot be taken
    // from the one before it.
    uint8_t held;
    // The most an output may reach either way (SetFilterVolume).
    float limit;
};

// The cutoff that leaves a voice unfiltered.
constexpr int32_t kFilterOff = -1;
// Cutoffs come in 1/256 steps of the 128 the format has: 0..kMostFilterCutoff; resonances 0..127.
constexpr int32_t kFilterCutoffSteps = 256;
constexpr int32_t kMostFilterCutoff = 127 * kFilterCutoffSteps;
constexpr int32_t kMostFilterResonance = 127;

inline bool Filtered(const VoiceFilter& filter) { return filter.on != 0; }

// Sets the filter for a cutoff (kFilterOff, or 0..kMostFilterCutoff, more counting as the most) and a
// resonance (0..127, likewise) at mixRate frames a second, the rate of every call until the mixer starts
// again; the history stays.
void SetVoiceFilter(VoiceFilter& filter, int32_t cutoff, int32_t resonance, int32_t mixRate);
// Holds the outputs within the 16-bit range of the sample's values at the voice's volume (0..255): the
// tracker's filter keeps its values in that range, so that a resonance rings no louder than the loudest
// sample would sound; none for a silent voice, which adds nothing.
void SetFilterVolume(VoiceFilter& filter, int32_t volume);
// Empties the history, as at the start of a note.
void ClearFilterHistory(VoiceFilter& filter);
// Sets history values too small to be heard to 0, so that a decaying filter never computes on
// subnormal floats, which cost many times a normal one.
void FlushFilterHistory(VoiceFilter& filter);

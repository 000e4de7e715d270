#pragma once

// The probes of the mixer's sound. The sine probe is a looped 16-bit sine of 64 frames a cycle whose
// C-5 plays at 44,100 Hz, one note of it held; the click probe plays that sine through the events that
// step the output unless they are ramped: a cut, a volume set to 0, a note replaced, a note-off, each
// where the wave stands at its peak. Their measures: the distortion and noise of a sine (THD+N), and the
// largest step from one frame to the next against the sine's own.

#include <cstdint>
#include <vector>

#include "drivers/sound.h"
#include "support/it_writer.h"

constexpr uint32_t kProbeCycleFrames = 64;

struct ProbeNote {
    const char* name;
    int note;  // 60 is C-5
};

// C-4, C-5, C#5, G-5, C-6, G-6 and C-7.
const std::vector<ProbeNote>& ProbeNotes();

// The sine probe holding `note` for its whole length, its sample's C-5 at c5Speed.
ItSong SineProbeSong(int note, uint32_t c5Speed = 44100);
ItSong ClickProbeSong();

// The left channel of the first `frames` frames of a song at 44,100 Hz in stereo, in the units of the
// 16-bit output: its 16-bit samples, or the float output times 32768.
std::vector<double> RenderLeft(const ItSong& song, const Sound& sound, bool floats, uint64_t frames);

// The sine probe's note as rendered: the left channel of 32,768 frames once the note has settled, and
// the cycles a frame of its sine (from the step the mixer takes).
struct ProbeRender {
    std::vector<double> left;
    double cyclesPerFrame;
};
ProbeRender RenderSineProbe(int note, const Sound& sound, bool floats);

// What is left of x once the best fitting sine (and a constant) is taken out, against that sine, in dB:
// the THD+N. The sine's frequency is fitted too, within a few parts in 10,000 of cyclesPerFrame.
double ThdPlusNoiseDb(const std::vector<double>& x, double cyclesPerFrame);

// The cycles a frame of a sine, from the first and the last of its upward zero crossings (each placed
// between its two frames on the line through them); 0 with fewer than two.
double MeasuredCyclesPerFrame(const std::vector<double>& x);

// The largest |x[i + 1] - x[i]|.
double LargestStep(const std::vector<double>& x);

// The click probe's largest step against the largest step of its sine at the level it plays.
double ClickProbeRatio(const Sound& sound);

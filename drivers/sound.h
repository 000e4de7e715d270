#pragma once

#include <cstdint>

// How stored frames are read between their positions.
enum class Interpolation : uint8_t {
    Nearest,  // the stored frame at or before the position
    Linear,   // a straight line between the two frames around it
    Cubic,    // a 4-point cubic through the four frames around it
    Sinc,     // a windowed sinc whose cutoff follows the step: band-limited above the output rate
};

// How a voice's pan shares its level between the two sides. The player's keeps the near side full and
// brings the far one down to nothing at the edge. The tracker's gives the left (64 - P) / 32 and the
// right P / 32 of the level (P the engine's pan 0..64, a quarter of the panning), so that a centred voice
// sounds as in the player's and one at an edge twice as loud on its side. A voice in surround sounds at
// the centre's level with its right side's phase inverted.
enum class PanLaw : uint8_t { Player, Tracker };

// Where a ping-pong loop turns. The player's turns past each end, so both end frames play twice and a
// loop of N frames repeats every 2N frames; the tracker's turns on the last frame, which plays once, and
// past the first, which plays twice: every 2N - 1 frames.
enum class PingPong : uint8_t { Player, Tracker };

constexpr int32_t kMostRampFrames = 4096;
constexpr int32_t kMostStereoSeparation = 200;  // percent
constexpr int32_t kPlainStereoSeparation = 100;
// The best sound's ramp: about 1.5 ms at 44,100 frames per second, long enough that no event steps the
// output and short enough that attacks stay sharp.
constexpr int32_t kBestRampFrames = 64;

// What the mixer renders beyond the output format. The default is the plain sound: nearest frames,
// samples stored as 8 bits, no ramps, the pans as they are. Any other sound is mixed in floating point.
struct Sound {
    Interpolation interpolation = Interpolation::Nearest;
    bool sixteenBitSamples = false;  // 16-bit sample data kept at 16 bits, else stored as 8 bits
    bool stereoSamples = false;      // stereo samples kept stereo, each side panned as the voice is
    // Frames over which every change of a voice's volume or pan is reached, and over which a voice that
    // starts or stops fades in or out; 0: changes take effect at once.
    int32_t rampFrames = 0;
    int32_t stereoSeparation = kPlainStereoSeparation;  // percent: 0 is mono, 200 twice the pans' spread
    PanLaw panLaw = PanLaw::Player;
    PingPong pingPong = PingPong::Player;

    // The integer mixer renders it: the plain sound, in the player's arithmetic. Every other sound,
    // linear interpolation too, is mixed in floating point with finer positions.
    bool IntegerMixing() const {
        return interpolation == Interpolation::Nearest && !sixteenBitSamples && !stereoSamples &&
               rampFrames == 0 && stereoSeparation == kPlainStereoSeparation && panLaw == PanLaw::Player &&
               pingPong == PingPong::Player;
    }

    // The best of each: windowed sinc, 16-bit samples, stereo samples, ramps, the pans as they are.
    static Sound Best() {
        Sound best;
        best.interpolation = Interpolation::Sinc;
        best.sixteenBitSamples = true;
        best.stereoSamples = true;
        best.rampFrames = kBestRampFrames;
        return best;
    }
};

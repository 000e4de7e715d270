#pragma once

#include <cstdint>

#include "drivers/voice_filter.h"

// The mixer's plain records and its fixed-point arithmetic, shared by the tick scheduler and its passes.

// The mixer's voice records: a driver may offer up to this many voices (voiceCount); the output
// drivers offer kOutputVoiceCount of them, which the player's 64 voices share, and tracker playback
// one for each of its 256.
constexpr int kMixerVoiceSlots = 256;
// Accumulators of one pass: 8192 mono frames or 4096 stereo ones.
constexpr int kMixBufferSize = 8192;

// The player's positions are 21.11 fixed point: 2048 steps per frame.
constexpr int32_t kFractionBits = 11;
constexpr int32_t kPositionOne = 1 << kFractionBits;

// How a pass counts a voice's positions and steps. The player's 21.11 arithmetic: a step truncated to
// 1/2048 of a frame, and a forward loop wrapped by its positions less one (loopHigh - loopLow), both
// byte for byte as the player plays; or 32.32, whose steps keep every note within a small part of a
// cent and whose loops wrap at their exact length. Positions stay below mostPosition, so that one step
// past the last frame still fits. Ping-pong loops turn past their ends, or by the tracker's way
// (PingPong::Tracker) on their last frame.
struct PositionFormat {
    int32_t fractionBits;
    bool exactLoops;
    int64_t mostPosition;
    bool turnsOnLastFrame;
};
constexpr PositionFormat kPlayerPositions{kFractionBits, false, INT32_MAX, false};
constexpr PositionFormat kFinePositions{32, true, INT64_MAX / 4, false};
constexpr PositionFormat kTrackerPositions{32, true, INT64_MAX / 4, true};
// A tempo of 0 has no tick length; it counts as the slowest tempo a module can set.
constexpr uint8_t kSlowestBpm = 32;
// The pattern channels a voice can be told to play for, each of which can be muted; a voice told of no
// channel plays for kNoChannel, which is never muted.
constexpr int32_t kPatternChannels = 64;
constexpr uint8_t kNoChannel = kPatternChannels;

// A voice as every pass walks it: its sample, its loops, its level and pan as the engine set them, and
// where it stands. What a pass makes of the level and pan is the pass's own.
struct MixerVoice {
    int32_t sampleHandle;
    int32_t keyOn;
    int32_t loopOn;
    int32_t backwards;
    int32_t pingPong;
    uint8_t allocated;
    uint8_t startPending;
    uint8_t active;
    uint32_t start;
    uint32_t length;
    uint32_t activeLoopBegin;
    uint32_t activeLoopEnd;
    uint16_t format;
    uint32_t loopBegin;
    uint32_t loopEnd;
    uint32_t sustainBegin;
    uint32_t sustainEnd;
    uint32_t frequency;
    // The step at stepFrequency, worked out again only when the frequency changes (0: none yet).
    uint32_t stepFrequency;
    int64_t step;
    uint8_t volume;
    uint8_t panning;
    int64_t position;   // in the pass's PositionFormat
    int64_t increment;  // likewise, negative while backwards
    uint8_t wrapped;    // has wrapped or turned at a point of its loop since it started
    uint8_t channel;    // the pattern channel whose note it plays (VoiceSetChannel), or kNoChannel
    uint8_t surround;   // VoiceSetSurround
    VoiceFilter filter;  // VoiceSetFilter; the floating-point pass alone reads it
};

// What the scheduler carries from one call to the next: the voices, the frames left before the next
// tick boundary, the tempo, and the frames mixed since PlayStart.
struct MixerPlayback {
    MixerVoice voices[kMixerVoiceSlots];
    int32_t samplesLeftInTick;
    uint32_t tickCarry;    // what the ticks so far leave of a frame, in 1/44100ths (see TickFrames)
    uint64_t framesMixed;  // since PlayStart; at a TickCallback, the first frame of the tick
    uint8_t bpm;
};

// How loud a voice is mixed in a pool: the pool's amplification, brought below 65536 by outputShift
// halvings, shared among its voices as the integer passes' multiplier of a voice at full volume.
struct OutputLevels {
    int32_t voiceAmplitude;
    int32_t outputShift;
    // The floating-point pass's gain over that (the tracker's mixing volume); the integer pass has none.
    float mixingGain;
};

// The amplification of a pool of n voices (1..kMixerVoiceSlots): n^0.52, 65536 for one voice.
int32_t Amplification(int32_t voices);
OutputLevels LevelsFor(int32_t voiceCount);

// A tick's length is reckoned at the player's own rate, 44,100 Hz, the reference: there it lasts
// ⌊44100·125 / (bpm·50)⌋ frames, a tempo of 0 taken as kSlowestBpm. At any other rate the ticks' boundaries
// fall at ⌊reference frames · mixRate / 44100⌋, so that a song lasts as many seconds at every rate (within
// a frame): each tick carries to the next the fraction of a frame it leaves.
constexpr int32_t kTickReferenceRate = 44100;
int32_t ReferenceTickFrames(uint8_t bpm);
// The frames at mixRate of the tick at tempo bpm that begins now, where carry holds (reference frames so
// far · mixRate) mod 44100, which it moves on. At 44,100 Hz the reference length, the carry staying 0.
// A rate of 0 or less (no output chosen yet) gives one frame.
int32_t TickFrames(uint8_t bpm, int32_t mixRate, uint32_t& carry);
// The frame at mixRate where a tick that begins at the reference frame begins: ⌊referenceFrame · mixRate /
// 44100⌋, UINT64_MAX where that is beyond 64 bits.
uint64_t FrameAtRate(uint64_t referenceFrame, int32_t mixRate);

// ⌊f × 2048 / r⌋ in 32-bit unsigned arithmetic, r taken as unsigned 16-bit.
uint32_t FrequencyToIncrement(uint32_t frequency, uint32_t mixRate);
// ⌊f × 2^32 / r⌋, r taken as unsigned 16-bit: the step in 32.32.
uint64_t FrequencyToFineIncrement(uint32_t frequency, uint32_t mixRate);

// How the integer pass goes over its voices: the fastest loop this processor has; the plain one
// written step by step, which gives the very same frames and is the others' reference; or one of the
// fast loop's sets of inner loops, scalar, SSSE3 or AVX2 (where the processor lacks it, the scalar one).
enum class IntegerLoop { Fast, Plain, Scalar, Ssse3, Avx2 };
// The build and this processor have the loop.
bool IntegerLoopAvailable(IntegerLoop loop);

// Where a pass's frames go: bytes in the output format, or floats (the samples of the 16-bit output
// / 32768, at full precision in a floating-point sound), or nowhere when both are null (the voices only
// move on).
struct MixTarget {
    uint8_t* bytes = nullptr;
    float* floats = nullptr;
};

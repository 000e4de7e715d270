#pragma once

#include <cstdint>

class QINPUT;

// Output format flags (Driver::outputFormat).
constexpr uint16_t OUTPUT_16BIT = 0x01;        // 16-bit signed samples, else 8-bit unsigned
constexpr uint16_t OUTPUT_STEREO = 0x02;       // two channels per frame, left first
constexpr uint16_t OUTPUT_INTERPOLATE = 0x04;  // linear interpolation between stored samples

// Sample format flags, handed to SampleLoad and VoicePlay.
constexpr uint16_t SAMPLE_16BIT = 0x01;
constexpr uint16_t SAMPLE_SIGNED = 0x02;
constexpr uint16_t SAMPLE_LOOP = 0x08;
constexpr uint16_t SAMPLE_PINGPONG = 0x10;
constexpr uint16_t SAMPLE_SUSTAIN = 0x20;
constexpr uint16_t SAMPLE_SUSTAIN_PINGPONG = 0x40;
constexpr uint16_t SAMPLE_DELTA = 0x80;
// Two channels: all left values, then all right ones.
constexpr uint16_t SAMPLE_STEREO = 0x100;

// Most sample slots a driver keeps; sample handles are 0..kSampleSlotCount-1, -1 means none.
constexpr int32_t kSampleSlotCount = 256;
// The longest sample a voice can play: the mixer's positions are 21.11 fixed point in a signed 32-bit
// number, which addresses 2^20 frames, and one step past the last frame must still fit.
constexpr uint32_t kMaxSampleFrames = 1048575;

// The audio thread. The driver calls the tick function at the start of every tick from inside its
// mixing (MixBytes), on the thread that renders the sound (the wave output driver's refill thread, or
// whoever asks an offline driver for frames), and the engine's whole tick runs there: HandleTick and
// everything it calls. Code on that road must never allocate, take a lock (the one exception: the wave
// output driver's refill lock, held around each whole refill), do I/O or throw; its functions are
// noexcept, and what they must not do is said here once.
using TickFunction = void (*)() noexcept;

// A tick function with a context, for users that play several songs at once, each on its own driver.
class TickListener {
public:
    virtual void OnTick() noexcept = 0;

protected:
    ~TickListener() = default;
};

// The abstract audio driver: the only road from the loader and the engine to sound. Voice handles are
// 0..voiceCount-1 and sample handles 0..255; -1 means none, and every operation ignores a negative handle.
class Driver {
public:
    virtual ~Driver() {}

    virtual void Init() = 0;
    virtual void Exit() = 0;
    virtual void PlayStart() = 0;
    virtual void PlayStop() = 0;
    virtual void Update() = 0;
    // Reads length values from the stream and keeps them; a handle, or -1 when it cannot store them.
    virtual int32_t SampleLoad(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                               uint16_t format) = 0;
    virtual void SampleUnload(int32_t handle) = 0;
    virtual uint8_t GetBpm() = 0;
    virtual void SetBpm(uint8_t bpm) = 0;
    virtual int32_t VoiceAlloc() = 0;
    virtual void VoiceFree(int32_t voice) = 0;
    virtual void VoiceSetVolume(int32_t voice, int32_t volume) = 0;
    virtual void VoiceSetPanning(int32_t voice, int32_t panning) = 0;
    virtual void VoiceSetFrequency(int32_t voice, uint32_t frequency) = 0;
    virtual void VoicePlay(int32_t voice, int32_t sampleHandle, uint32_t start, uint32_t length,
                           uint32_t loopBegin, uint32_t loopEnd, uint32_t sustainBegin, uint32_t sustainEnd,
                           uint16_t format) = 0;
    virtual void VoiceStop(int32_t voice) = 0;
    virtual int VoiceIsPlaying(int32_t voice) = 0;
    virtual void VoiceKeyOn(int32_t voice) = 0;
    virtual void VoiceKeyOff(int32_t voice) = 0;
    // The pattern channel (0..63) whose note the voice plays, told with every update of the voice; any
    // other value names none. A driver that cannot mute a channel needs nothing of it.
    virtual void VoiceSetChannel(int32_t /*voice*/, int32_t /*channel*/) {}
    // Surround: the voice sounds centred with one side's phase inverted (its panning is then the
    // centre's). Only the tracker's rules ask for it; a driver without it plays the voice centred.
    virtual void VoiceSetSurround(int32_t /*voice*/, bool /*surround*/) {}
    // The voice's resonant low-pass: a cutoff in 1/256 steps of the format's 0..127 (0..32512) and a
    // resonance 0..127, or a cutoff of -1 for none. A new note starts with an empty history. Only the
    // tracker's rules ask for it; a driver without it plays the voice unfiltered.
    virtual void VoiceSetFilter(int32_t /*voice*/, int32_t /*cutoff*/, int32_t /*resonance*/) {}

    // Called at the start of every tick; null means no call.
    TickFunction TickCallback = nullptr;
    // Told of every tick when TickCallback is null; null means no one.
    TickListener* tickListener = nullptr;
    int32_t mixRate = 0;        // output frames per second
    uint16_t outputFormat = 0;  // OUTPUT_* flags
    uint16_t voiceCount = 0;    // voices in the pool, 1..256
};

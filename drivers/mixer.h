#pragma once

#include <cstdint>
#include <mutex>

#include "drivers/driver.h"
#include "drivers/float_pass.h"
#include "drivers/integer_pass.h"
#include "drivers/mixer_records.h"
#include "drivers/sample_store.h"
#include "drivers/sound.h"

// Everything that decides the frames a mixer has still to give, over the same stored samples and
// settings: the scheduler's voices and both passes' own. A plain record: a copy put back later mixes on
// exactly as from here.
struct MixerState {
    MixerPlayback playback;
    IntegerPassState integer;
    FloatPassState floating;
};

// The software mixer: the voice pool, the sample store and the tick scheduler, which hands each chunk
// to the pass it chose for the sound: the integer one for the plain sound (and its linear
// interpolation), the floating-point one for every other. Still abstract: an output driver supplies
// Update (and its own Init, Exit, PlayStart, PlayStop around the mixer's). Voice handles outside
// 0..voiceCount-1 are ignored like -1.
class MixerDriver : public Driver {
public:
    explicit MixerDriver(IntegerLoop loop = IntegerLoop::Fast);

    void Init() override {}
    void Exit() override {}
    void PlayStart() override;
    void PlayStop() override {}
    int32_t SampleLoad(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                       uint16_t format) override;
    void SampleUnload(int32_t handle) override;
    uint8_t GetBpm() override;
    void SetBpm(uint8_t bpmIn) override;
    int32_t VoiceAlloc() override;
    void VoiceFree(int32_t voice) override;
    void VoiceSetVolume(int32_t voice, int32_t volume) override;
    void VoiceSetPanning(int32_t voice, int32_t panning) override;
    void VoiceSetFrequency(int32_t voice, uint32_t frequency) override;
    void VoicePlay(int32_t voice, int32_t sampleHandle, uint32_t start, uint32_t length, uint32_t loopBegin,
                   uint32_t loopEnd, uint32_t sustainBegin, uint32_t sustainEnd, uint16_t format) override;
    void VoiceStop(int32_t voice) override;
    int VoiceIsPlaying(int32_t voice) override;
    void VoiceKeyOn(int32_t voice) override;
    void VoiceKeyOff(int32_t voice) override;
    void VoiceSetChannel(int32_t voice, int32_t channel) override;
    void VoiceSetSurround(int32_t voice, bool surround) override;
    void VoiceSetFilter(int32_t voice, int32_t cutoff, int32_t resonance) override;

    // The sound mixed from now on; set it before the samples are loaded, which are stored in the form it
    // reads. Prepares what the sound needs, away from the audio thread.
    void SetSound(const Sound& soundIn);
    // For a mixer whose mix runs on a device's audio thread, where nothing may be allocated: builds
    // every table the sound set may read while it plays, which SetSound leaves to their first use.
    void PrepareWholeSound();
    // The tracker's level, from the next PlayStart on: every voice is mixed at volume / 48 (0..128, more
    // counting as 128) of its level in the output drivers' pool of kOutputVoiceCount voices, whatever the
    // pool's size; 48 is the player's level. Only the floating-point pass takes it.
    void SetMixingVolume(uint8_t volume);

    // Renders BytesToFrames(byteCount) frames into buffer in outputFormat; returns the bytes written.
    // Runs on the audio thread (see TickFunction).
    int32_t MixBytes(void* buffer, int32_t byteCount) noexcept;
    // Renders frames frames, each of the output's channels, into out as floats (see MixTarget).
    void MixFloats(float* out, int32_t frames) noexcept;
    // Moves on by so many frames exactly as rendering them would, with every tick and every voice's
    // step, but mixes nothing: the frames rendered after it are those that would have followed.
    void SkipFrames(uint64_t frames) noexcept;
    // At a tick boundary, begins the tick that the next frame belongs to (TickCallback, its length, the
    // voices' steps) as the next frame rendered or skipped would; elsewhere nothing.
    void StartPendingTick() noexcept;
    // Writes the output format's silence into every byte; returns byteCount.
    int32_t FillSilence(void* buffer, int32_t byteCount);
    int32_t BytesToFrames(int32_t bytes) const;
    int32_t FramesToBytes(int32_t frames) const;
    // Keeps ticks from running while it is held, for a thread other than the one that mixes (the
    // module's Start and Stop). A mixer without a thread of its own has nothing to hold: an empty lock.
    virtual std::unique_lock<std::mutex> HoldTicks() { return {}; }

    // The frames mixed since PlayStart; at a TickCallback, the first frame of the tick.
    uint64_t FramesMixed() const { return playback.framesMixed; }
    // The next frame begins a tick that has not begun yet.
    bool AtTickBoundary() const { return playback.samplesLeftInTick <= 0; }
    // Voices of the pool sounding now.
    int32_t SoundingVoices() const;
    // Mutes or unmutes pattern channel ch (0..63; others are ignored) from the next frame on: every voice
    // that plays for it (VoiceSetChannel), and what it leaves fading, is mixed at zero while the mute
    // holds, faded over the ramp in a sound with ramps once a frame has been mixed, and walks on as it
    // would have. The mutes are
    // the listener's: Save does not take them, and Restore leaves them as they are.
    void MuteChannel(int32_t ch, bool muted);
    uint64_t MutedChannels() const { return mutedChannels; }
    // Ends every fade to a mute at once, as if the mutes of now had been in force all along.
    void SettleMutes();

    // The mixer's whole state, and putting it back: frames mixed after Restore are those that followed
    // Save.
    MixerState Save() const;
    void Restore(const MixerState& saved);

private:
    friend class MixerView;

    // The tick scheduler over frames frames, into the target.
    void MixFrames(MixTarget target, int32_t frames) noexcept;
    // A tick boundary: TickCallback, the tick's length, each voice's step and levels.
    void BeginTick() noexcept;
    void PrepareVoice(int32_t slot) noexcept;
    // The voice record for a handle, or null for a handle outside the pool.
    MixerVoice* VoiceAt(int32_t voice);
    int32_t Pool() const;

    SampleStore sampleStore;
    IntegerPass integerPass;
    FloatPass floatPass;
    MixPass* pass = &integerPass;  // chosen by SetSound
    MixerPlayback playback = {};
    // Chosen by PlayStart for the output format and voiceCount.
    OutputLevels levels = {};
    int32_t chunkLimit = 0;
    uint64_t mutedChannels = 0;  // bit ch: pattern channel ch is muted
    int32_t mixingVolume = -1;   // SetMixingVolume's, -1 for the pool's own level
};

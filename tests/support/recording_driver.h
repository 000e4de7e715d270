#pragma once

// A Driver double for tests: records every sample load and unload, hands out voices like the mixer
// (lowest free first), and keeps per voice the last values the engine sent. Nothing is mixed.

#include <cstdint>
#include <vector>

#include "drivers/driver.h"

struct RecordedSampleLoad {
    int32_t handle = -1;
    uint32_t length = 0;
    uint32_t loopBegin = 0;
    uint32_t loopEnd = 0;
    uint16_t format = 0;
    int64_t streamPosition = -1;  // Tell() of the stream at the call
    std::vector<uint8_t> firstBytes;  // up to kRecordedSampleBytes bytes read from the stream, if asked
};

struct RecordedVoicePlay {
    int32_t sampleHandle = -1;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t loopBegin = 0;
    uint32_t loopEnd = 0;
    uint32_t sustainBegin = 0;
    uint32_t sustainEnd = 0;
    uint16_t format = 0;
};

struct RecordedVoice {
    bool allocated = false;
    int32_t volume = -1;     // -1 until set
    int32_t panning = -1;    // -1 until set
    int64_t frequency = -1;  // -1 until set
    RecordedVoicePlay lastPlay;
    int32_t playCount = 0;
    int32_t stopCount = 0;
    int32_t keyOnCount = 0;   // every VoiceKeyOn, including the one VoicePlay makes (as the mixer does)
    int32_t keyOffCount = 0;
    bool keyHeld = false;
    bool surround = false;
    int playing = 0;  // the answer of VoiceIsPlaying, set by the test
};

constexpr uint32_t kRecordedSampleBytes = 64;

class RecordingDriver : public Driver {
public:
    explicit RecordingDriver(uint16_t voices = 32);

    void Init() override { ++initCount; }
    void Exit() override { ++exitCount; }
    void PlayStart() override;
    void PlayStop() override { ++playStopCount; }
    void Update() override { ++updateCount; }
    // Hands out handles 0, 1, ... (lowest free) up to sampleSlotLimit; reads nothing unless readSampleData.
    int32_t SampleLoad(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                       uint16_t format) override;
    void SampleUnload(int32_t handle) override;
    uint8_t GetBpm() override { return bpm; }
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
    void VoiceSetSurround(int32_t voice, bool surround) override;

    // Sample handles currently stored (loaded and not unloaded).
    int32_t StoredSampleCount() const;
    // The voice record for a handle, or null outside 0..voiceCount-1.
    RecordedVoice* Voice(int32_t voice);

    std::vector<RecordedSampleLoad> sampleLoads;
    std::vector<int32_t> sampleUnloads;
    std::vector<RecordedVoice> voices;
    std::vector<bool> sampleStored;
    int32_t sampleSlotLimit = kSampleSlotCount;  // SampleLoad answers -1 once this many are stored
    bool readSampleData = false;  // when set, SampleLoad reads the first bytes into firstBytes
    uint8_t bpm = 0;
    int32_t setBpmCount = 0;
    int32_t initCount = 0;
    int32_t exitCount = 0;
    int32_t playStartCount = 0;
    int32_t playStopCount = 0;
    int32_t updateCount = 0;
    // Voice operations with a handle that is neither -1 nor a valid voice (a fault in the caller).
    int32_t badVoiceHandleCount = 0;
};

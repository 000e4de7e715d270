#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "loaders/instrument.h"
#include "loaders/load_options.h"
#include "loaders/pattern.h"
#include "loaders/sample.h"
#include "player/channel.h"
#include "player/module.h"
#include "player/random.h"
#include "player/voice.h"

constexpr int kVoiceCount = 64;

// Header flag: the song uses instruments (clear: sample mode, one generated instrument per sample).
constexpr uint16_t IT_FLAG_INSTRUMENTS = 0x04;
// Special flag: a song message is stored.
constexpr uint16_t IT_SPECIAL_MESSAGE = 0x01;
// Order list markers.
constexpr uint8_t ORDER_SKIP = 254;
constexpr uint8_t ORDER_END = 255;

// The Impulse Tracker module player: the song records read from the file, the 64 channels and voices,
// and the sequencer state.
class ItModule : public Module {
public:
    // Reads the whole song; raises QuovelException. On failure nothing of the song remains.
    ItModule(Driver* driverIn, QINPUT* inputIn, const LoadOptions& options = LoadOptions{});
    ~ItModule() override;
    ItModule(const ItModule&) = delete;
    ItModule& operator=(const ItModule&) = delete;

    void Start() override;
    void Stop() override;
    // One tick of playback. Runs on the audio thread: allocates nothing, does no I/O, raises nothing.
    void HandleTick() override;

    // Loading.
    void ReadHeader();
    void ReleaseSong();

    // Playback steps.
    void StepChannel();
    Voice* FindFreeVoice();

    // Bounds-checked access to the song records; null (or ORDER_END) for numbers outside the arrays.
    const Instrument* InstrumentAt(uint32_t number) const;  // 1-based, 0 = none
    const Sample* SampleAt(uint32_t number) const;          // 1-based, 0 = none
    const Pattern* PatternAt(uint32_t index) const;         // 0-based
    uint8_t OrderAt(uint32_t index) const;                  // ORDER_END past the list

    const char* formatName = nullptr;

    // Header.
    char songName[26] = {};
    uint16_t ordNum = 0;
    uint16_t insNum = 0;
    uint16_t smpNum = 0;
    uint16_t patNum = 0;
    uint16_t createdWithVersion = 0;
    uint16_t compatibleVersion = 0;
    uint16_t flags = 0;
    uint16_t special = 0;
    uint8_t initialGlobalVolume = 0;
    uint8_t mixVolume = 0;
    uint8_t initialSpeed = 0;
    uint8_t initialTempo = 0;
    uint8_t panSeparation = 0;
    uint16_t messageLength = 0;
    uint32_t messageOffset = 0;
    uint8_t initialChannelPan[kChannelCount] = {};
    uint8_t initialChannelVolume[kChannelCount] = {};
    std::vector<uint8_t> orders;
    std::vector<uint32_t> instrumentOffsets;
    std::vector<uint32_t> sampleOffsets;
    std::vector<uint32_t> patternOffsets;
    std::vector<uint8_t> songMessage;

    // Song records.
    std::vector<Instrument> instruments;
    std::vector<Sample> samples;
    std::vector<Pattern> patterns;

    Voice voices[kVoiceCount];
    Channel channels[kChannelCount] = {};

    // Sequencer.
    uint8_t globalVolume = 0;
    int32_t currentRow = 0;
    uint8_t speed = 0;
    uint8_t tick = 0;
    uint8_t tempo = 0;
    uint8_t currentOrder = 0;
    uint8_t currentPatternIndex = 0;
    uint16_t breakRow = 0;
    uint16_t jumpOrder = 0;
    const Pattern* currentPattern = nullptr;
    PatternCell rowCells[kChannelCount] = {};
    int32_t currentChannel = 0;
    int32_t activeVoiceCount = 0;
    // Shared with the main thread: set last by Start, cleared last by Stop.
    std::atomic<int32_t> started{0};

    // The engine's random numbers, one generator per module starting at state 1 (see RandomGenerator).
    RandomGenerator random;
};

#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "loaders/load_options.h"
#include "loaders/song.h"
#include "player/channel.h"
#include "player/module.h"
#include "player/random.h"
#include "player/voice.h"

// The player's virtual voices: every one is updated on every tick; as many as the driver offers get a
// driver voice to sound on (kOutputVoiceCount in the programs).
constexpr int kEngineVoiceCount = 64;

// A place in the song: an entry of the order list and a row of the pattern it names.
struct SongPosition {
    uint8_t order;
    int32_t row;
    bool operator==(const SongPosition& other) const { return order == other.order && row == other.row; }
};

// The Impulse Tracker module player: the song read from the file, and the playback state that the ticks
// change (the 64 channels and voices, the sequencer, the random generator).
class ItModule : public Module {
public:
    // Reads the whole song; raises QuovelException, and on failure nothing of the song remains.
    ItModule(Driver* driverIn, QINPUT* inputIn, const LoadOptions& options = {});
    // Stops the module; the song is released after.
    ~ItModule() override;
    ItModule(const ItModule&) = delete;
    ItModule& operator=(const ItModule&) = delete;

    void Start() override;
    void Stop() override;
    void HandleTick() noexcept override;

    // The per-channel step of channel currentChannel.
    void StepChannel();
    // A voice for a new note: the first free one that has a driver voice, else the background voice
    // with the smallest fadeVolume; null when there is none.
    Voice* FindFreeVoice();
    // The position whose row the last tick began, if it began one.
    std::optional<SongPosition> RowStartedThisTick() const;

    Song song;

    Voice voices[kEngineVoiceCount];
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

#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "loaders/load_options.h"
#include "loaders/song.h"
#include "player/module.h"
#include "player/playback_rules.h"
#include "player/playback_state.h"

// The Impulse Tracker module player: the song read from the file and the rules it is played by, only read
// from then on, and the playback state that the ticks move on.
class ItModule : public Module {
public:
    // Reads the whole song, to be played by the rules of `playback`; raises QuovelException, and on
    // failure nothing of the song remains.
    ItModule(Driver* driverIn, QINPUT* inputIn, const LoadOptions& options = {}, Playback playback = Playback::Player);
    // Stops the module; the song is released after.
    ~ItModule() override;
    ItModule(const ItModule&) = delete;
    ItModule& operator=(const ItModule&) = delete;

    void Start() override;
    void Stop() override;
    void HandleTick() noexcept override;

    const Song& SongRecords() const { return song; }
    const PlaybackRules& Rules() const { return rules; }
    // Where the playback stands: a copy of it, restored later, plays on exactly as from here.
    const PlaybackState& State() const { return state; }
    // Puts the playback back where a state of this song stood. The driver's side (its voices, the
    // tick's place) is the driver's to restore.
    void RestoreState(const PlaybackState& saved) { state = saved; }
    // The position whose row the last tick began, if it began one.
    std::optional<SongPosition> RowStartedThisTick() const { return state.sequencer.RowStartedThisTick(); }
    // After Start and before the first tick: the song begins at order entry `order` (a subsong), and its
    // end marker brings it back there.
    void BeginAtOrder(uint8_t order) { state.sequencer.BeginAtOrder(song, order); }

private:
    Song song;
    PlaybackRules rules;
    PlaybackState state{};
    // Shared with the main thread: set last by Start, cleared last by Stop.
    std::atomic<int32_t> started{0};
};

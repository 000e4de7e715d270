#pragma once

#include <cstdint>
#include <optional>

#include "drivers/offline_driver.h"
#include "loaders/load_options.h"
#include "player/playback_session.h"
#include "player/playback_state.h"
#include "player/song_end.h"

class ItModule;
class QINPUT;

// A song rendered offline, frame for frame as the player's device would be given it: an offline driver,
// the module played through it in the player's order, and the end of the song after the passes asked
// for (a pass ends where the song comes back to a row it has already played).
class SongRenderer final : private TickListener {
public:
    // Loads the song (raising QuovelException) and starts it, to be rendered at mixRate frames per
    // second in outputFormat (OUTPUT_* flags). passes 0 or less: the song never ends.
    SongRenderer(QINPUT& input, const LoadOptions& options, int64_t passes, int32_t mixRate = kOutputMixRate,
                 uint16_t outputFormat = kOutputFormat);
    ~SongRenderer();
    SongRenderer(const SongRenderer&) = delete;
    SongRenderer& operator=(const SongRenderer&) = delete;

    // Renders up to frameCount frames into frames, in the driver's output layout; fewer only where the
    // song ends, and 0 from then on.
    uint32_t Render(void* frames, uint32_t frameCount) noexcept;
    bool Ended() const { return ended; }
    // See ItModule::MuteChannel.
    void MuteChannel(int32_t ch, bool muted);

    // Everything that decides the frames still to come: the engine's state, the mixer's, and where the
    // song's end stands. Fixed-size records: taking and restoring one allocates nothing.
    struct Snapshot {
        PlaybackState engine;
        MixerState mixer;
        SongEndWatch songEnd;
        bool ended;
        uint64_t endFrame;
        uint64_t framesRendered;
    };
    Snapshot TakeSnapshot() const;
    // From here on the frames rendered are those that followed the snapshot when it was taken.
    void RestoreSnapshot(const Snapshot& snapshot);

    const ItModule& Module() const { return *module; }
    const MixerDriver& Driver() const { return driver; }

private:
    // The end of the song stops every voice and the ticks: the rest of the frames mixed is left out.
    void OnTick() noexcept override;

    OfflineDriver driver;
    PlaybackSession session;
    ItModule* module = nullptr;
    std::optional<SongEndWatch> songEnd;
    bool ended = false;
    uint64_t endFrame = 0;  // once ended: the first frame of the tick that begins the pass after the last
    uint64_t framesRendered = 0;
};

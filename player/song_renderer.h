#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "drivers/offline_driver.h"
#include "loaders/load_options.h"
#include "player/playback_session.h"
#include "player/render_snapshot.h"
#include "player/snapshot_index.h"
#include "player/song_end.h"
#include "player/song_timing.h"

class ItModule;
class QINPUT;

// A song rendered offline, frame for frame as the player's device would be given it: an offline driver,
// the module played through it in the player's order, and the end of the song after the passes asked
// for (a pass ends where the song comes back to a row it has already played). It can tell its length
// and where it stands, and move to any frame exactly.
class SongRenderer final : private TickListener {
public:
    // Loads the song (raising QuovelException) and starts its subsong `subsong` (see FindSubsongs; 0 is
    // the song as the player plays it; one it does not hold raises "No such subsong"), to be rendered at
    // mixRate frames per second in outputFormat (OUTPUT_* flags) with the sound asked for (whose stereo
    // samples the load keeps too), by the rules of `playback`. passes 0 or less: it never ends.
    SongRenderer(QINPUT& input, const LoadOptions& options, int64_t passes, int32_t mixRate = kOutputMixRate,
                 uint16_t outputFormat = kOutputFormat, int32_t subsong = 0, const Sound& sound = Sound{},
                 Playback playback = Playback::Player);
    ~SongRenderer();
    SongRenderer(const SongRenderer&) = delete;
    SongRenderer& operator=(const SongRenderer&) = delete;

    // Renders up to frameCount frames into frames, in the driver's output layout; fewer only where the
    // song ends, and 0 from then on.
    uint32_t Render(void* frames, uint32_t frameCount) noexcept;
    // Likewise as floats, each channel's sample of a frame in turn (see MixTarget).
    uint32_t RenderFloats(float* frames, uint32_t frameCount) noexcept;
    bool Ended() const { return ended; }
    // The songs the order list holds, found without mutes.
    int32_t SubsongCount() const { return int32_t(subsongs.size()); }
    // Frames given so far, counted from the song's start (a seek moves the count with it).
    uint64_t FramesRendered() const { return framesRendered; }

    // Mutes or unmutes pattern channel ch (0..63) from the next frame on: every voice its notes started
    // is mixed at zero while the mute holds (see MixerDriver::MuteChannel). The song's course, its
    // length and its snapshots are the same muted or not.
    void MuteChannel(int32_t ch, bool muted);

    // The frames Render gives from the song's start, all passes: UINT64_MAX for a song that never ends
    // (see SongDuration). Worked out once, from the song's timing alone.
    uint64_t Duration();
    // The song's loop (see FindLoop).
    std::optional<SongLoop> Loop();
    // The first frame of the tick that first begins the row at `position`, or nothing.
    std::optional<uint64_t> FirstFrameOf(SongPosition position);

    // How far a seek moves on without mixing from where it sets out (a snapshot, or where the song
    // stands): a day of the song's frames, seconds of work at most.
    static constexpr uint64_t kSeekReachSeconds = 24 * 60 * 60;

    // Moves to `frame`: from here on the frames are those a render from the start gives from that frame
    // on, with the mutes in force now. A frame at or past the end leaves the song at its end. Restores
    // the last snapshot before the frame and moves on from it without mixing; rendering and moving on
    // keep snapshots as they pass their frames, so a seek into what has been played or sought through
    // costs little, and one beyond it costs the ticks in between, up to the reach. A frame beyond the
    // reach is reached through the loop when the song's whole state at the loop's start comes again at
    // its end, every loop then being the same; otherwise the seek refuses it: false, nothing changed.
    bool SeekTo(uint64_t frame);

    // Where the song stands as of the next frame to be rendered.
    struct Position {
        uint64_t frame;
        int64_t pass;  // 0 for the first
        uint8_t order;
        uint8_t pattern;
        int32_t row;
        uint16_t tick;
        uint8_t speed;
        uint8_t tempo;
        uint8_t globalVolume;
        int32_t voices;  // the mixer's voices that sound
    };
    Position Now();

    using Snapshot = RenderSnapshot;
    Snapshot TakeSnapshot() const;
    // From here on the frames rendered are those that followed the snapshot when it was taken.
    void RestoreSnapshot(const Snapshot& snapshot);

    const ItModule& Module() const { return *module; }
    const MixerDriver& Driver() const { return driver; }

private:
    // The end of the song stops every voice and the ticks: the rest of the frames mixed is left out.
    void OnTick() noexcept override;
    // Renders into the target, or skips (a null target), up to frameCount frames; the frames given.
    uint64_t Advance(MixTarget target, uint64_t frameCount) noexcept;
    uint64_t SeekReach() const { return kSeekReachSeconds * uint64_t(driver.mixRate); }
    // SeekTo's move, before the mutes are settled.
    bool MoveTo(uint64_t frame);

    // A loop whose every pass starts in the same whole state, engine and mixer: from `start`, each
    // `period` frames on the song stands exactly as there, but for the frames and passes counted.
    struct RepeatingLoop {
        Snapshot start;
        uint64_t period;
    };
    // Found once, within the seek's reach, by comparing the state at the starts of a few loops.
    const std::optional<RepeatingLoop>& FindRepeatingLoop();

    OfflineDriver driver;
    PlaybackSession session;
    ItModule* module = nullptr;
    int64_t passes;
    std::vector<SongStart> subsongs;
    SongStart start;
    std::optional<SongEndWatch> songEnd;
    bool ended = false;
    uint64_t endFrame = 0;  // once ended: the first frame of the tick that begins the pass after the last
    uint64_t framesRendered = 0;
    std::optional<uint64_t> duration;
    std::optional<SnapshotIndex> index;
    bool repeatingLoopSought = false;
    std::optional<RepeatingLoop> repeatingLoop;
};

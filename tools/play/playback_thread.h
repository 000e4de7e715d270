#pragma once

#include <tarnel/tarnel.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "tools/play/audio_output.h"
#include "tools/play/handoff.h"

// The pattern channels a song may use, each with a level for the meters.
constexpr int kPlayChannels = 64;

// What the listener hears: the song, position and levels as of the start of the buffer the device
// plays now.
struct HeardFrames {
    uint64_t songId = 0;  // 0: silence, with no song
    tarnel_position position{};
    std::array<float, kPlayChannels> levels{};
    bool listEnded = false;  // silence after the last song of the list
};

// How playback stands, as the audio thread last published it.
struct PlaybackView {
    HeardFrames heard;
    uint64_t currentSongId = 0;  // the song being rendered; 0 when none
    tarnel_position currentPosition{};  // its next frame to render: where a pause holds it
    bool nextQueued = false;     // a song, or the end of the list, waits after the current one
    bool paused = false;
    uint64_t mutedChannels = 0;  // bit n: channel n of the current song is muted
    bool finished = false;       // the end of the list has been heard
    bool deviceLost = false;
};

enum class PlayCommandKind {
    Play,         // song: play it now, in place of the current one and of what waits after it
    Queue,        // song: play it after the current one
    EndOfList,    // nothing comes after the current one
    Next,         // end the current song now
    SeekBy,       // frames on from the next frame to render (back when negative), held to the start
    SeekToStart,
    TogglePause,
    ToggleMute,   // channel
};

struct PlayCommand {
    PlayCommandKind kind = PlayCommandKind::Next;
    tarnel_song* song = nullptr;  // handed over with Play and Queue: the audio thread closes it
    uint64_t songId = 0;
    int64_t frames = 0;
    int channel = 0;
};

// The audio thread: it owns the songs handed to it, renders them into the output's buffers one after
// the other without a gap, and carries out the commands between two buffers. It publishes what is
// heard and how it stands after every buffer; it waits only for the device.
class PlaybackThread {
public:
    explicit PlaybackThread(AudioOutput& outputIn) : output(outputIn) {}
    // Stops the thread; every song it still holds is closed.
    ~PlaybackThread();
    PlaybackThread(const PlaybackThread&) = delete;
    PlaybackThread& operator=(const PlaybackThread&) = delete;

    void Start();
    // From one thread only. False when too many commands wait: a song in this one stays the caller's.
    bool Send(const PlayCommand& command) { return commands.Push(command); }
    // From that same thread: the view last published.
    const PlaybackView& View() { return published.Read(); }
    void Stop();

private:
    struct HeldSong {
        tarnel_song* song = nullptr;
        uint64_t id = 0;
    };

    void Run();
    void Carry(const PlayCommand& command);
    // Renders the next buffer; what it begins with goes to `heard`.
    void Fill(int16_t* samples, HeardFrames& heard);
    // The song that waits becomes the current one; false when none waits.
    bool TakeNext();
    void Close(HeldSong& held);
    void Publish(const HeardFrames& heard);

    AudioOutput& output;
    std::thread thread;
    MessageRing<PlayCommand, 64> commands;
    LatestValue<PlaybackView> published;
    // The audio thread's own, from Start on:
    HeldSong current;
    HeldSong next;
    bool listEnds = false;  // nothing comes after the current song
    bool paused = false;
    uint64_t muted = 0;
    bool finished = false;
    bool deviceLost = false;
    std::array<HeardFrames, AudioOutput::kBufferCount> buffers{};
};

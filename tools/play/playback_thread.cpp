/*
 * Run repeats one round per device buffer: wait for a free one, carry out the waiting commands,
 * fill it, queue it and publish a view. Songs move from a command to next or current and are
 * closed when replaced, ended or left over. Rendering runs ahead of the device, so a record of
 * what each buffer begins with is kept until that buffer plays.
 */
#include "tools/play/playback_thread.h"

#include <algorithm>

PlaybackThread::~PlaybackThread() {
    // The thread must be joined first: the songs below are its own while it runs.
    Stop();
    Close(current);
    Close(next);
    PlayCommand left;
    while (commands.Pop(&left)) tarnel_close(left.song);
}

void PlaybackThread::Start() { thread = std::thread(&PlaybackThread::Run, this); }

void PlaybackThread::Stop() {
    output.Wake();
    // A thread never started or already joined is not joinable, so Stop may be called again, as
    // the destructor does.
    if (thread.joinable()) thread.join();
}

void PlaybackThread::Run() {
    for (;;) {
        int16_t* samples = output.WaitForFreeBuffer();
        if (samples == nullptr) return;
        PlayCommand command;
        while (commands.Pop(&command)) Carry(command);
        // The record shares its buffer's index, so it can be found again when the device plays
        // that buffer.
        HeardFrames& heard = buffers[size_t(output.FreeBuffer())];
        Fill(samples, heard);
        if (!output.QueueBuffer()) {
            deviceLost = true;
            // The thread ends here, so this is the last chance to tell the main thread that the
            // device is lost.
            Publish(heard);
            return;
        }
        const int playing = output.PlayingBuffer();
        Publish(playing >= 0 ? buffers[size_t(playing)] : heard);
    }
}

void PlaybackThread::Carry(const PlayCommand& command) {
    switch (command.kind) {
    case PlayCommandKind::Play:
        Close(current);
        Close(next);
        current = {command.song, command.songId};
        listEnds = false;
        paused = false;
        muted = 0;
        break;
    case PlayCommandKind::Queue:
        Close(next);
        next = {command.song, command.songId};
        listEnds = false;
        break;
    case PlayCommandKind::EndOfList:
        Close(next);
        listEnds = true;
        break;
    case PlayCommandKind::Next:
        // Only the current slot is emptied; Fill then moves the waiting song into it. Without
        // clearing the pause, that song would start held.
        Close(current);
        paused = false;
        break;
    case PlayCommandKind::SeekBy:
    case PlayCommandKind::SeekToStart: {
        if (current.song == nullptr) break;
        tarnel_position position{};
        position.struct_size = sizeof position;
        tarnel_get_position(current.song, &position);
        uint64_t target = 0;
        // A step back is cut to the distance from the start, so the unsigned frame cannot wrap:
        // 1000 with -240000 gives 0.
        if (command.kind == PlayCommandKind::SeekBy)
            target = command.frames < 0 ? position.frame - std::min(position.frame, uint64_t(-command.frames))
                                        : position.frame + uint64_t(command.frames);
        tarnel_seek_frame(current.song, target);
        break;
    }
    case PlayCommandKind::TogglePause:
        if (current.song != nullptr) paused = !paused;
        break;
    case PlayCommandKind::ToggleMute:
        // The range check also keeps the shift below within the 64 bits of the mask.
        if (current.song == nullptr || command.channel < 0 || command.channel >= kPlayChannels) break;
        muted ^= uint64_t(1) << command.channel;
        // The flipped bit is the new state: channel 3 turns a mask of 0 into 8, and 8 >> 3 & 1 is
        // 1, muted.
        tarnel_mute_channel(current.song, command.channel, int(muted >> command.channel & 1u));
        break;
    }
}

void PlaybackThread::Fill(int16_t* samples, HeardFrames& heard) {
    const size_t channels = size_t(output.Channels());
    const size_t frames = output.BufferFrames();
    if (current.song == nullptr) TakeNext();
    heard = HeardFrames{};
    if (current.song != nullptr) {
        heard.songId = current.id;
        heard.position.struct_size = sizeof heard.position;
        // Read before rendering, which moves the position on.
        tarnel_get_position(current.song, &heard.position);
        if (!paused) tarnel_channel_levels(current.song, heard.levels.data(), kPlayChannels);
    }
    size_t done = 0;
    // If a song ends after 300 of 1024 frames, the next one is asked for 724, written from frame
    // 300 on.
    while (done < frames && current.song != nullptr && !paused) {
        done += tarnel_render(current.song, samples + done * channels, frames - done);
        // A song that gives fewer frames than asked has ended: the next one goes on in the same buffer.
        if (done < frames) {
            Close(current);
            TakeNext();
        }
    }
    std::fill(samples + done * channels, samples + frames * channels, int16_t(0));
    // The buffer that holds the last song's tail began with a song, so only a later, wholly silent
    // one counts as the end.
    heard.listEnded = heard.songId == 0 && listEnds;
}

bool PlaybackThread::TakeNext() {
    if (next.song == nullptr) return false;
    current = next;
    next = {};
    muted = 0;
    return true;
}

void PlaybackThread::Close(HeldSong& held) {
    tarnel_close(held.song);
    held = {};
}

void PlaybackThread::Publish(const HeardFrames& heard) {
    if (heard.listEnded) finished = true;
    PlaybackView view;
    view.heard = heard;
    view.currentSongId = current.id;
    view.currentPosition.struct_size = sizeof view.currentPosition;
    if (current.song != nullptr) tarnel_get_position(current.song, &view.currentPosition);
    view.nextQueued = next.song != nullptr || listEnds;
    view.paused = paused;
    view.mutedChannels = muted;
    view.finished = finished;
    view.deviceLost = deviceLost;
    published.Publish(view);
}

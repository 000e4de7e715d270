#pragma once

#include <cstdint>

#include "drivers/mixer.h"
#include "player/playback_state.h"
#include "player/song_end.h"

// Everything that decides the frames a song renderer has still to give: the engine's state, the
// mixer's, where the song's end stands, and how far the rendering has come. Fixed-size records: taking
// and restoring one allocates nothing.
struct RenderSnapshot {
    PlaybackState engine;
    MixerState mixer;
    SongEndWatch songEnd;
    bool ended;
    uint64_t endFrame;
    uint64_t framesRendered;
};

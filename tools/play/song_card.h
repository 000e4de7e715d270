#pragma once

#include <tarnel/tarnel.h>

#include <cstddef>
#include <cstdint>
#include <string>

// What the screen shows of a song and never changes while it plays, read when it is opened (the
// song itself belongs to the audio thread from then on).
struct SongCard {
    uint64_t id = 0;         // given in the order songs are opened, from 1
    size_t fileIndex = 0;    // in the playlist
    std::string path;
    std::string songName;
    std::string message;
    int rate = 0;            // frames a second
    int channels = 0;        // the pattern channels in use
    int orders = 0;
    int subsong = 0;
    int subsongCount = 1;
    uint64_t duration = 0;   // frames, all passes; UINT64_MAX for a song that never ends
    bool loops = false;      // the song loops from loopStart to loopEnd
    uint64_t loopStart = 0;
    uint64_t loopEnd = 0;
};

SongCard ReadSongCard(tarnel_song* song);

#pragma once

// What the C API's opaque tarnel_song is: the offline renderer of the song (an offline driver and the
// module played through it), the settings it was opened with, and the song's texts as the API gives
// them out, made once so that every pointer handed out lives as long as the song.

#include <tarnel/tarnel.h>

#include <memory>
#include <string>
#include <vector>

#include "player/song_renderer.h"

class Song;

struct tarnel_song {
    std::unique_ptr<SongRenderer> renderer;
    tarnel_settings settings;
    std::string name;
    std::string message;
    std::vector<std::string> instrumentNames;
    std::vector<std::string> sampleNames;

    const Song& Records() const;
};

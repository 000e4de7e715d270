#pragma once

#include <memory>

#include <tarnel/tarnel.h>

// A song of the C API, closed when the handle goes.
struct SongCloser {
    void operator()(tarnel_song* song) const { tarnel_close(song); }
};
using SongHandle = std::unique_ptr<tarnel_song, SongCloser>;

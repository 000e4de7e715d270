#pragma once

#include <cstdio>
#include <functional>

#include "tools/render/song_handle.h"

// What --info prints after the song's summary: its message, its tracker versions, its patterns and
// channels, its instruments' and samples' names, and its subsongs, each with its length and its loop.
// Each subsong is opened by openSubsong(k) (null when it does not open).
void PrintSongInfo(FILE* out, const tarnel_song& song, const std::function<SongHandle(int)>& openSubsong);

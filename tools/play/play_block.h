#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/play/playback_thread.h"
#include "tools/play/song_card.h"

// Everything the screen's block shows.
struct BlockModel {
    const SongCard* song = nullptr;  // null: nothing heard yet, or silence between songs
    size_t fileCount = 0;
    tarnel_position position{};
    std::array<float, kPlayChannels> levels{};
    bool paused = false;
    uint64_t mutedChannels = 0;
    int volumePercent = 100;
    bool showMessage = false;
    std::string problem;  // the last file that could not be played, or empty
};

// The block as lines of at most `columns` characters, at most `rows` of them: the file and the song,
// the time with a bar of the progress, where the song stands, then a meter for each channel the song
// uses (or its message), and one line of the keys at the bottom.
std::vector<std::string> LayOutBlock(const BlockModel& model, int columns, int rows);

// The time of a frame within the song as the screen tells it: for a song that loops for ever, past
// the end of its first pass, the place in the loop.
uint64_t FrameInSong(const SongCard& song, uint64_t frame);

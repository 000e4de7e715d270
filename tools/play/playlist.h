#pragma once

#include <random>
#include <string>
#include <vector>

// What the player plays, in order: each file named, and in place of each folder its .it files
// (by the extension, in any case) sorted by name, byte by byte. A folder holding none is one line of
// `problems`, and a path that is neither stays in the list, to fail as a file that cannot be opened.
struct Playlist {
    std::vector<std::string> files;
    std::vector<std::string> problems;
};

Playlist MakePlaylist(const std::vector<std::string>& paths);

// The files in a random order.
void ShufflePlaylist(Playlist& playlist, std::mt19937& random);

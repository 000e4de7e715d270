#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tarnel/tarnel.h>

#include "tools/render/song_handle.h"

// Where the module comes from: a file, opened anew for each song made of it, or standard input ("-"),
// read once into memory.
class ModuleSource {
public:
    explicit ModuleSource(std::string pathIn) : path(std::move(pathIn)) {}

    bool FromStandardInput() const { return path == "-"; }
    const std::string& Path() const { return path; }
    // Reads standard input, for a module named "-" (nothing otherwise); false when it cannot be read.
    bool Read();
    // The song opened with the settings and the channels muted, or null and its status.
    SongHandle Open(const tarnel_settings& settings, const std::vector<int>& mutes, tarnel_status* status) const;

private:
    std::string path;
    std::vector<uint8_t> bytes;
};

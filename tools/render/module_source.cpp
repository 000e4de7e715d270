/*
 * Gathers a module from standard input or a named file and opens songs from it; for standard input
 * Read must run before Open, which uses the gathered bytes again for each song.
 */
#include "tools/render/module_source.h"

#include <cstdio>

#include "tools/render/console_platform.h"

bool ModuleSource::Read() {
    if (!FromStandardInput()) return true;
    SetStandardInputBinary();
    char block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, stdin)) > 0;) bytes.insert(bytes.end(), block, block + got);
    // fread gives 0 at the end and on an error alike; ferror tells them apart.
    return std::ferror(stdin) == 0;
}

SongHandle ModuleSource::Open(const tarnel_settings& settings, const std::vector<int>& mutes,
                              tarnel_status* status) const {
    tarnel_song* opened = nullptr;
    *status = FromStandardInput() ? tarnel_open_memory(bytes.data(), bytes.size(), &settings, &opened)
                                  : tarnel_open_file(path.c_str(), &settings, &opened);
    SongHandle song(opened);
    for (int channel : mutes)
        if (song) tarnel_mute_channel(song.get(), channel, 1);
    return song;
}

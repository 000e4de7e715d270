#pragma once

#include <cstdint>
#include <string>

#include "tools/render/render_options.h"

// Exit statuses of the renderer.
constexpr int kExitRendered = 0;
constexpr int kExitFailed = 1;  // the module could not be loaded or the WAV not written
constexpr int kExitUsage = 2;   // the command line was refused

// Why a render without --seconds ended at the default length cap (cap as FormatSongTime gives it): the
// passes that had ended of the ones asked for, or, when none had, that the song never came back to a
// played row.
std::string CapReachedNote(int32_t loops, int64_t passesEnded, const std::string& cap);

// Loads the module, renders it and writes the WAV, reporting on the console; the exit status.
int RunRender(const RenderOptions& options);

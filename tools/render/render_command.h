#pragma once

#include "tools/render/render_options.h"

// Exit statuses of the renderer.
constexpr int kExitRendered = 0;
constexpr int kExitFailed = 1;  // the module could not be loaded or the WAV not written
constexpr int kExitUsage = 2;   // the command line was refused

// Loads the module, renders it and writes the WAV, reporting on the console; the exit status.
int RunRender(const RenderOptions& options);

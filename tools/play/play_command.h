#pragma once

#include "tools/play/play_options.h"

// Plays the files and folders the options name, on the terminal's screen with its keys, or with a
// plain line as each file starts when there is no terminal (or with --quiet); the exit status. Ends by
// the signal after Ctrl-C, TERM or a hang-up, with the sound stopped and the terminal as it was.
int RunPlay(const PlayOptions& options);

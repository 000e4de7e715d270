#pragma once

#include <atomic>
#include <cstdio>

#include "drivers/sound.h"
#include "loaders/load_options.h"
#include "player/playback_rules.h"

class Module;

// The module being played: set once the load has returned, cleared once the module is destroyed.
// Read by the tick function on the driver's refill thread.
extern std::atomic<Module*> currentModule;

// The driver's tick function: one tick of the current module, on the audio thread (see TickFunction).
void TickCurrentModule() noexcept;

// Plays the module in the open file with the sound asked for (whose stereo samples the load keeps too),
// by the rules of `playback`, until a key is pressed (or the audio device is lost), then takes
// everything down in order. Every load and device error is printed here as one "Quovel Error" line;
// nothing leaves it. True when the song played until a key.
bool PlayModule(FILE* file, const LoadOptions& options = LoadOptions{}, const Sound& sound = Sound{},
                Playback playback = Playback::Player);

#pragma once

#include <tarnel/tarnel.h>

#include "drivers/sound.h"
#include "player/playback_rules.h"

// The caller's settings laid over the defaults, as far as the caller's struct_size reaches (NULL: the
// defaults alone); false when they are not valid: a struct_size that no release has passed, or a value
// out of its setting's range.
bool TakeSettings(const tarnel_settings* given, tarnel_settings* taken);

// The sound that valid settings ask for.
Sound SoundOf(const tarnel_settings& settings);
// The rules they ask the song to be played by.
Playback PlaybackOf(const tarnel_settings& settings);

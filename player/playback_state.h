#pragma once

#include <cstdint>

#include "loaders/it_format.h"
#include "player/channel.h"
#include "player/random.h"
#include "player/sequencer.h"
#include "player/voice.h"

// The player's virtual voices: every one is updated on every tick; as many as the driver offers get a
// driver voice to sound on (kOutputVoiceCount in the programs).
constexpr int kEngineVoiceCount = 64;

// Everything the engine carries from one tick to the next: where the song stands, the 64 channels, the
// 64 voices and the random generator. Plain records with no pointer inside, so a copy is a whole
// state of the song: one taken and put back later plays on exactly as the original did. The records
// of the song itself are apart and only read (loaders/song.h).
struct PlaybackState {
    SequencerState sequencer;
    Channel channels[kChannelCount];
    Voice voices[kEngineVoiceCount];
    // Voices whose active flag is set after this tick's activity test.
    int32_t activeVoiceCount;
    RandomGenerator random;
};

#pragma once

#include <cstdint>

#include "loaders/it_format.h"
#include "player/channel.h"
#include "player/playback_rules.h"
#include "player/random.h"
#include "player/sequencer.h"
#include "player/voice.h"

// The virtual voices: the rules say how many a song has (PlaybackRules::VoiceCount), the player's 64 or
// the tracker's 256; every one is updated on every tick, and as many as the driver offers get a driver
// voice to sound on.
constexpr int kMostEngineVoices = PlaybackRules::kTrackerVoices;

// Everything the engine carries from one tick to the next: where the song stands, the 64 channels, the
// voices and the random generator. Plain records with no pointer inside, so a copy is a whole state of
// the song: one taken and put back later plays on exactly as the original did. The records of the song
// itself are apart and only read (loaders/song.h).
struct PlaybackState {
    SequencerState sequencer;
    Channel channels[kChannelCount];
    // The first voiceCount are the song's; the others stay as they are and are never looked at.
    Voice voices[kMostEngineVoices];
    int32_t voiceCount;
    // Voices whose active flag is set after this tick's activity test.
    int32_t activeVoiceCount;
    RandomGenerator random;
};

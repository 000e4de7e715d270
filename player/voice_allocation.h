#pragma once

#include <cstdint>

class PlaybackRules;
class Song;
struct Channel;
struct Voice;

// A voice for a new note among the song's voiceCount voices: the first free one that has a driver
// voice, else the background voice with the smallest fadeVolume; null when there is none.
Voice* FindFreeVoice(Voice* voices, int32_t voiceCount);

// The voice choice for the note that set channel ch's trigger, whose foreground voice is `current`
// (or null): the duplicate checks, the old voice's new-note action, a free voice, and the binding, with
// the envelopes carried over from the old voice where the rules carry them. Clears the trigger, records
// the chosen voice in the channel and returns it (null when none was found).
Voice* BindTriggeredVoice(Channel& channel, int32_t ch, const Song& song, const PlaybackRules& rules, Voice* voices,
                          int32_t voiceCount, Voice* current);

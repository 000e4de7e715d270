#pragma once

// Songs for the tests of the effects, played through the whole engine: a cell's effects are read off
// what the recording driver is sent for the voice that plays it, tick by tick. The song is the engine
// song (instrument 1 plays sample 1 on every note) with every volume at its full value and a sample
// that plays C-5 at 65,536 Hz, so that
//   - the frequency sent is the channel's pitch itself (65536 for C-5; see NotePitch and the slides),
//   - the volume sent is SentVolume(note volume), or SentGlobalVolume(global volume),
//   - the panning sent is SentPanning(pan).
// The note starts on row 0 of channel 0, which holds the cell under test; a new note on a later row
// starts afresh on the same driver voice.

#include <cstdint>
#include <vector>

#include "support/engine_song.h"

constexpr uint32_t kPitchC5 = 65536;
// A note whose pitch (98,198) is no power of two, so that the rounding of every pitch step shows.
constexpr int kNoteG5 = 67;

// What the driver holds for voice 0 after a tick, and the tempo it was last given.
struct SentToVoice {
    int32_t volume;
    int32_t panning;
    int64_t frequency;
    int32_t playCount;
    uint32_t playStart;  // the first frame of the last VoicePlay
    uint8_t bpm;
    bool surround;
};

// The engine song at `speed` with the sample of the effect tests; the sample's default volume (64) is
// the note's volume at its start unless the cell's volume column sets one.
ItSong EffectSong(uint8_t speed = 6);
// Row 0 of channel 0: C-5 of instrument 1 with the volume column (or -1) and the command (or -1).
ItCell NoteWithEffect(int volume, int command = -1, int parameter = 0);
// A note of instrument 1 on any row of channel 0, with the volume column (or -1) and the command (or -1).
ItCell NoteOnRow(int row, int note, int volume = -1, int command = -1, int parameter = 0);
// A later row of channel 0 without a note: a volume column (or -1) and a command (or -1).
ItCell EffectOnRow(int row, int volume, int command = -1, int parameter = 0);

// Plays the song for `ticks` ticks by the rules of `playback` and lists what voice 0 was sent by the end
// of each.
std::vector<SentToVoice> SentEachTick(const ItSong& song, int ticks, Playback playback = Playback::Player);
// The same for the first `ticks` ticks of row `row` (at the song's speed).
std::vector<SentToVoice> SentDuringRow(const ItSong& song, int row, int ticks);
// One field of each entry, for comparing a whole run at once.
std::vector<int64_t> Volumes(const std::vector<SentToVoice>& sent);
std::vector<int64_t> Frequencies(const std::vector<SentToVoice>& sent);
std::vector<int64_t> Pannings(const std::vector<SentToVoice>& sent);
std::vector<int64_t> Tempos(const std::vector<SentToVoice>& sent);

// The driver's value for a note or channel volume (0..64), a global volume (0..128) and a pan (0..64)
// when every other factor is full: the final volume (SentVolumeOf), and four times the pan.
int64_t SentVolume(int volume);
int64_t SentGlobalVolume(int globalVolume);
int64_t SentPanning(int pan);
// The same for each value of a list.
std::vector<int64_t> SentVolumes(const std::vector<int>& volumes);
std::vector<int64_t> SentGlobalVolumes(const std::vector<int>& globalVolumes);
std::vector<int64_t> SentPannings(const std::vector<int>& pans);

// Pitches as the engine's tables define them, worked out here from the definitions: a note's pitch,
// nearest(2048 x 2^(note/12)); a pitch slid up or down by steps of 1/16 semitone (SlidUp, SlidDown) or
// 1/64 semitone (FineSlidUp, FineSlidDown) with the slides' rounding multiply, where a slide down by 0
// steps still multiplies by 65535/65536 (the down tables stop below 65536); and a pitch moved by a
// signed number of 1/16 semitone steps, as vibrato and arpeggio move it, 0 leaving it as it is.
uint32_t NotePitch(int note);
uint32_t SlidUp(uint32_t pitch, int steps);
uint32_t SlidDown(uint32_t pitch, int steps);
uint32_t FineSlidUp(uint32_t pitch, int steps);
uint32_t FineSlidDown(uint32_t pitch, int steps);
uint32_t Moved(uint32_t pitch, int steps);

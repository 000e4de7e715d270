#pragma once

// Songs for the tests of the effects, played through the whole engine: a cell's effects are read off
// what the recording driver is sent for the voice that plays it, tick by tick. The song is the engine
// song (instrument 1 plays sample 1 on every note) with every volume at its full value and a sample
// that plays C-5 at 65,536 Hz, so that
//   - the frequency sent is the channel's pitch itself (65536 for C-5),
//   - the volume sent is SentVolume(note volume), or SentGlobalVolume(global volume),
//   - the panning sent is SentPanning(pan).
// The note starts on row 0 of channel 0, which holds the cell under test.

#include <cstdint>
#include <vector>

#include "support/engine_song.h"

constexpr int kNoteC5 = 60;
constexpr uint32_t kPitchC5 = 65536;

// What the driver holds for voice 0 after a tick, and the tempo it was last given.
struct SentToVoice {
    int32_t volume;
    int32_t panning;
    int64_t frequency;
    int32_t playCount;
    uint8_t bpm;
};

// The engine song at `speed` with the sample of the effect tests; the sample's default volume (64) is
// the note's volume at its start unless the cell's volume column sets one.
ItSong EffectSong(uint8_t speed = 6);
// Row 0 of channel 0: C-5 of instrument 1 with the volume column (or -1) and the command (or -1).
ItCell NoteWithEffect(int volume, int command = -1, int parameter = 0);
// A later row of channel 0 without a note: a volume column (or -1) and a command (or -1).
ItCell EffectOnRow(int row, int volume, int command = -1, int parameter = 0);

// Plays the song for `ticks` ticks and lists what voice 0 was sent by the end of each.
std::vector<SentToVoice> SentEachTick(const ItSong& song, int ticks);
// The same for the first `ticks` ticks of row `row` (at the song's speed).
std::vector<SentToVoice> SentDuringRow(const ItSong& song, int row, int ticks);
// One field of each entry, for comparing a whole run at once.
std::vector<int64_t> Volumes(const std::vector<SentToVoice>& sent);
std::vector<int64_t> Frequencies(const std::vector<SentToVoice>& sent);
std::vector<int64_t> Pannings(const std::vector<SentToVoice>& sent);
std::vector<int64_t> Tempos(const std::vector<SentToVoice>& sent);

// The driver's value for a note or channel volume (0..64), a global volume (0..128) and a pan (0..64)
// when every other factor is full: the final volume's product scaled to 0..255, and four times the pan.
int64_t SentVolume(int volume);
int64_t SentGlobalVolume(int globalVolume);
int64_t SentPanning(int pan);
// The same for each value of a list.
std::vector<int64_t> SentVolumes(const std::vector<int>& volumes);
std::vector<int64_t> SentGlobalVolumes(const std::vector<int>& globalVolumes);
std::vector<int64_t> SentPannings(const std::vector<int>& pans);

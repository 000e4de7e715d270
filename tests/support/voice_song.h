#pragma once

// Songs for the tests of voices, channels and the song position, played through the whole engine and
// read off what the recording driver holds: per driver voice the last volume, panning and frequency,
// and the counts of starts, stops and key changes. The songs are engine songs (instrument 1 plays
// sample 1 on every note) whose driver voices report that they keep sounding.

#include <cstdint>
#include <memory>
#include <vector>

#include "support/engine_song.h"

// The C-5 rate of the engine song's sample: the fixture writer's default.
constexpr uint32_t kEngineC5Speed = 8363;

// A song started on its own recording driver, ticked by the test, played by the rules of `playback`.
struct SongOnDriver {
    explicit SongOnDriver(const ItSong& song, uint16_t driverVoices = 32, Playback playback = Playback::Player);

    void Tick(int count = 1);
    // What driver voice `voice` holds after each of the next `ticks` ticks.
    std::vector<RecordedVoice> EachTick(int ticks, int voice = 0);
    RecordedVoice& Sent(int voice = 0) { return driver.voices[size_t(voice)]; }

    RecordingDriver driver;
    std::unique_ptr<ItModule> module;  // null when the song does not load
};

// What driver voice 0 holds after each of the first `ticks` ticks of the song.
std::vector<RecordedVoice> SentToFirstVoice(const ItSong& song, int ticks);

// One field of each entry, for comparing a whole run at once.
template <class Record, class Field>
std::vector<int64_t> Each(const std::vector<Record>& sent, Field Record::*field) {
    std::vector<int64_t> values;
    for (const Record& record : sent) values.push_back(int64_t(record.*field));
    return values;
}

// The factors of a note's final volume; each defaults to its largest value.
struct VolumeFactors {
    int sampleGlobal = 64;
    int instrumentGlobal = 128;
    int global = 128;
    int channel = 64;
    int note = 64;
    int envelope = 64;
    int fade = 1024;
};

// The volume the driver is sent for these factors: the product of the global ones loses its low 17
// bits before the note's factors multiply it, and the whole is scaled to 0..255.
int64_t SentVolumeOf(const VolumeFactors& factors);

// The frequency a note plays at on a sample of the given C-5 rate.
int64_t NoteFrequency(int note, uint32_t c5Speed);

#pragma once

#include <cstdint>

#include "loaders/it_format.h"

// The two sets of rules a song can be played by: the player's own, the default, and the tracker's that
// define the format, on request.
enum class Playback : uint8_t { Player, Tracker };

// The rules in force for one song: which set, and the song's own header flags that the tracker's rules
// read. Fixed when the song opens and handed down with every tick; each way the two sets differ is one
// predicate here, so that every place a behaviour changes names it.
class PlaybackRules {
public:
    // The player's rules.
    PlaybackRules() = default;
    PlaybackRules(Playback playback, uint16_t headerFlags) : tracker(playback == Playback::Tracker), flags(headerFlags) {}

    Playback Kind() const { return tracker ? Playback::Tracker : Playback::Player; }

    // SEx plays a row x more times, S6x lengthens each time by x ticks.
    bool PlaysRowDelays() const { return tracker; }
    // SB0 marks a channel's loop start and SBx plays the rows from it x more times.
    bool PlaysPatternLoops() const { return tracker; }
    // SDx holds the cell back to tick x of the row; SCx cuts the note at tick x.
    bool PlaysNoteDelays() const { return tracker; }
    bool PlaysNoteCuts() const { return tracker; }
    // SAx gives the sample offsets that follow a high part of x * 65536 frames.
    bool PlaysHighOffsets() const { return tracker; }
    // A header pan of 100 and S91 put a channel in surround.
    bool PlaysSurround() const { return tracker; }
    // Yxy swings the pan, in the waveform S5x chooses.
    bool PlaysPanbrello() const { return tracker; }
    // S8x spans the whole width, S8F at the right side, as X with the nibble in both halves (the player's
    // S8x is 4 * x, S8F short of the side).
    bool PansNibbleToBothSides() const { return tracker; }
    // In a song without instruments a sample number alone on a note that still sounds restarts nothing
    // and keeps its pan, setting only the sample's volume (an instrument number alone restarts the note,
    // as the player's rules do).
    bool SampleNumberAloneKeepsNote() const { return tracker; }
    // After a note cut (^^^) the channel has no note: an instrument number alone starts nothing.
    bool NoteCutForgetsNote() const { return tracker; }
    // Pitch slides move a period (the inverse of the frequency) in Amiga units, for songs without the
    // linear slides flag.
    bool SlidesAmigaPeriods() const { return tracker && !(flags & IT_FLAG_LINEAR_SLIDES); }
    // The virtual voices that notes take: the player's 64, or 256 so that every note left sounding is heard.
    int32_t VoiceCount() const { return tracker ? kTrackerVoices : kPlayerVoices; }
    // Every virtual voice has a driver voice to sound on (the player's share the driver's few).
    bool HearsEveryVoice() const { return tracker; }
    // The mix is as loud as the song's mixing volume (header byte 0x31) asks.
    bool MixesAtMixingVolume() const { return tracker; }
    // Each voice sounds through a resonant low-pass: the instrument's cutoff and resonance (bytes 0x3A,
    // 0x3B), the pitch envelope moving the cutoff when its flag bit 7 makes it a filter envelope.
    bool PlaysFilters() const { return tracker; }
    // Zxx runs the song's MIDI macros (SFx choosing the parametric one), whose filter messages set the
    // channel's cutoff and resonance.
    bool PlaysMidiMacros() const { return tracker; }

    static constexpr int32_t kPlayerVoices = 64;
    static constexpr int32_t kTrackerVoices = 256;

private:
    bool tracker = false;
    uint16_t flags = 0;
};

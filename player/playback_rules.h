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
    // After a note cut (^^^) the channel has no note: an instrument number alone starts nothing.
    bool NoteCutForgetsNote() const { return tracker; }

    // Notes and instruments as the tracker plays them.
    // An instrument number alone on a note that sounds restarts it only when it names another instrument
    // (another sample, without instruments); the same one sets the note's volume to its sample's and
    // leaves the note, its envelopes, its global volumes and its pan as they are.
    bool InstrumentAloneKeepsNote() const { return tracker; }
    // An instrument or sample number alone whose sample for the channel's note is empty stops the note;
    // so does a sample number that names no sample, without instruments (an instrument number that names
    // none leaves the note as it is).
    bool MissingSampleStopsNote() const { return tracker; }
    // An instrument number beside a note-off, cut or fade, or beside tone portamento without a note,
    // starts nothing where nothing sounds (and the off, cut or fade applies); alone, it starts the
    // channel's note there.
    bool InstrumentBesideOffOrSlideStartsNothing() const { return tracker; }
    // ~~~ fades the note out, in a song with instruments.
    bool PlaysNoteFades() const { return tracker; }
    // A note that the note map sends to no sample is ignored (no new-note action, no offset, the old
    // note goes on); its instrument number becomes the channel's.
    bool IgnoresNotesWithoutSample() const { return tracker; }
    // After a note-off, an instrument number without tone portamento restarts the note's envelopes and
    // fade-out, and gives it the instrument's default pan (old effects, header flags bit 4).
    bool InstrumentAfterNoteOffRestartsEnvelopes() const { return tracker && (flags & IT_FLAG_OLD_EFFECTS); }
    // An instrument number beside tone portamento restarts the note's envelopes and fade-out, and one
    // without a note gives it the instrument's default pan too (compatible Gxx, header flags bit 5);
    // without the flag it never does.
    bool PortamentoInstrumentRestartsEnvelopes() const { return tracker && (flags & IT_FLAG_COMPATIBLE_GXX); }
    // An instrument number beside tone portamento whose note maps to another sample replaces the sample,
    // which starts over at the frequency the slide had reached (without compatible Gxx; with it, only in
    // a song without instruments, at the pitch the slide had reached against the new sample's C-5 rate).
    bool PortamentoInstrumentSwapsSample(bool usesInstruments) const {
        return tracker && (!(flags & IT_FLAG_COMPATIBLE_GXX) || !usesInstruments);
    }
    bool PortamentoSwapKeepsFrequency() const { return tracker && !(flags & IT_FLAG_COMPATIBLE_GXX); }
    // A sample offset beside tone portamento and a note moves the sliding note to the offset.
    bool PortamentoTakesSampleOffset() const { return tracker; }
    // Tone portamento keeps a memory of its own, apart from E and F's (without compatible Gxx; the
    // player's three always share one).
    bool SeparatePortamentoMemory() const { return tracker && !(flags & IT_FLAG_COMPATIBLE_GXX); }
    // The volume column's g takes its speed from the tracker's table by its digit and G's memory, its e
    // and f slide by 4 times their digit through E and F's memory (the player's g slides by twice its
    // digit, and its e and f keep a memory of their own).
    bool VolumeColumnSlidesAsCommands() const { return tracker; }
    // Vibrato (H, U, the volume column's h) is twice as deep and swings the other way first (old effects).
    bool PlaysOldVibrato() const { return tracker && (flags & IT_FLAG_OLD_EFFECTS); }
    // A sample offset past the sample's end plays from its end, so a sample without a loop is silent (old
    // effects); otherwise from its start.
    bool OffsetPastEndPlaysFromEnd() const { return tracker && (flags & IT_FLAG_OLD_EFFECTS); }
    // Q restarts the sample of a note that still sounds, and nothing of a note whose sample has ended;
    // the envelopes go on (the player's Q starts the note again).
    bool RetriggerRestartsSampleOnly() const { return tracker; }
    // A new note of the instrument that the channel's sounding note plays goes on from where that note's
    // envelopes stood, each whose carry flag (envelope flags bit 3) is set.
    bool CarriesEnvelopes() const { return tracker; }
    // S77..S7C pause and resume the note's volume, pan and pitch envelopes.
    bool PausesEnvelopes() const { return tracker; }
    // The sample's auto-vibrato swings in fine steps of 1/64 semitone (the player's in steps of 1/16).
    bool PlaysTrackerAutoVibrato() const { return tracker; }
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

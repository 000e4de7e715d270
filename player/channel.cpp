#include "player/channel.h"

#include <algorithm>

#include "loaders/song.h"
#include "player/effects.h"
#include "player/pitch_scale.h"
#include "player/playback_rules.h"
#include "player/playback_state.h"
#include "player/random.h"
#include "player/tables.h"
#include "player/tick_context.h"
#include "player/voice.h"
#include "player/voice_allocation.h"

namespace {

constexpr uint8_t kFirstNewNoteActionOverride = 3;  // S73 cut .. S76 note fade
constexpr uint8_t kLastNewNoteActionOverride = 6;
constexpr uint8_t kFirstEnvelopeSwitch = 7;  // S77 volume envelope off .. S7C pitch envelope on
constexpr uint8_t kLastEnvelopeSwitch = 12;

// Note-map notes come from the file unchecked; one above B-9 is played as B-9, the nearest note there is.
uint32_t NotePitch(uint8_t note) { return notePitchTable[std::min(note, kMaxNote)]; }

// A note-map sample number that names no sample of the song counts as none.
uint8_t MappedSample(const Song& song, const NoteSampleEntry& entry) {
    return song.SampleAt(entry.sample) != nullptr ? entry.sample : 0;
}

const NoteSampleEntry& MapEntry(const Instrument& instrument, uint8_t note) {
    return instrument.noteSampleMap[std::min(note, kMaxNote)];
}

// The sample that instrument number `number` maps `note` to, 0 for none (or for no such instrument).
uint8_t MappedSampleOf(const Song& song, uint8_t number, uint8_t note) {
    const Instrument* instrument = song.InstrumentAt(number);
    return instrument != nullptr ? MappedSample(song, MapEntry(*instrument, note)) : 0;
}

// A pitch against a sample of C-5 rate `from` for the same frequency against one of rate `to`; a rate of
// 0 leaves it as it is.
uint32_t PitchAtRate(uint32_t pitch, uint32_t from, uint32_t to) {
    if (from == 0 || to == 0) return pitch;
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t(pitch) * from / to, kPitchCeiling));
}

bool AsksForTonePortamento(const PatternCell& cell) {
    const bool volumeColumnPorta = (cell.mask & CELL_VOLUME) && cell.volumeColumn >= VC_TONE_PORTAMENTO &&
                                   cell.volumeColumn <= VC_TONE_PORTAMENTO_LAST;
    const bool commandPorta = (cell.mask & CELL_COMMAND) &&
                              (cell.command == CMD_TONE_PORTAMENTO || cell.command == CMD_PORTAMENTO_VOLUME_SLIDE);
    return volumeColumnPorta || commandPorta;
}

// The tick of the row on which the cell's note, instrument and volume column act: 0, or a note delay's
// (SDx, SD0 counting as SD1), which may lie past the row's ticks and then never comes.
uint16_t CellTick(const PatternCell& cell, const PlaybackRules& rules) {
    if (!rules.PlaysNoteDelays() || !(cell.mask & CELL_COMMAND) || cell.command != CMD_SPECIAL ||
        (cell.parameter >> 4) != S_NOTE_DELAY)
        return 0;
    return std::max<uint16_t>(cell.parameter & 0x0F, 1);
}

// The S73..S76 override of the foreground voice's new-note action, after the hand-over.
void OverrideNewNoteAction(const Channel& channel, Voice* voice, const Song& song) {
    const PatternCell& cell = channel.cell;
    if (!(cell.mask & CELL_COMMAND) || cell.command != CMD_SPECIAL) return;
    const uint8_t x = cell.parameter & 0x0F;
    if ((cell.parameter >> 4) != S_NOTE_ACTION || x < kFirstNewNoteActionOverride || x > kLastNewNoteActionOverride)
        return;
    if (!song.UsesInstruments() || voice == nullptr) return;
    voice->newNoteAction = static_cast<uint8_t>(x - kFirstNewNoteActionOverride);
}

// A note that goes on sounding starts its sample over: Q by the tracker's rules, from the start, and a
// sample offset beside a sliding note, from the offset. A one-shot sample that has ended stays silent.
void RestartSoundingSample(const Channel& channel, const PlaybackRules& rules, Voice* voice) {
    if (voice == nullptr || !voice->active || voice->startPending) return;
    if (channel.portamentoNote && channel.offsetGiven && rules.PortamentoTakesSampleOffset()) {
        voice->startOffset = channel.sampleOffset;
        voice->restartSample = 1;
    } else if (channel.restartsSample) {
        voice->startOffset = 0;
        voice->restartSample = 1;
    }
}

// S77..S7C on the foreground voice after the hand-over, so that a note started on the row is paused
// from its start: S77 pauses the volume envelope and S78 resumes it, S79 and S7A the pan envelope, S7B
// and S7C the pitch envelope.
void SwitchEnvelopes(const Channel& channel, const PlaybackRules& rules, Voice* voice) {
    const PatternCell& cell = channel.cell;
    if (voice == nullptr || !rules.PausesEnvelopes() || !(cell.mask & CELL_COMMAND) || cell.command != CMD_SPECIAL ||
        (cell.parameter >> 4) != S_NOTE_ACTION)
        return;
    const uint8_t x = cell.parameter & 0x0F;
    if (x < kFirstEnvelopeSwitch || x > kLastEnvelopeSwitch) return;
    const uint8_t envelope = static_cast<uint8_t>(1u << ((x - kFirstEnvelopeSwitch) / 2));
    if ((x - kFirstEnvelopeSwitch) % 2 == 0)
        voice->pausedEnvelopes |= envelope;
    else
        voice->pausedEnvelopes = static_cast<uint8_t>(voice->pausedEnvelopes & ~envelope);
}

}  // namespace

void Channel::Reset(uint8_t initialVolume, uint8_t initialPan, const PlaybackRules& rules) {
    panSlideMemory = volumeSlideMemory = channelVolumeSlideMemory = pitchSlideMemory = 0;
    tempoMemory = globalVolumeSlideMemory = volumeColumnVolumeMemory = volumeColumnPitchMemory = 0;
    retriggerCounter = retriggerMemory = 0;
    portaTarget = 0;
    voice = kNoVoice;
    trigger = offsetGiven = retriggered = 0;
    note = instrumentNumber = volume = 0;
    channelVolume = initialVolume;
    // The player's mix has no inverted side for surround: the centre is its nearest sound.
    channelPan = (initialPan == kPanByteCentred || initialPan == kPanByteSurround) ? kCentrePan : initialPan;
    pan = channelPan;
    tremorMemory = tremorCounter = arpeggioMemory = 0;
    vibratoSpeed = vibratoDepth = vibratoWaveform = vibratoPosition = 0;
    tremoloSpeed = tremoloDepth = tremoloWaveform = tremoloPosition = 0;
    sampleOffset = 0;
    patternLoop = PatternLoop{0, 0};
    highOffset = 0;
    channelSurround = surround = (rules.PlaysSurround() && initialPan == kPanByteSurround) ? 1 : 0;
    panbrelloSpeed = panbrelloDepth = panbrelloWaveform = panbrelloPosition = 0;
    panbrelloSwing = 0;
    noteCut = 0;
    portamentoMemory = portamentoNote = restartsSample = 0;
    filter = kUnfiltered;
    macroSelected = 0;
}

void Channel::ProcessRow(const Song& song, const PlaybackRules& rules, Voice* foreground, RandomGenerator& random) {
    bool porta = false;
    const bool playsNote = (cell.mask & CELL_NOTE) && cell.note <= kMaxNote;
    const uint8_t mappedBy = (cell.mask & CELL_INSTRUMENT) ? cell.instrument : instrumentNumber;
    if (AsksForTonePortamento(cell) && playsNote) {
        // A slide needs a note that sounds: with the channel's voice gone (faded out, cut, or never
        // started) the note starts as any note does, at the target's pitch, so the slide has nothing
        // left to do. Activity is as this tick's test left it.
        porta = foreground != nullptr && foreground->active;
        if (const Instrument* instrument = song.InstrumentAt(mappedBy)) {
            const NoteSampleEntry& entry = MapEntry(*instrument, cell.note);
            if (MappedSample(song, entry) != 0) {
                portaTarget = NotePitch(entry.note);
            } else {
                // Without a target the command must neither move the pitch nor learn a parameter.
                portaTarget = 0;
                cell.parameter = 0;
            }
        }
    }
    if (playsNote && rules.IgnoresNotesWithoutSample() && MappedSampleOf(song, mappedBy, cell.note) == 0) {
        // Nothing of the note and its instrument acts but the number, which later notes map by.
        instrumentNumber = mappedBy;
        cell.mask = static_cast<uint8_t>(cell.mask & ~(CELL_NOTE | CELL_INSTRUMENT));
        ProcessVolumeColumn();
        return;
    }
    portamentoNote = porta ? 1 : 0;
    if (cell.mask & CELL_NOTE) {
        if (cell.note == NOTE_OFF) {
            if (foreground != nullptr) foreground->keyOn = 0;
        } else if (cell.note == NOTE_CUT) {
            if (foreground != nullptr) foreground->stopPending = 1;
            if (rules.NoteCutForgetsNote()) noteCut = 1;
        } else if (!playsNote) {
            if (rules.PlaysNoteFades() && song.UsesInstruments() && foreground != nullptr) foreground->fading = 1;
        } else if (!porta) {
            note = cell.note;
            noteCut = 0;
            trigger = 1;
            ChooseSample(song, random);
        }
    }
    if (cell.mask & CELL_INSTRUMENT) {
        const uint8_t previous = instrumentNumber;
        instrumentNumber = cell.instrument;
        if (rules.InstrumentAloneKeepsNote())
            ProcessInstrument(song, rules, foreground, random, previous, porta);
        else if (!porta)
            StartInstrument(song, random);
        else if (const Sample* sample = song.SampleAt(sampleNumber))
            volume = sample->defaultVolume;
    }
    ProcessVolumeColumn();
    // An instrument number that names no instrument of the song counts as none.
    if (song.InstrumentAt(instrumentNumber) == nullptr || sampleNumber == 0 || noteCut) trigger = 0;
}

void Channel::ProcessInstrument(const Song& song, const PlaybackRules& rules, Voice* foreground,
                                RandomGenerator& random, uint8_t previous, bool porta) {
    const bool playsNote = (cell.mask & CELL_NOTE) && cell.note <= kMaxNote;
    const bool sounding = foreground != nullptr && foreground->active;
    const bool offOrFade = (cell.mask & CELL_NOTE) && !playsNote;
    if (playsNote && !porta) {
        StartInstrument(song, random);
    } else if (porta) {
        SlideWithInstrument(song, rules, *foreground);
    } else if (!sounding) {
        // Nothing sounds to take the number: it starts the channel's note, but beside a note-off, cut or
        // fade or tone portamento, or after a cut.
        if (!(rules.InstrumentBesideOffOrSlideStartsNothing() && (offOrFade || AsksForTonePortamento(cell))))
            StartInstrument(song, random);
    } else if (const Sample* sample = song.SampleAt(MappedSampleOf(song, instrumentNumber, note));
               sample == nullptr || sample->length == 0) {
        // An empty sample stops the note; so does a number that names nothing in a song without
        // instruments, where an instrument's leaves the note as it is.
        if (rules.MissingSampleStopsNote() && (sample != nullptr || !song.UsesInstruments()))
            foreground->stopPending = 1;
    } else if (instrumentNumber != previous && !offOrFade) {
        StartInstrument(song, random);
    } else {
        TakeInstrument(*song.InstrumentAt(instrumentNumber), *sample, rules, *foreground, AsksForTonePortamento(cell),
                       random);
    }
}

void Channel::StartInstrument(const Song& song, RandomGenerator& random) {
    trigger = 1;
    ChooseSample(song, random);
    tremorCounter = vibratoPosition = tremoloPosition = retriggerCounter = 0;
    if (const Sample* sample = song.SampleAt(sampleNumber)) volume = sample->defaultVolume;
}

void Channel::TakeInstrument(const Instrument& instrument, const Sample& sample, const PlaybackRules& rules,
                             Voice& sounding, bool porta, RandomGenerator& random) {
    volume = sample.defaultVolume;
    const bool released = !sounding.keyOn || sounding.fading;
    if (porta ? rules.PortamentoInstrumentRestartsEnvelopes()
              : released && rules.InstrumentAfterNoteOffRestartsEnvelopes()) {
        // The note takes the instrument's envelopes and its default pan; the sample and its global
        // volumes stay.
        sounding.instrumentNumber = instrumentNumber;
        sounding.restartEnvelopes = 1;
        TakeDefaultPan(instrument, &sample, random);
    }
}

void Channel::SlideWithInstrument(const Song& song, const PlaybackRules& rules, Voice& sounding) {
    const uint8_t mapped = MappedSampleOf(song, instrumentNumber, cell.note);
    const Sample* sample = song.SampleAt(mapped);
    if (sample == nullptr) return;
    volume = sample->defaultVolume;
    if (mapped != sampleNumber && rules.PortamentoInstrumentSwapsSample(song.UsesInstruments())) {
        // The new sample starts over, its filter too, as a new note's; the slide goes on from the
        // frequency it had reached, or from the pitch, against the new sample's rate.
        if (const Sample* old = song.SampleAt(sampleNumber); old != nullptr && rules.PortamentoSwapKeepsFrequency())
            pitch = PitchAtRate(pitch, old->c5Speed, sample->c5Speed);
        sampleNumber = mapped;
        sounding.sampleNumber = mapped;
        sounding.startOffset = 0;
        sounding.restartSample = 1;
        sounding.filtered = 0;
    }
    if (rules.PortamentoInstrumentRestartsEnvelopes()) {
        sounding.instrumentNumber = instrumentNumber;
        sounding.restartEnvelopes = 1;
    }
}

void Channel::ProcessVolumeColumn() {
    if (!(cell.mask & CELL_VOLUME)) return;
    if (cell.volumeColumn <= VC_MAX_VOLUME) {
        volume = cell.volumeColumn;
    } else if (cell.volumeColumn >= VC_PAN_FIRST && cell.volumeColumn <= VC_PAN_LAST) {
        SetPan(*this, static_cast<uint8_t>(cell.volumeColumn - VC_PAN_FIRST));
    }
}

void Channel::ChooseSample(const Song& song, RandomGenerator& random) {
    const Instrument* instrument = song.InstrumentAt(instrumentNumber);
    if (instrument == nullptr) return;
    const NoteSampleEntry& entry = MapEntry(*instrument, note);
    sampleNumber = MappedSample(song, entry);
    pitch = NotePitch(entry.note);
    TakeDefaultPan(*instrument, song.SampleAt(sampleNumber), random);
}

void Channel::TakeDefaultPan(const Instrument& instrument, const Sample* sample, RandomGenerator& random) {
    int32_t notePan = channelPan;
    surround = channelSurround;
    panbrelloSwing = 0;
    if (sample != nullptr && (sample->defaultPan & SAMPLE_PAN_USED)) {
        notePan = sample->defaultPan & kDefaultPanBits;
        surround = 0;
    } else {
        if (!(instrument.defaultPan & INSTRUMENT_PAN_UNUSED)) {
            notePan = instrument.defaultPan & kDefaultPanBits;
            surround = 0;
        }
        notePan += (int32_t(note) - int32_t(instrument.pitchPanCenter)) * instrument.pitchPanSeparation / 8;
        notePan = std::clamp<int32_t>(notePan, 0, kMaxPan);
    }
    pan = static_cast<uint8_t>(instrument.VaryPan(random.NextByte(), notePan));
}

const Voice* ForegroundVoice(const Channel& channel, int32_t ch, const Voice* voices) {
    if (channel.voice == kNoVoice) return nullptr;
    const Voice& v = voices[channel.voice];
    return (v.channelIndex == ch && !v.background) ? &v : nullptr;
}

void SetPan(Channel& channel, uint8_t pan) {
    channel.pan = channel.channelPan = pan;
    channel.channelSurround = channel.surround = 0;
    channel.panbrelloSwing = 0;
}

void StepChannel(TickContext& tick, int32_t ch) noexcept {
    PlaybackState& state = tick.state;
    const SequencerState& sequencer = state.sequencer;
    Channel& channel = state.channels[ch];
    Voice* v = ForegroundVoice(channel, ch, state.voices);
    channel.cell = sequencer.rowCells[ch];
    channel.retriggered = channel.volumeOverridden = channel.pitchOverridden = channel.offsetGiven = 0;
    channel.portamentoNote = channel.restartsSample = 0;
    // A cell acts once, on the row's first tick the first time the row plays; a delayed one on its tick
    // each time the row plays.
    const uint16_t cellTick = CellTick(channel.cell, tick.rules);
    const bool cellActs = sequencer.tick == cellTick && (cellTick != 0 || sequencer.rowRepetition == 0);
    if (cellActs) channel.ProcessRow(tick.song, tick.rules, v, state.random);
    if (cellActs && channel.trigger && tick.rules.PlaysFilters()) TakeInstrumentFilter(channel, tick.song);
    if (sequencer.tick >= cellTick) {
        // On periods, without a sample there is no rate, and the slides leave the pitch.
        PitchSlides slides{false, 0};
        if (tick.rules.SlidesAmigaPeriods()) {
            const Sample* sample = tick.song.SampleAt(channel.sampleNumber);
            slides = PitchSlides{true, sample != nullptr ? sample->c5Speed : 0};
        }
        ProcessEffects(channel, EffectTargets{state.sequencer, state.voices, state.random, tick.rules, slides, ch,
                                              cellTick, cellActs, tick.song.midiMacros});
    }
    if (channel.trigger) v = BindTriggeredVoice(channel, ch, tick.song, tick.rules, state.voices, state.voiceCount, v);
    RestartSoundingSample(channel, tick.rules, v);
    if (v != nullptr) {
        v->channelVolume = channel.channelVolume;
        v->pan = static_cast<uint8_t>(std::clamp<int32_t>(channel.pan + channel.panbrelloSwing, 0, kMaxPan));
        v->surround = channel.surround;
        v->volume = channel.volumeOverridden ? channel.volumeOverride : channel.volume;
        v->pitch = channel.pitchOverridden ? channel.pitchOverride : channel.pitch;
        v->filter = channel.filter;
    }
    OverrideNewNoteAction(channel, v, tick.song);
    SwitchEnvelopes(channel, tick.rules, v);
}

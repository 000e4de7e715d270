#include "player/channel.h"

#include <algorithm>

#include "player/effects.h"
#include "player/it_module.h"
#include "player/pitch_scale.h"
#include "player/tables.h"
#include "player/voice.h"
#include "player/waveform.h"

namespace {

constexpr uint8_t kFirstNewNoteActionOverride = 3;  // S73 cut .. S76 note fade
constexpr uint8_t kLastNewNoteActionOverride = 6;

// Note-map notes come from the file unchecked; one above B-9 is played as B-9, the nearest note there is.
uint32_t NotePitch(uint8_t note) { return notePitchTable[std::min(note, kMaxNote)]; }

// A note-map sample number that names no sample of the song counts as none.
uint8_t MappedSample(const Song& song, const NoteSampleEntry& entry) {
    return song.SampleAt(entry.sample) != nullptr ? entry.sample : 0;
}

const NoteSampleEntry& MapEntry(const Instrument& instrument, uint8_t note) {
    return instrument.noteSampleMap[std::min(note, kMaxNote)];
}

bool AsksForTonePortamento(const PatternCell& cell) {
    const bool volumeColumnPorta = (cell.mask & CELL_VOLUME) && cell.volumeColumn >= VC_TONE_PORTAMENTO &&
                                   cell.volumeColumn <= VC_TONE_PORTAMENTO_LAST;
    const bool commandPorta = (cell.mask & CELL_COMMAND) &&
                              (cell.command == CMD_TONE_PORTAMENTO || cell.command == CMD_PORTAMENTO_VOLUME_SLIDE);
    return volumeColumnPorta || commandPorta;
}

}  // namespace

void Channel::Reset(ItModule* owner, uint8_t initialVolume, uint8_t initialPan) {
    module = owner;
    panSlideMemory = volumeSlideMemory = channelVolumeSlideMemory = pitchSlideMemory = 0;
    tempoMemory = globalVolumeSlideMemory = volumeColumnVolumeMemory = volumeColumnPitchMemory = 0;
    retriggerCounter = retriggerMemory = 0;
    portaTarget = 0;
    voice = nullptr;
    trigger = offsetGiven = retriggered = 0;
    note = instrumentNumber = volume = 0;
    channelVolume = initialVolume;
    // Surround has no place in a two-speaker mix without phase inversion: the centre is its nearest sound.
    channelPan = (initialPan == kPanByteCentred || initialPan == kPanByteSurround) ? kCentrePan : initialPan;
    pan = channelPan;
    tremorMemory = tremorCounter = arpeggioMemory = 0;
    vibratoSpeed = vibratoDepth = vibratoWaveform = vibratoPosition = 0;
    tremoloSpeed = tremoloDepth = tremoloWaveform = tremoloPosition = 0;
    sampleOffset = 0;
}

void Channel::ProcessRow() {
    const Song& song = module->song;
    bool porta = false;
    if (AsksForTonePortamento(cell) && (cell.mask & CELL_NOTE) && cell.note <= kMaxNote) {
        // A slide needs a note that sounds: with the channel's voice gone (faded out, cut, or never
        // started) the note starts as any note does, at the target's pitch, so the slide has nothing
        // left to do. Activity is as this tick's test left it.
        porta = voice != nullptr && voice->active;
        const uint8_t n = (cell.mask & CELL_INSTRUMENT) ? cell.instrument : instrumentNumber;
        if (const Instrument* instrument = song.InstrumentAt(n)) {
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
    if (cell.mask & CELL_NOTE) {
        if (cell.note == NOTE_OFF) {
            if (voice != nullptr) voice->keyOn = 0;
        } else if (cell.note == NOTE_CUT) {
            if (voice != nullptr) voice->stopPending = 1;
        } else if (cell.note <= kMaxNote && !porta) {
            note = cell.note;
            trigger = 1;
            ChooseSample();
        }
    }
    if (cell.mask & CELL_INSTRUMENT) {
        instrumentNumber = cell.instrument;
        if (!porta) {
            trigger = 1;
            ChooseSample();
            tremorCounter = vibratoPosition = tremoloPosition = retriggerCounter = 0;
        }
        if (const Sample* sample = song.SampleAt(sampleNumber)) volume = sample->defaultVolume;
    }
    if (cell.mask & CELL_VOLUME) {
        if (cell.volumeColumn <= VC_MAX_VOLUME) {
            volume = cell.volumeColumn;
        } else if (cell.volumeColumn >= VC_PAN_FIRST && cell.volumeColumn <= VC_PAN_LAST) {
            channelPan = pan = static_cast<uint8_t>(cell.volumeColumn - VC_PAN_FIRST);
        }
    }
    // An instrument number that names no instrument of the song counts as none.
    if (song.InstrumentAt(instrumentNumber) == nullptr || sampleNumber == 0) trigger = 0;
}

void Channel::ChooseSample() {
    const Song& song = module->song;
    const Instrument* instrument = song.InstrumentAt(instrumentNumber);
    if (instrument == nullptr) return;
    const NoteSampleEntry& entry = MapEntry(*instrument, note);
    sampleNumber = MappedSample(song, entry);
    pitch = NotePitch(entry.note);
    int32_t notePan = channelPan;
    const Sample* sample = song.SampleAt(sampleNumber);
    if (sample != nullptr && (sample->defaultPan & SAMPLE_PAN_USED)) {
        notePan = sample->defaultPan & kDefaultPanBits;
    } else {
        if (!(instrument->defaultPan & INSTRUMENT_PAN_UNUSED)) notePan = instrument->defaultPan & kDefaultPanBits;
        notePan += (int32_t(note) - int32_t(instrument->pitchPanCenter)) * instrument->pitchPanSeparation / 8;
        notePan = std::clamp<int32_t>(notePan, 0, kMaxPan);
    }
    pan = static_cast<uint8_t>(instrument->VaryPan(module->random.NextByte(), notePan));
}

void Channel::ProcessEffects() {
    tick = module->tick;
    const bool firstTick = tick == 0;
    if (cell.mask & CELL_VOLUME) ApplyVolumeColumn(*this, cell.volumeColumn, firstTick);
    if (cell.mask & CELL_COMMAND) ApplyCommand(*this, cell.command, cell.parameter, firstTick);
}

void Channel::BindTriggeredVoice(int32_t ch) {
    Voice* v = voice;
    if (!retriggered) {
        const Instrument* instrument = module->song.InstrumentAt(instrumentNumber);
        if (instrument != nullptr && instrument->duplicateCheckType != DUPLICATE_CHECK_NONE)
            for (Voice& other : module->voices) other.DuplicateCheck(ch, *this);
        // v stays the voice the channel had: one that a duplicate check has just cut is rebound.
        if (v == nullptr) {
            v = module->FindFreeVoice();
        } else if (v->active) {
            v->ApplyNewNoteAction();
            v = module->FindFreeVoice();
        }
    }
    if (v != nullptr) v->Bind(ch, *this);
    voice = v;
    trigger = 0;
}

void Channel::OverrideNewNoteAction() {
    if (!(cell.mask & CELL_COMMAND) || cell.command != CMD_SPECIAL) return;
    const uint8_t x = cell.parameter & 0x0F;
    if ((cell.parameter >> 4) != S_NOTE_ACTION || x < kFirstNewNoteActionOverride || x > kLastNewNoteActionOverride)
        return;
    if (!module->song.UsesInstruments() || voice == nullptr || voice->background) return;
    voice->newNoteAction = static_cast<uint8_t>(x - kFirstNewNoteActionOverride);
}

void Channel::SlideVolumeUp(uint32_t n) { volume = Raised(volume, n, kMaxVolume); }
void Channel::SlideVolumeDown(uint32_t n) { volume = Lowered(volume, n); }
void Channel::SlidePanRight(uint32_t n) { pan = Raised(pan, n, kMaxPan); }
void Channel::SlidePanLeft(uint32_t n) { pan = Lowered(pan, n); }

// Callers pass a byte or a bounded step count (at most 255); the clamp keeps any other caller inside.
void Channel::SlidePitchUp(uint32_t n) {
    pitch = ScalePitch(pitch, slideUpTable[std::min(n, uint32_t{kMaxSlideSteps})]);
}
void Channel::SlidePitchDown(uint32_t n) {
    pitch = ScalePitch(pitch, slideDownTable[std::min(n, uint32_t{kMaxSlideSteps})]);
}

void Channel::TonePortamento(uint8_t speed) {
    if (tick == 0 && speed != 0) pitchSlideMemory = speed;
    if (portaTarget == 0 || tick == 0) return;
    if (pitch < portaTarget) {
        SlidePitchUp(pitchSlideMemory);
        if (pitch > portaTarget) pitch = portaTarget;
    } else if (pitch > portaTarget) {
        SlidePitchDown(pitchSlideMemory);
        if (pitch < portaTarget) pitch = portaTarget;
    }
}

void Channel::Vibrato() {
    pitchOverridden = 1;
    const int32_t wave = WaveformValue(vibratoWaveform, vibratoPosition, module->random);
    // Arithmetic shift: rounds toward minus infinity. Depth <= 60 and |wave| <= 64 give |steps| <= 15.
    pitchOverride = SlidePitchBySteps(pitch, (vibratoDepth * wave) >> 8);
    vibratoPosition = static_cast<uint8_t>(vibratoPosition + 4 * vibratoSpeed);
}

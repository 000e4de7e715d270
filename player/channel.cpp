#include "player/channel.h"

#include <algorithm>

#include "loaders/it_module.h"
#include "player/tables.h"
#include "player/voice.h"

namespace {

// Header channel pans that are no position: 160 is taken as the centre by the format itself, and 100
// (surround) has no place in a two-speaker mix without phase inversion, so the centre is its nearest sound.
constexpr uint8_t kPanByteCentred = 160;
constexpr uint8_t kPanByteSurround = 100;
constexpr uint8_t kPanCentre = 32;
constexpr uint8_t kMaxPan = 64;
constexpr uint8_t kMaxNote = 119;
constexpr uint8_t kNoteCut = 254;
constexpr uint8_t kNoteOff = 255;
constexpr uint8_t kVolumeColumnMaxVolume = 64;
constexpr uint8_t kVolumeColumnPanFirst = 128;
constexpr uint8_t kVolumeColumnPanLast = 192;
constexpr uint8_t kVolumeColumnPortaFirst = 193;
constexpr uint8_t kVolumeColumnPortaLast = 202;
constexpr uint8_t kCommandTonePortamento = 7;  // G
constexpr uint8_t kCommandPortaVolumeSlide = 12;  // L
constexpr uint8_t kPanFromSample = 0x80;
constexpr uint8_t kPanNotUsed = 0x80;

// Note-map notes come from the file unchecked; one above B-9 is played as B-9, the nearest note there is.
uint32_t NotePitch(uint8_t note) { return notePitchTable[std::min(note, kMaxNote)]; }

// A note-map sample number that names no sample of the song counts as none.
uint8_t MappedSample(const ItModule& module, const NoteSampleEntry& entry) {
    return module.SampleAt(entry.sample) != nullptr ? entry.sample : 0;
}

const NoteSampleEntry& MapEntry(const Instrument& instrument, uint8_t note) {
    return instrument.noteSampleMap[std::min(note, kMaxNote)];
}

bool AsksForTonePortamento(const PatternCell& cell) {
    const bool volumeColumnPorta = (cell.mask & CELL_VOLUME) && cell.volumeColumn >= kVolumeColumnPortaFirst &&
                                   cell.volumeColumn <= kVolumeColumnPortaLast;
    const bool commandPorta = (cell.mask & CELL_COMMAND) &&
                              (cell.command == kCommandTonePortamento || cell.command == kCommandPortaVolumeSlide);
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
    channelPan = (initialPan == kPanByteCentred || initialPan == kPanByteSurround) ? kPanCentre : initialPan;
    pan = channelPan;
    tremorMemory = tremorCounter = arpeggioMemory = 0;
    vibratoSpeed = vibratoDepth = vibratoWaveform = vibratoPosition = 0;
    tremoloSpeed = tremoloDepth = tremoloWaveform = tremoloPosition = 0;
    sampleOffset = 0;
}

void ItModule::StepChannel() {
    // Runs inside HandleTick on the audio thread: no allocation, no I/O, nothing raised.
    Channel& channel = channels[currentChannel];
    channel.cell = rowCells[currentChannel];
    channel.retriggered = channel.volumeOverridden = channel.pitchOverridden = channel.offsetGiven = 0;
    if (tick == 0) channel.ProcessRow();
    channel.ProcessEffects();
    if (channel.trigger) channel.BindTriggeredVoice(currentChannel);
    if (Voice* v = channel.voice) {
        v->channelVolume = channel.channelVolume;
        v->pan = channel.pan;
        v->volume = channel.volumeOverridden ? channel.volumeOverride : channel.volume;
        v->pitch = channel.pitchOverridden ? channel.pitchOverride : channel.pitch;
    }
    channel.OverrideNewNoteAction();
}

void Channel::ProcessRow() {
    bool porta = false;
    if (AsksForTonePortamento(cell) && (cell.mask & CELL_NOTE) && cell.note <= kMaxNote) {
        porta = true;
        const uint8_t n = (cell.mask & CELL_INSTRUMENT) ? cell.instrument : instrumentNumber;
        if (const Instrument* instrument = module->InstrumentAt(n)) {
            const NoteSampleEntry& entry = MapEntry(*instrument, cell.note);
            if (MappedSample(*module, entry) != 0) {
                portaTarget = NotePitch(entry.note);
            } else {
                // Without a target the command must neither move the pitch nor learn a parameter.
                portaTarget = 0;
                cell.parameter = 0;
            }
        }
    }
    if (cell.mask & CELL_NOTE) {
        if (cell.note == kNoteOff) {
            if (voice != nullptr) voice->keyOn = 0;
        } else if (cell.note == kNoteCut) {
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
        if (const Sample* sample = module->SampleAt(sampleNumber)) volume = sample->defaultVolume;
    }
    if (cell.mask & CELL_VOLUME) {
        if (cell.volumeColumn <= kVolumeColumnMaxVolume) {
            volume = cell.volumeColumn;
        } else if (cell.volumeColumn >= kVolumeColumnPanFirst && cell.volumeColumn <= kVolumeColumnPanLast) {
            channelPan = pan = static_cast<uint8_t>(cell.volumeColumn - kVolumeColumnPanFirst);
        }
    }
    // An instrument number that names no instrument of the song counts as none.
    if (module->InstrumentAt(instrumentNumber) == nullptr || sampleNumber == 0) trigger = 0;
}

void Channel::ChooseSample() {
    const Instrument* instrument = module->InstrumentAt(instrumentNumber);
    if (instrument == nullptr) return;
    const NoteSampleEntry& entry = MapEntry(*instrument, note);
    sampleNumber = MappedSample(*module, entry);
    pitch = NotePitch(entry.note);
    int32_t notePan = channelPan;
    const Sample* sample = module->SampleAt(sampleNumber);
    if (sample != nullptr && (sample->defaultPan & kPanFromSample)) {
        notePan = sample->defaultPan & 0x7F;
    } else {
        if (!(instrument->defaultPan & kPanNotUsed)) notePan = instrument->defaultPan & 0x7F;
        notePan += (int32_t(note) - int32_t(instrument->pitchPanCenter)) * instrument->pitchPanSeparation / 8;
        notePan = std::clamp<int32_t>(notePan, 0, kMaxPan);
    }
    pan = static_cast<uint8_t>(instrument->VaryPan(module->random, notePan));
}

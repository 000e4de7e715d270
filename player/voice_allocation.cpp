#include <cstdint>

#include "drivers/driver.h"
#include "loaders/it_module.h"
#include "player/channel.h"
#include "player/voice.h"

namespace {

constexpr uint8_t kCommandS = 19;
constexpr uint8_t kNewNoteActionCommand = 0x7;  // S7x
constexpr uint8_t kFirstOverride = 3;             // S73 cut .. S76 note fade
constexpr uint8_t kLastOverride = 6;
constexpr uint16_t kNoFadeVolume = 0xFFFF;

// Duplicate-check actions and past-note kinds are coded 0 cut, 1 note off, 2 note fade.
bool ActionOfKind(uint8_t kind, uint8_t& action) {
    static constexpr uint8_t kActions[] = {ACTION_CUT, ACTION_NOTE_OFF, ACTION_NOTE_FADE};
    if (kind >= sizeof kActions) return false;
    action = kActions[kind];
    return true;
}

}  // namespace

void Channel::BindTriggeredVoice(int32_t ch) {
    Voice* v = voice;
    if (!retriggered) {
        const Instrument* instrument = module->InstrumentAt(instrumentNumber);
        if (instrument != nullptr && instrument->duplicateCheckType != 0)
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

void Voice::Bind(int32_t ch, const Channel& channel) {
    Detach();
    channelIndex = ch;
    stopPending = 0;
    active = 1;
    keyOn = 1;
    fading = 0;
    background = 0;
    note = channel.note;
    instrumentNumber = channel.instrumentNumber;
    instrument = module->InstrumentAt(instrumentNumber);
    sampleNumber = channel.sampleNumber;
    sample = module->SampleAt(sampleNumber);
    startOffset = channel.offsetGiven ? channel.sampleOffset : 0;
    startPending = 1;
}

Voice* ItModule::FindFreeVoice() {
    Voice* quietest = nullptr;
    uint16_t quietestFade = kNoFadeVolume;
    for (Voice& v : voices) {
        if (v.driverVoice < 0) continue;
        if (!v.active) return &v;
        if (v.background && v.fadeVolume < quietestFade) {
            quietest = &v;
            quietestFade = v.fadeVolume;
        }
    }
    return quietest;
}

void Voice::UpdateActive() {
    if (!active) return;
    const bool silent = fadeVolume == 0 || sampleGlobalVolume == 0 || instrumentGlobalVolume == 0 ||
                        (background && volume == 0) ||
                        ((volumeCursor.flags & ENVELOPE_ON) && envelopeVolume == 0 && volumeCursor.Ended());
    active = silent ? 0 : (module->driver->VoiceIsPlaying(driverVoice) ? 1 : 0);
}

void Voice::Detach() {
    if (background) return;
    if (channelIndex >= 0 && channelIndex < kChannelCount) module->channels[channelIndex].voice = nullptr;
    background = 1;
}

void Voice::ApplyAction(uint8_t action) {
    Detach();
    switch (action) {
        case ACTION_CUT:
            stopPending = 1;
            active = 0;
            break;
        case ACTION_NOTE_OFF:
            keyOn = 0;
            break;
        case ACTION_NOTE_FADE:
            fading = 1;
            break;
        default:
            break;
    }
}

void Voice::ApplyNewNoteAction() { ApplyAction(newNoteAction); }

void Voice::PastNoteAction(int32_t ch, uint8_t kind) {
    uint8_t action = 0;
    if (active && background && channelIndex == ch && ActionOfKind(kind, action)) ApplyAction(action);
}

void Voice::DuplicateCheck(int32_t ch, const Channel& channel) {
    const Instrument* checked = module->InstrumentAt(channel.instrumentNumber);
    if (checked == nullptr || checked->duplicateCheckType == 0) return;
    if (!active || channelIndex != ch || instrumentNumber != channel.instrumentNumber) return;
    const uint8_t type = checked->duplicateCheckType;
    if (type == 1 && note != channel.note) return;
    if (type == 2 && sampleNumber != channel.sampleNumber) return;
    uint8_t action = 0;
    if (ActionOfKind(checked->duplicateCheckAction, action)) ApplyAction(action);
}

void Channel::OverrideNewNoteAction() {
    if (!(cell.mask & CELL_COMMAND) || cell.command != kCommandS) return;
    const uint8_t x = cell.parameter & 0x0F;
    if ((cell.parameter >> 4) != kNewNoteActionCommand || x < kFirstOverride || x > kLastOverride) return;
    if (!(module->flags & IT_FLAG_INSTRUMENTS) || voice == nullptr || voice->background) return;
    voice->newNoteAction = static_cast<uint8_t>(x - kFirstOverride);
}

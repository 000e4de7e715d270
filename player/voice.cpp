#include "player/voice.h"

#include <algorithm>
#include <cstdlib>

#include "drivers/driver.h"
#include "player/channel.h"
#include "player/it_module.h"
#include "player/pitch_scale.h"
#include "player/waveform.h"

namespace {

constexpr uint32_t kFullFade = 1024;
// 2^31 / 255: the product of all volume factors at their largest, scaled to 0..255.
constexpr uint32_t kVolumeDivisor = 8421504;

// The value of an envelope at a cursor, or the neutral value when the envelope is off or the voice has
// no instrument (a retrigger after the instrument number was set to 0 leaves the cursors running).
int32_t EnvelopeValue(const Envelope* envelope, const EnvelopeCursor& cursor, int32_t neutral) {
    const uint16_t position = cursor.Position();
    if (position == kEnvelopeOff || envelope == nullptr) return neutral;
    return envelope->ValueAt(position);
}

// Duplicate-check actions and past-note kinds are coded 0 cut, 1 note off, 2 note fade.
bool ActionOfKind(uint8_t kind, uint8_t& action) {
    static constexpr uint8_t kActions[] = {ACTION_CUT, ACTION_NOTE_OFF, ACTION_NOTE_FADE};
    if (kind >= sizeof kActions) return false;
    action = kActions[kind];
    return true;
}

}  // namespace

void Voice::Reset(ItModule* owner) {
    module = owner;
    channelIndex = -1;
    active = 0;
    startPending = 0;
    fading = 0;
    stopPending = 0;
    instrument = nullptr;
    sample = nullptr;
    fadeVolume = 0;
    sampleGlobalVolume = 0;
    volumeCursor = EnvelopeCursor();
    panningCursor = EnvelopeCursor();
    pitchCursor = EnvelopeCursor();
    channelVolume = 0;
    pan = 0;
}

void Voice::StartSample() {
    Driver& driver = *module->driver;
    volumeCursor.Begin(instrument->volumeEnvelope);
    panningCursor.Begin(instrument->panningEnvelope);
    pitchCursor.Begin(instrument->pitchEnvelope);
    fadeVolume = kFullFade;
    sampleGlobalVolume = sample->globalVolume;
    instrumentGlobalVolume = static_cast<uint8_t>(instrument->VaryVolume(module->random.NextByte()));
    newNoteAction = instrument->newNoteAction;
    autoVibratoPosition = 0;
    autoVibratoSweep = 0;
    if (startOffset >= sample->length) startOffset = 0;
    driver.VoiceStop(driverVoice);
    driver.VoicePlay(driverVoice, sample->handle, startOffset, sample->length, sample->loopBegin, sample->loopEnd,
                     sample->sustainBegin, sample->sustainEnd, sample->format);
    startPending = 0;
}

// A file may store volumes beyond their ranges, which would carry the final volume past 255, so each
// factor is held to its range.
uint32_t Voice::FinalVolume() const {
    uint32_t a = std::min<uint32_t>(sampleGlobalVolume, kMaxVolume) *
                 std::min<uint32_t>(instrumentGlobalVolume, kMaxGlobalVolume) *
                 std::min<uint32_t>(module->globalVolume, kMaxGlobalVolume) *
                 std::min<uint32_t>(channelVolume, kMaxVolume);
    a >>= 17;
    a = a * std::min<uint32_t>(volume, kMaxVolume) * envelopeVolume * std::min<uint32_t>(fadeVolume, kFullFade);
    return a / kVolumeDivisor;
}

int32_t Voice::FinalPanning() const {
    const int32_t e = EnvelopeValue(instrument ? &instrument->panningEnvelope : nullptr, panningCursor, 0);
    const int32_t room = kCentrePan - std::abs(kCentrePan - int32_t(pan));
    // >> 5 on a negative value is an arithmetic shift on every supported compiler: a floor division.
    const int32_t p = 4 * int32_t(pan) + 4 * ((room * e) >> 5);
    return std::clamp(p, 0, 255);
}

uint32_t Voice::AutoVibrato(uint32_t frequency) {
    autoVibratoSweep = static_cast<uint16_t>(autoVibratoSweep + sample->vibratoRate);
    int32_t depth = autoVibratoSweep >> 8;
    if (depth > sample->vibratoDepth) {
        depth = sample->vibratoDepth;
        autoVibratoSweep = static_cast<uint16_t>(autoVibratoSweep - sample->vibratoRate);
    }
    if (sample->vibratoSpeed == 0) return frequency;
    autoVibratoPosition = static_cast<uint8_t>(autoVibratoPosition + sample->vibratoSpeed);
    const int32_t w = WaveformValue(sample->vibratoWaveform, autoVibratoPosition, module->random);
    return SlidePitchBySteps(frequency, (depth * w) >> 8);
}

uint32_t Voice::Frequency() {
    const int32_t e = EnvelopeValue(instrument ? &instrument->pitchEnvelope : nullptr, pitchCursor, 0);
    uint32_t f = SlidePitchBySteps(ScalePitch(pitch, sample->c5Speed), e);
    if (sample->vibratoDepth != 0) f = AutoVibrato(f);
    return f;
}

void Voice::UpdateVoice() {
    Driver& driver = *module->driver;
    if (stopPending) {
        stopPending = 0;
        driver.VoiceStop(driverVoice);
        active = 0;
    }
    if (startPending && instrument != nullptr && sample != nullptr) StartSample();

    envelopeVolume = static_cast<uint8_t>(std::min<int32_t>(
        EnvelopeValue(instrument ? &instrument->volumeEnvelope : nullptr, volumeCursor, kMaxVolume), kMaxVolume));
    driver.VoiceSetVolume(driverVoice, static_cast<int32_t>(FinalVolume()));
    driver.VoiceSetPanning(driverVoice, FinalPanning());
    if (sample != nullptr) {
        driver.VoiceSetFrequency(driverVoice, Frequency());
        if (keyOn)
            driver.VoiceKeyOn(driverVoice);
        else
            driver.VoiceKeyOff(driverVoice);
    }

    volumeCursor.Advance(keyOn);
    panningCursor.Advance(keyOn);
    pitchCursor.Advance(keyOn);
    if (!keyOn && (!(volumeCursor.flags & ENVELOPE_ON) || (volumeCursor.flags & ENVELOPE_LOOP))) fading = 1;
    if (volumeCursor.Ended()) fading = 1;
    if (fading && instrument != nullptr)
        fadeVolume = instrument->fadeOut > fadeVolume ? 0 : static_cast<uint16_t>(fadeVolume - instrument->fadeOut);
}

void Voice::UpdateActive() {
    if (!active) return;
    const bool silent = fadeVolume == 0 || sampleGlobalVolume == 0 || instrumentGlobalVolume == 0 ||
                        (background && volume == 0) ||
                        ((volumeCursor.flags & ENVELOPE_ON) && envelopeVolume == 0 && volumeCursor.Ended());
    active = silent ? 0 : (module->driver->VoiceIsPlaying(driverVoice) ? 1 : 0);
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
    instrument = module->song.InstrumentAt(instrumentNumber);
    sampleNumber = channel.sampleNumber;
    sample = module->song.SampleAt(sampleNumber);
    startOffset = channel.offsetGiven ? channel.sampleOffset : 0;
    startPending = 1;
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
    const Instrument* checked = module->song.InstrumentAt(channel.instrumentNumber);
    if (checked == nullptr || checked->duplicateCheckType == DUPLICATE_CHECK_NONE) return;
    if (!active || channelIndex != ch || instrumentNumber != channel.instrumentNumber) return;
    const uint8_t type = checked->duplicateCheckType;
    if (type == DUPLICATE_CHECK_NOTE && note != channel.note) return;
    if (type == DUPLICATE_CHECK_SAMPLE && sampleNumber != channel.sampleNumber) return;
    uint8_t action = 0;
    if (ActionOfKind(checked->duplicateCheckAction, action)) ApplyAction(action);
}

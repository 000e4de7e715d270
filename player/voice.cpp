#include "player/voice.h"

#include <algorithm>
#include <cstdlib>

#include "drivers/driver.h"
#include "loaders/it_module.h"
#include "player/pitch_scale.h"
#include "player/tables.h"

namespace {

// The ranges of the volume factors. A file may store larger volumes, which would carry the final
// volume past 255, so each factor is held to its range.
constexpr uint32_t kMaxVolume = 64;
constexpr uint32_t kMaxGlobalVolume = 128;
constexpr uint32_t kFullFade = 1024;
// 2^31 / 255: the product of all volume factors at their largest, scaled to 0..255.
constexpr uint32_t kVolumeDivisor = 8421504;
constexpr uint16_t kEnvelopeOff = 0xFFFF;
constexpr uint8_t kRandomWaveform = 3;

// Loop and sustain indices name any of the 25 stored nodes, in use or not, as the file gives them; an
// index past the record, which names no node at all, is taken as the last stored node.
uint16_t NodeTick(const Envelope& envelope, uint8_t node) {
    return envelope.nodes[std::min<int>(node, kEnvelopeNodeCount - 1)].tick;
}

// The value of an envelope at a cursor, or the neutral value when the envelope is off or the voice has
// no instrument (a retrigger after the instrument number was set to 0 leaves the cursors running).
int32_t EnvelopeValue(const Envelope* envelope, const EnvelopeCursor& cursor, int32_t neutral) {
    const uint16_t position = cursor.Position();
    if (position == kEnvelopeOff || envelope == nullptr) return neutral;
    return envelope->ValueAt(position);
}

}  // namespace

void EnvelopeCursor::Begin(const Envelope& envelope) {
    flags = envelope.flags;
    if (flags & ENVELOPE_ON) endTick = NodeTick(envelope, static_cast<uint8_t>(envelope.nodeCount - 1));
    if (flags & ENVELOPE_LOOP) {
        loopBeginTick = NodeTick(envelope, envelope.loopBegin);
        loopEndTick = NodeTick(envelope, envelope.loopEnd);
    }
    if (flags & ENVELOPE_SUSTAIN) {
        sustainBeginTick = NodeTick(envelope, envelope.sustainBegin);
        sustainEndTick = NodeTick(envelope, envelope.sustainEnd);
    }
    position = 0;
}

void EnvelopeCursor::Advance(int32_t held) {
    if (!(flags & ENVELOPE_ON)) return;
    ++position;
    if (held && (flags & ENVELOPE_SUSTAIN)) {
        if (position > sustainEndTick) position = sustainBeginTick;
    } else if ((flags & ENVELOPE_LOOP) && position > loopEndTick) {
        position = loopBeginTick;
    }
    if (position > endTick) {
        position = endTick;
        flags |= ENDED;
    }
}

uint16_t EnvelopeCursor::Position() const { return (flags & ENVELOPE_ON) ? position : kEnvelopeOff; }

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
    instrumentGlobalVolume = static_cast<uint8_t>(instrument->VaryVolume(module->random));
    newNoteAction = instrument->newNoteAction;
    autoVibratoPosition = 0;
    autoVibratoSweep = 0;
    if (startOffset >= sample->length) startOffset = 0;
    driver.VoiceStop(driverVoice);
    driver.VoicePlay(driverVoice, sample->handle, startOffset, sample->length, sample->loopBegin, sample->loopEnd,
                     sample->sustainBegin, sample->sustainEnd, sample->format);
    startPending = 0;
}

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
    const int32_t room = 32 - std::abs(32 - int32_t(pan));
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
    const int32_t w = sample->vibratoWaveform >= kRandomWaveform ? (module->random.Next() & 127) - 64
                                                                 : waveformTable[sample->vibratoWaveform][autoVibratoPosition];
    return SlidePitchBySteps(frequency, (depth * w) >> 8);
}

uint32_t Voice::Frequency() {
    const int32_t e = EnvelopeValue(instrument ? &instrument->pitchEnvelope : nullptr, pitchCursor, 0);
    uint32_t f = SlidePitchBySteps(ScalePitch(pitch, sample->c5Speed), e);
    if (sample->vibratoDepth != 0) f = AutoVibrato(f);
    return f;
}

void Voice::UpdateVoice() {
    // Runs inside HandleTick on the audio thread: integer work and driver calls only; no allocation,
    // no I/O, nothing raised.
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

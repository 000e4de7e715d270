#include "player/voice.h"

#include <algorithm>
#include <cstdlib>

#include "drivers/driver.h"
#include "loaders/song.h"
#include "player/channel.h"
#include "player/pitch_scale.h"
#include "player/playback_rules.h"
#include "player/random.h"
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
    // The kind is the index here, so the order of the entries matters. A kind of 3 or more returns
    // false and leaves action unwritten.
    static constexpr uint8_t kActions[] = {ACTION_CUT, ACTION_NOTE_OFF, ACTION_NOTE_FADE};
    if (kind >= sizeof kActions) return false;
    action = kActions[kind];
    return true;
}

// The instrument's three envelopes from their first tick, or from where the voice's carried positions
// say for those whose carry flag is set.
void BeginEnvelopes(Voice& v, const Instrument& instrument) {
    EnvelopeCursor* const cursors[] = {&v.volumeCursor, &v.panningCursor, &v.pitchCursor};
    const Envelope* const envelopes[] = {&instrument.volumeEnvelope, &instrument.panningEnvelope,
                                         &instrument.pitchEnvelope};
    for (int e = 0; e < 3; ++e) {
        cursors[e]->Begin(*envelopes[e]);
        if (v.carriesEnvelopes && (envelopes[e]->flags & ENVELOPE_CARRY)) cursors[e]->GoOnFrom(v.carriedPositions[e]);
    }
    v.carriesEnvelopes = 0;
}

// The frame a sample starts from: the offset asked, or for one past the sample's end its start, or its
// end (OffsetPastEndPlaysFromEnd).
uint32_t StartFrame(uint32_t offset, const Sample& sample, const PlaybackRules& rules) {
    if (offset < sample.length) return offset;
    return rules.OffsetPastEndPlaysFromEnd() ? sample.length : 0;
}

void PlaySample(const Voice& v, const Sample& sample, const PlaybackRules& rules, Driver& driver) {
    driver.VoiceStop(v.driverVoice);
    driver.VoicePlay(v.driverVoice, sample.handle, StartFrame(v.startOffset, sample, rules), sample.length,
                     sample.loopBegin, sample.loopEnd, sample.sustainBegin, sample.sustainEnd, sample.format);
}

void StartSample(Voice& v, const Instrument& instrument, const Sample& sample, const PlaybackRules& rules,
                 Driver& driver, RandomGenerator& random) {
    BeginEnvelopes(v, instrument);
    v.fadeVolume = kFullFade;
    v.sampleGlobalVolume = sample.globalVolume;
    v.instrumentGlobalVolume = static_cast<uint8_t>(instrument.VaryVolume(random.NextByte()));
    v.newNoteAction = instrument.newNoteAction;
    v.autoVibratoPosition = 0;
    v.autoVibratoSweep = 0;
    PlaySample(v, sample, rules, driver);
    v.startPending = 0;
}

// An instrument number taken by a sounding note: its envelopes and fade-out from the start, while the
// sample and the global volumes go on.
void RestartEnvelopes(Voice& v, const Instrument& instrument) {
    BeginEnvelopes(v, instrument);
    v.fadeVolume = kFullFade;
}

// A file may store volumes beyond their ranges, which would carry the final volume past 255, so each
// factor is held to its range.
uint32_t FinalVolume(const Voice& v, uint8_t globalVolume) {
    uint32_t a = std::min<uint32_t>(v.sampleGlobalVolume, kMaxVolume) *
                 std::min<uint32_t>(v.instrumentGlobalVolume, kMaxGlobalVolume) *
                 std::min<uint32_t>(globalVolume, kMaxGlobalVolume) * std::min<uint32_t>(v.channelVolume, kMaxVolume);
    // With volumes up to 64 and global volumes up to 128, the first product peaks at 2^26.
    // Shifting it to 2^9 leaves room for the other three factors: 2^9 * 2^6 * 2^6 * 2^10 = 2^31
    // still fits 32 unsigned bits, and divides down to 255.
    a >>= 17;
    a = a * std::min<uint32_t>(v.volume, kMaxVolume) * v.envelopeVolume * std::min<uint32_t>(v.fadeVolume, kFullFade);
    return a / kVolumeDivisor;
}

int32_t FinalPanning(const Voice& v) {
    // Surround sounds centred, and no pan envelope moves it.
    if (v.surround) return 4 * kCentrePan;
    const int32_t e = v.envelopePan;
    const int32_t room = kCentrePan - std::abs(kCentrePan - int32_t(v.pan));
    // >> 5 on a negative value is an arithmetic shift on every supported compiler: a floor division.
    const int32_t p = 4 * int32_t(v.pan) + 4 * ((room * e) >> 5);
    return std::clamp(p, 0, 255);
}

// The sample's auto-vibrato: the depth rises by the rate in 256ths each tick until it is the sample's,
// the position moves on by the speed, and the pitch swings by the waveform there times the depth: in
// steps of 1/16 semitone over 256, or by the tracker's rules in its fine steps of 1/64 semitone over 64.
uint32_t AutoVibrato(Voice& v, const Sample& sample, const PlaybackRules& rules, uint32_t frequency,
                     RandomGenerator& random) {
    v.autoVibratoSweep = static_cast<uint16_t>(v.autoVibratoSweep + sample.vibratoRate);
    int32_t depth = v.autoVibratoSweep >> 8;
    if (depth > sample.vibratoDepth) {
        depth = sample.vibratoDepth;
        v.autoVibratoSweep = static_cast<uint16_t>(v.autoVibratoSweep - sample.vibratoRate);
    }
    if (sample.vibratoSpeed == 0) return frequency;
    v.autoVibratoPosition = static_cast<uint8_t>(v.autoVibratoPosition + sample.vibratoSpeed);
    const int32_t w = WaveformValue(sample.vibratoWaveform, v.autoVibratoPosition, random);
    // Arithmetic shifts: round toward minus infinity. A depth of at most 255 and a wave of at most 64
    // give at most 255 fine steps or 63 steps, within the tables.
    if (rules.PlaysTrackerAutoVibrato()) return SlidePitchByFineSteps(frequency, (depth * w) >> 6);
    return SlidePitchBySteps(frequency, (depth * w) >> 8);
}

// A filter envelope (PlaysFilters) leaves the pitch.
uint32_t Frequency(Voice& v, const Sample& sample, const PlaybackRules& rules, RandomGenerator& random,
                   bool filterEnvelope) {
    uint32_t f = SlidePitchBySteps(ScalePitch(v.pitch, sample.c5Speed), filterEnvelope ? 0 : v.envelopePitch);
    if (sample.vibratoDepth != 0) f = AutoVibrato(v, sample, rules, f, random);
    return f;
}

}  // namespace

void Voice::Reset() {
    channelIndex = -1;
    active = 0;
    startPending = 0;
    fading = 0;
    stopPending = 0;
    instrumentNumber = 0;
    sampleNumber = 0;
    fadeVolume = 0;
    sampleGlobalVolume = 0;
    volumeCursor = EnvelopeCursor();
    panningCursor = EnvelopeCursor();
    pitchCursor = EnvelopeCursor();
    channelVolume = 0;
    pan = 0;
    surround = surroundSent = 0;
    filter = kUnfiltered;
    filtered = 0;
    finalVolume = 0;
    restartSample = restartEnvelopes = pausedEnvelopes = carriesEnvelopes = 0;
}

void Voice::UpdateVoice(const Song& song, uint8_t globalVolume, Driver& driver, RandomGenerator& random,
                        const PlaybackRules& rules) {
    const Instrument* instrument = song.InstrumentAt(instrumentNumber);
    const Sample* sample = song.SampleAt(sampleNumber);
    if (stopPending) {
        stopPending = 0;
        driver.VoiceStop(driverVoice);
        active = 0;
    }
    const bool starting = startPending && instrument != nullptr && sample != nullptr;
    if (starting) {
        StartSample(*this, *instrument, *sample, rules, driver, random);
    } else if (active) {
        if (restartEnvelopes && instrument != nullptr) RestartEnvelopes(*this, *instrument);
        if (restartSample && sample != nullptr) PlaySample(*this, *sample, rules, driver);
    }
    restartEnvelopes = restartSample = 0;

    // A paused envelope keeps the value of its last tick; one paused from the note's start, its first.
    if (starting || !(pausedEnvelopes & kVolumeEnvelope))
        envelopeVolume = static_cast<uint8_t>(std::min<int32_t>(
            EnvelopeValue(instrument ? &instrument->volumeEnvelope : nullptr, volumeCursor, kMaxVolume), kMaxVolume));
    if (starting || !(pausedEnvelopes & kPanEnvelope))
        envelopePan =
            static_cast<int8_t>(EnvelopeValue(instrument ? &instrument->panningEnvelope : nullptr, panningCursor, 0));
    if (starting || !(pausedEnvelopes & kPitchEnvelope))
        envelopePitch =
            static_cast<int16_t>(EnvelopeValue(instrument ? &instrument->pitchEnvelope : nullptr, pitchCursor, 0));
    driver.VoiceSetChannel(driverVoice, channelIndex);
    finalVolume = static_cast<uint8_t>(FinalVolume(*this, globalVolume));
    driver.VoiceSetVolume(driverVoice, finalVolume);
    driver.VoiceSetPanning(driverVoice, FinalPanning(*this));
    // Told when it changes: by the player's rules never.
    if (surround != surroundSent) {
        driver.VoiceSetSurround(driverVoice, surround != 0);
        surroundSent = surround;
    }
    if (rules.PlaysFilters()) SendVoiceFilter(*this, instrument, driver);
    if (sample != nullptr) {
        const bool filterEnvelope = rules.PlaysFilters() && HasFilterEnvelope(instrument);
        driver.VoiceSetFrequency(driverVoice, Frequency(*this, *sample, rules, random, filterEnvelope));
        if (keyOn)
            driver.VoiceKeyOn(driverVoice);
        else
            driver.VoiceKeyOff(driverVoice);
    }

    if (!(pausedEnvelopes & kVolumeEnvelope)) volumeCursor.Advance(keyOn);
    if (!(pausedEnvelopes & kPanEnvelope)) panningCursor.Advance(keyOn);
    if (!(pausedEnvelopes & kPitchEnvelope)) pitchCursor.Advance(keyOn);
    if (!keyOn && (!(volumeCursor.flags & ENVELOPE_ON) || (volumeCursor.flags & ENVELOPE_LOOP))) fading = 1;
    if (volumeCursor.Ended()) fading = 1;
    if (fading && instrument != nullptr)
        fadeVolume = instrument->fadeOut > fadeVolume ? 0 : static_cast<uint16_t>(fadeVolume - instrument->fadeOut);
}

// Must follow the UpdateVoice that starts the note: after Reset and Bind the fade volume is still
// 0, which would count as silent here.
void Voice::UpdateActive(Driver& driver) {
    if (!active) return;
    // Zero note volume counts only in the background; a foreground voice at volume 0 stays active.
    // A zero envelope counts only once it has ended, since it may rise again before that.
    const bool silent = fadeVolume == 0 || sampleGlobalVolume == 0 || instrumentGlobalVolume == 0 ||
                        (background && volume == 0) ||
                        ((volumeCursor.flags & ENVELOPE_ON) && envelopeVolume == 0 && volumeCursor.Ended());
    active = silent ? 0 : (driver.VoiceIsPlaying(driverVoice) ? 1 : 0);
}

bool Voice::Idle(const Song& song, Driver& driver) const {
    if (active || startPending || stopPending) return false;
    const Sample* sample = song.SampleAt(sampleNumber);
    const bool drawsRandomVibrato = sample != nullptr && sample->vibratoDepth != 0 && sample->vibratoSpeed != 0 &&
                                    sample->vibratoWaveform >= kRandomWaveform;
    return !drawsRandomVibrato && !driver.VoiceIsPlaying(driverVoice);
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
    sampleNumber = channel.sampleNumber;
    startOffset = channel.offsetGiven ? channel.sampleOffset : 0;
    startPending = 1;
    restartSample = restartEnvelopes = pausedEnvelopes = carriesEnvelopes = 0;
    filtered = 0;
}

void Voice::CarryEnvelopesOf(const Voice& previous) {
    carriesEnvelopes = 1;
    carriedPositions[0] = previous.volumeCursor.position;
    carriedPositions[1] = previous.panningCursor.position;
    carriedPositions[2] = previous.pitchCursor.position;
}

void Voice::Detach() { background = 1; }

// Every action, even an unknown one, moves the voice to the background, where an unknown one lets
// it play on.
void Voice::ApplyAction(uint8_t action) {
    Detach();
    switch (action) {
        case ACTION_CUT:
            stopPending = 1;
            // Inactive at once, though the driver voice sounds until UpdateVoice handles
            // stopPending.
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
    // The background test spares the channel's current note.
    if (active && background && channelIndex == ch && ActionOfKind(kind, action)) ApplyAction(action);
}

void Voice::DuplicateCheck(int32_t ch, const Channel& channel, const Instrument& checked) {
    if (checked.duplicateCheckType == DUPLICATE_CHECK_NONE) return;
    // The instrument must match for every check type; a type that is neither note nor sample needs
    // nothing more.
    if (!active || channelIndex != ch || instrumentNumber != channel.instrumentNumber) return;
    const uint8_t type = checked.duplicateCheckType;
    if (type == DUPLICATE_CHECK_NOTE && note != channel.note) return;
    if (type == DUPLICATE_CHECK_SAMPLE && sampleNumber != channel.sampleNumber) return;
    uint8_t action = 0;
    if (ActionOfKind(checked.duplicateCheckAction, action)) ApplyAction(action);
}

#include "player/filter_settings.h"

#include "drivers/driver.h"
#include "drivers/voice_filter.h"
#include "loaders/song.h"
#include "player/channel.h"
#include "player/voice.h"

namespace {

// The pitch envelope's values as rendered: -32..32 times 8; the filter envelope reads them as 0..64.
constexpr int32_t kEnvelopeHalfRange = 32 * 8;

}  // namespace

void TakeInstrumentFilter(Channel& channel, const Song& song) {
    const Instrument* instrument = song.InstrumentAt(channel.instrumentNumber);
    if (instrument == nullptr) return;
    if (instrument->initialCutoff & INSTRUMENT_FILTER_USED)
        channel.filter.cutoff = instrument->initialCutoff & kMostFilterValue;
    if (instrument->initialResonance & INSTRUMENT_FILTER_USED)
        channel.filter.resonance = instrument->initialResonance & kMostFilterValue;
}

bool HasFilterEnvelope(const Instrument* instrument) {
    return instrument != nullptr && (instrument->pitchEnvelope.flags & ENVELOPE_FILTER) != 0;
}

void SendVoiceFilter(Voice& voice, const Instrument* instrument, Driver& driver) {
    int32_t cutoff = int32_t(voice.filter.cutoff) * kFilterCutoffSteps;
    const uint16_t position = voice.pitchCursor.Position();
    const bool enveloped = HasFilterEnvelope(instrument) && position != kEnvelopeOff;
    if (enveloped) {
        const int32_t e = instrument->pitchEnvelope.ValueAt(position) + kEnvelopeHalfRange;  // 0..512
        cutoff = cutoff * e / (2 * kEnvelopeHalfRange);
    }
    // The most cutoff without resonance is no filter for a note that starts so, a filter envelope at its
    // top too (as the tracker's renders show of a carried envelope that has reached it); a note filtered
    // once keeps the filter it had, as they show of Z7F after a lower cutoff.
    if (cutoff < kMostFilterCutoff || voice.filter.resonance != 0) {
        voice.filtered = 1;
        driver.VoiceSetFilter(voice.driverVoice, cutoff, voice.filter.resonance);
    } else if (!voice.filtered) {
        driver.VoiceSetFilter(voice.driverVoice, kFilterOff, 0);
    }
}

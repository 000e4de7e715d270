#include "player/voice_allocation.h"

#include "loaders/song.h"
#include "player/channel.h"
#include "player/playback_rules.h"
#include "player/playback_state.h"
#include "player/voice.h"

namespace {

constexpr uint16_t kNoFadeVolume = 0xFFFF;

}  // namespace

Voice* FindFreeVoice(Voice* voices, int32_t voiceCount) {
    Voice* quietest = nullptr;
    uint16_t quietestFade = kNoFadeVolume;
    for (int32_t i = 0; i < voiceCount; ++i) {
        Voice& v = voices[i];
        if (v.driverVoice < 0) continue;
        if (!v.active) return &v;
        if (v.background && v.fadeVolume < quietestFade) {
            quietest = &v;
            quietestFade = v.fadeVolume;
        }
    }
    return quietest;
}

Voice* BindTriggeredVoice(Channel& channel, int32_t ch, const Song& song, const PlaybackRules& rules, Voice* voices,
                          int32_t voiceCount, Voice* current) {
    Voice* v = current;
    // The old note hands its envelopes on while it sounds: a new-note action, a duplicate check or a
    // cut leaves its cursors where they stood.
    const bool carries = rules.CarriesEnvelopes() && current != nullptr && current->active &&
                         current->instrumentNumber == channel.instrumentNumber;
    if (!channel.retriggered) {
        const Instrument* instrument = song.InstrumentAt(channel.instrumentNumber);
        if (instrument != nullptr && instrument->duplicateCheckType != DUPLICATE_CHECK_NONE)
            for (int32_t i = 0; i < voiceCount; ++i) voices[i].DuplicateCheck(ch, channel, *instrument);
        // v stays the voice the channel had: one that a duplicate check has just cut is rebound.
        if (v == nullptr) {
            v = FindFreeVoice(voices, voiceCount);
        } else if (v->active) {
            v->ApplyNewNoteAction();
            v = FindFreeVoice(voices, voiceCount);
        }
    }
    if (v != nullptr) {
        v->Bind(ch, channel);
        if (carries) v->CarryEnvelopesOf(*current);
    }
    channel.voice = v != nullptr ? static_cast<int16_t>(v - voices) : kNoVoice;
    channel.trigger = 0;
    return v;
}

// The channels' levels for a player's meters: the final volumes of the voices each channel's notes
// started, read from where the song stands; rendering does nothing for them.

#include <algorithm>

#include "drivers/mixer.h"
#include "library/song_handle.h"
#include "player/it_module.h"

namespace {

// The mixer's volumes are 0..255, the final volume of a voice with every factor full being 255.
constexpr float kFullMixerVolume = 255.0f;

}  // namespace

extern "C" {

tarnel_status tarnel_channel_levels(const tarnel_song* song, float* levels, int count) noexcept {
    if (song == nullptr || levels == nullptr || count < 0 || count > kChannelCount)
        return TARNEL_ERROR_INVALID_ARGUMENT;
    std::fill(levels, levels + count, 0.0f);
    const ItModule& module = song->renderer->Module();
    const MixerState& mixer = song->renderer->Driver().state;
    const uint64_t muted = module.MutedChannels();
    for (const Voice& voice : module.State().voices) {
        const int32_t ch = voice.channelIndex;
        if (ch < 0 || ch >= count || (muted >> ch & 1u) != 0) continue;
        if (voice.driverVoice < 0 || voice.driverVoice >= kMixerVoiceSlots) continue;
        const MixerVoice& mixed = mixer.voices[voice.driverVoice];
        if (mixed.active) levels[ch] = std::max(levels[ch], float(mixed.volume) / kFullMixerVolume);
    }
    return TARNEL_OK;
}

}  // extern "C"

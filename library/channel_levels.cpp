// The channels' levels for a player's meters: the volumes the mixer's voices sound at, each for the
// pattern channel whose note it plays, read from where the song stands; rendering does nothing for them.

#include <algorithm>

#include "drivers/mixer_view.h"
#include "library/song_handle.h"

namespace {

// The mixer's volumes are 0..255, the final volume of a voice with every factor full being 255.
constexpr float kFullMixerVolume = 255.0f;

}  // namespace

extern "C" {

tarnel_status tarnel_channel_levels(const tarnel_song* song, float* levels, int count) noexcept {
    if (song == nullptr || levels == nullptr || count < 0 || count > kPatternChannels)
        return TARNEL_ERROR_INVALID_ARGUMENT;
    std::fill(levels, levels + count, 0.0f);
    const MixerDriver& mixer = song->renderer->Driver();
    const MixerView view(mixer);
    const uint64_t muted = mixer.MutedChannels();
    for (int32_t slot = 0; slot < kMixerVoiceSlots; ++slot) {
        const MixerVoice& voice = view.Voice(slot);
        const int32_t ch = voice.channel;
        if (!voice.active || ch >= count || (muted >> ch & 1u) != 0) continue;
        levels[ch] = std::max(levels[ch], float(voice.volume) / kFullMixerVolume);
    }
    return TARNEL_OK;
}

}  // extern "C"

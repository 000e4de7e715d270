// Rendering a song: its frames as 16-bit samples or as floats, in pieces of any size, and the mutes
// of its channels.

#include <algorithm>

#include "library/song_handle.h"

namespace {

constexpr float kFloatPerSample = 1.0f / 32768.0f;

// The renderer takes 32-bit counts: larger asks are served in pieces.
size_t RenderInPieces(SongRenderer& renderer, int16_t* frames, size_t frameCount, int channels) noexcept {
    size_t done = 0;
    while (done < frameCount) {
        const uint32_t wanted = uint32_t(std::min<size_t>(frameCount - done, UINT32_MAX));
        const uint32_t got = renderer.Render(frames + size_t(channels) * done, wanted);
        done += got;
        if (got < wanted) break;
    }
    return done;
}

}  // namespace

extern "C" {

size_t tarnel_render(tarnel_song* song, int16_t* frames, size_t frame_count) noexcept {
    if (song == nullptr || frames == nullptr) return 0;
    return RenderInPieces(*song->renderer, frames, frame_count, song->settings.channels);
}

size_t tarnel_render_float(tarnel_song* song, float* frames, size_t frame_count) noexcept {
    if (song == nullptr || frames == nullptr) return 0;
    const int channels = song->settings.channels;
    const size_t blockFrames = song->floatBlock.size() / 2;
    size_t done = 0;
    while (done < frame_count) {
        const size_t wanted = std::min(frame_count - done, blockFrames);
        const size_t got = RenderInPieces(*song->renderer, song->floatBlock.data(), wanted, channels);
        const size_t samples = got * size_t(channels);
        for (size_t i = 0; i < samples; ++i)
            frames[done * size_t(channels) + i] = float(song->floatBlock[i]) * kFloatPerSample;
        done += got;
        if (got < wanted) break;
    }
    return done;
}

tarnel_status tarnel_mute_channel(tarnel_song* song, int channel, int muted) noexcept {
    if (song == nullptr || channel < 0 || channel >= kChannelCount) return TARNEL_ERROR_INVALID_ARGUMENT;
    song->renderer->MuteChannel(channel, muted != 0);
    return TARNEL_OK;
}

}  // extern "C"

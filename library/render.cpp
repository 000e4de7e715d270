// Rendering a song: its frames as 16-bit samples or as floats, in pieces of any size, and the mutes
// of its channels. The renderer's rendering raises nothing.

#include <algorithm>

#include "library/guard.h"
#include "library/song_handle.h"

namespace {

// The renderer takes 32-bit counts: larger asks are served in pieces, through render(at, count).
template <class Sample, class Render>
size_t RenderInPieces(Sample* frames, size_t frameCount, int channels, Render render) noexcept {
    size_t done = 0;
    while (done < frameCount) {
        const uint32_t wanted = uint32_t(std::min<size_t>(frameCount - done, UINT32_MAX));
        const uint32_t got = render(frames + size_t(channels) * done, wanted);
        done += got;
        if (got < wanted) break;
    }
    return done;
}

}  // namespace

extern "C" {

size_t tarnel_render(tarnel_song* song, int16_t* frames, size_t frame_count) noexcept {
    if (song == nullptr || frames == nullptr) return 0;
    SongRenderer& renderer = *song->renderer;
    return RenderInPieces(frames, frame_count, song->settings.channels,
                          [&](int16_t* at, uint32_t count) { return renderer.Render(at, count); });
}

size_t tarnel_render_float(tarnel_song* song, float* frames, size_t frame_count) noexcept {
    if (song == nullptr || frames == nullptr) return 0;
    SongRenderer& renderer = *song->renderer;
    return RenderInPieces(frames, frame_count, song->settings.channels,
                          [&](float* at, uint32_t count) { return renderer.RenderFloats(at, count); });
}

tarnel_status tarnel_mute_channel(tarnel_song* song, int channel, int muted) noexcept {
    if (song == nullptr || channel < 0 || channel >= kChannelCount) return TARNEL_ERROR_INVALID_ARGUMENT;
    return GuardedStatus([&] {
        song->renderer->MuteChannel(channel, muted != 0);
        return TARNEL_OK;
    });
}

}  // extern "C"

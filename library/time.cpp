// A song's time: its length, its loop, seeks to a frame or a row, where it stands, and its subsongs.

#include <algorithm>
#include <cstring>

#include "library/guard.h"
#include "library/song_handle.h"

namespace {

constexpr int kOrderEntries = 256;  // the sequencer's order index is 8-bit
// The position has kept 0.3's fields, so every release's callers pass one size.
constexpr size_t kPositionSize = sizeof(tarnel_position);

// The caller's position filled with the fields it knows.
void FillPosition(const SongRenderer::Position& now, tarnel_position* position) {
    tarnel_position filled{};
    filled.struct_size = position->struct_size;
    filled.frame = now.frame;
    filled.pass = int(std::min<int64_t>(now.pass, INT32_MAX));
    filled.order = now.order;
    filled.pattern = now.pattern;
    filled.row = now.row;
    filled.tick = now.tick;
    filled.speed = now.speed;
    filled.tempo = now.tempo;
    filled.global_volume = now.globalVolume;
    filled.voices = now.voices;
    std::memcpy(static_cast<void*>(position), &filled, std::min(position->struct_size, sizeof filled));
}

}  // namespace

extern "C" {

uint64_t tarnel_duration_frames(tarnel_song* song) noexcept {
    if (song == nullptr) return 0;
    // A length that cannot be worked out is none that ends.
    return GuardedValue(UINT64_MAX, [&] { return song->renderer->Duration(); });
}

tarnel_status tarnel_loop_frames(const tarnel_song* song, uint64_t* loop_start, uint64_t* loop_end) noexcept {
    if (song == nullptr || loop_start == nullptr || loop_end == nullptr) return TARNEL_ERROR_INVALID_ARGUMENT;
    return GuardedStatus([&] {
        const std::optional<SongLoop> loop = song->renderer->Loop();
        if (!loop) return TARNEL_ERROR_NO_LOOP;
        *loop_start = loop->loopStart;
        *loop_end = loop->loopEnd;
        return TARNEL_OK;
    });
}

tarnel_status tarnel_seek_frame(tarnel_song* song, uint64_t frame) noexcept {
    if (song == nullptr) return TARNEL_ERROR_INVALID_ARGUMENT;
    return GuardedStatus([&] { return song->renderer->SeekTo(frame) ? TARNEL_OK : TARNEL_ERROR_SEEK_TOO_FAR; });
}

tarnel_status tarnel_seek_order_row(tarnel_song* song, int order, int row) noexcept {
    if (song == nullptr || order < 0 || order >= kOrderEntries || row < 0) return TARNEL_ERROR_INVALID_ARGUMENT;
    return GuardedStatus([&] {
        const std::optional<uint64_t> frame = song->renderer->FirstFrameOf(SongPosition{uint8_t(order), row});
        if (!frame) return TARNEL_ERROR_ROW_NOT_PLAYED;
        return song->renderer->SeekTo(*frame) ? TARNEL_OK : TARNEL_ERROR_SEEK_TOO_FAR;
    });
}

tarnel_status tarnel_get_position(tarnel_song* song, tarnel_position* position) noexcept {
    if (song == nullptr || position == nullptr || position->struct_size != kPositionSize)
        return TARNEL_ERROR_INVALID_ARGUMENT;
    return GuardedStatus([&] {
        FillPosition(song->renderer->Now(), position);
        return TARNEL_OK;
    });
}

int tarnel_subsong_count(const tarnel_song* song) noexcept { return song != nullptr ? song->renderer->SubsongCount() : 0; }

}  // extern "C"


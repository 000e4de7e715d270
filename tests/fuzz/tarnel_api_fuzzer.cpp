// Arbitrary bytes through the C API: opened from memory with settings taken from the bytes themselves
// (the full format for an odd length; the rate, the output channels, the repeats, the subsong, the
// sound, a channel to mute and the frames and rows to seek to chosen by the last bytes), every text and
// figure read, then rendered for a bounded number of frames in calls of several sizes, as 16-bit samples
// and floats in turn, with seeks to frames and rows and position queries between them, and closed. An
// internal error or a status of no part of the API is turned into a crash, as is a render that gives
// more than was asked, a float outside -1..1 in the default sound (one that is not finite in the others,
// whose floats are not clipped), a length that differs from the frames a render gives, a seek that
// lands anywhere but where it was asked, frames after a seek that follows a mid-song mute other than
// those of a render from the start with the same mutes, or a seek far into an endless song that lands
// through its loop on other frames than the loop's own.

#include <tarnel/tarnel.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kRates[] = {44100, 8000, 22050, 65535};
// About 200 ticks at the default tempo: enough for rows, effects and voice changes.
constexpr size_t kMostFrames = 200 * 882;
constexpr size_t kCallSizes[] = {1, 999, 4096};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Reads every text and figure the song gives, with an index below, at and past each count.
void ReadEverything(const tarnel_song* song) {
    volatile size_t sink = std::strlen(tarnel_song_name(song)) + std::strlen(tarnel_message(song));
    for (int i = -1; i < tarnel_instrument_count(song); ++i)
        if (const char* name = tarnel_instrument_name(song, i)) sink = sink + std::strlen(name);
    for (int i = -1; i < tarnel_sample_count(song); ++i)
        if (const char* name = tarnel_sample_name(song, i)) sink = sink + std::strlen(name);
    if (tarnel_instrument_name(song, tarnel_instrument_count(song)) != nullptr ||
        tarnel_sample_name(song, tarnel_sample_count(song)) != nullptr)
        Fail("a name past the count");
    const int channels = tarnel_channel_count(song);
    if (channels < 0 || channels > 64) Fail("more pattern channels than a row holds");
    sink = sink + size_t(tarnel_order_count(song)) + size_t(tarnel_pattern_count(song)) + tarnel_created_with(song) +
           tarnel_compatible_with(song);
}

uint8_t ByteFromTheEnd(const uint8_t* data, size_t size, size_t back) { return size > back ? data[size - 1 - back] : 0; }

// Where the position says the song stands, checked to be in range.
tarnel_position PositionNow(tarnel_song* song) {
    tarnel_position position;
    position.struct_size = sizeof position;
    if (tarnel_get_position(song, &position) != TARNEL_OK) Fail("no position");
    if (position.order < 0 || position.order > 255 || position.row < -1 || position.row >= 200 || position.tick < 0 ||
        position.tick > 255 || position.global_volume < 0 || position.global_volume > 255 || position.voices < 0 ||
        position.voices > 128 || position.pass < 0)
        Fail("a position out of range");
    return position;
}

uint64_t FrameNow(tarnel_song* song) { return PositionNow(song).frame;
}

// The frames a fresh song, opened alike with the channels of `mask` muted from the start, renders from
// `frame` on equal `expected`; else the failure `what`.
void ExpectAsFromTheStart(const uint8_t* data, size_t size, const tarnel_settings& settings, uint64_t mask,
                          uint64_t frame, const std::vector<int16_t>& expected, const char* what) {
    tarnel_song* straight = nullptr;
    if (tarnel_open_memory(data, size, &settings, &straight) != TARNEL_OK) Fail("a second open refused");
    for (int ch = 0; ch < 64; ++ch)
        if ((mask >> ch) & 1) tarnel_mute_channel(straight, ch, 1);
    const size_t samplesPerFrame = size_t(tarnel_output_channels(straight));
    std::vector<int16_t> frames(samplesPerFrame * kCallSizes[2]);
    while (frame > 0) {
        const size_t got = tarnel_render(straight, frames.data(), size_t(std::min<uint64_t>(frame, kCallSizes[2])));
        if (got == 0) Fail("a straight render ended before the frame sought");
        frame -= got;
    }
    frames.resize(expected.size());
    frames.resize(samplesPerFrame * tarnel_render(straight, frames.data(), expected.size() / samplesPerFrame));
    tarnel_close(straight);
    if (frames != expected) Fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t last = ByteFromTheEnd(data, size, 0);
    const uint8_t mute = ByteFromTheEnd(data, size, 1);
    const uint8_t seek = ByteFromTheEnd(data, size, 2);
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    settings.flags = size % 2 == 1 ? TARNEL_FULL_FORMAT : 0u;
    settings.sample_rate = kRates[last % 4];
    settings.channels = (last & 4) ? 1 : 2;
    settings.repeats = (last & 8) ? -1 : 0;
    settings.subsong = (last >> 4) % 3;
    // The sound: the interpolation, 16-bit and stereo samples, a ramp and a separation, each at an edge.
    const uint8_t sound = ByteFromTheEnd(data, size, 3);
    static const int kRamps[] = {0, 1, 64, 4096};
    static const int kSeparations[] = {100, 0, 200, 37};
    settings.interpolation = sound & 3;
    if (sound & 4) settings.flags |= TARNEL_16BIT_SAMPLES;
    if (sound & 8) settings.flags |= TARNEL_STEREO_SAMPLES;
    settings.ramping = kRamps[(sound >> 4) & 3];
    settings.stereo_separation = kSeparations[sound >> 6];
    // The rules: the player's or the tracker's, which mixes in floating point whatever the sound.
    settings.playback = (ByteFromTheEnd(data, size, 4) & 1) ? TARNEL_PLAYBACK_TRACKER : TARNEL_PLAYBACK_PLAYER;
    const bool defaultSound = (sound & ~3) == 0 && settings.interpolation == TARNEL_INTERPOLATION_NONE &&
                              settings.playback == TARNEL_PLAYBACK_PLAYER;
    tarnel_song* song = nullptr;
    const tarnel_status status = tarnel_open_memory(data, size, &settings, &song);
    if (status != TARNEL_OK) {
        if (song != nullptr) Fail("a failed open gave a song");
        if (status == TARNEL_ERROR_NO_SUCH_SUBSONG && settings.subsong == 0) Fail("no first subsong");
        if (status == TARNEL_ERROR_INTERNAL || std::strcmp(tarnel_status_text(status), "Unknown status") == 0) {
            std::fprintf(stderr, "open failed with '%s'\n", tarnel_status_text(status));
            std::abort();
        }
        return 0;
    }
    ReadEverything(song);
    if (tarnel_subsong_count(song) < 1 || settings.subsong >= tarnel_subsong_count(song)) Fail("a subsong not counted");
    const uint64_t length = tarnel_duration_frames(song);
    if ((settings.repeats == -1) != (length == UINT64_MAX) && length != UINT64_MAX) Fail("an endless song's length");
    uint64_t loopStart = 0, loopEnd = 0;
    const bool loops = tarnel_loop_frames(song, &loopStart, &loopEnd) == TARNEL_OK;
    if (loops && loopStart >= loopEnd) Fail("a loop of no frames");
    // A channel (0..63, or one beyond) muted from the start, and another one muted on the way.
    if (tarnel_mute_channel(song, mute & 0x7F, 1) != ((mute & 0x7F) < 64 ? TARNEL_OK : TARNEL_ERROR_INVALID_ARGUMENT))
        Fail("a mute of the wrong status");
    uint64_t mask = (mute & 0x7F) < 64 ? uint64_t(1) << (mute & 0x7F) : 0;
    bool checkAfterSeek = false;
    std::vector<std::pair<int, int>> seen;  // rows of order entries that the song stood in
    const int samplesPerFrame = tarnel_output_channels(song);
    std::vector<int16_t> frames(2 * kCallSizes[2]);
    std::vector<float> floats(2 * kCallSizes[2]);
    size_t rendered = 0;
    for (size_t call = 0; rendered < kMostFrames; ++call) {
        const size_t wanted = kCallSizes[call % 3];
        size_t got;
        if (call % 2 == 0) {
            got = tarnel_render(song, frames.data(), wanted);
        } else {
            got = tarnel_render_float(song, floats.data(), wanted);
            for (size_t i = 0; i < got * size_t(samplesPerFrame); ++i)
                if (defaultSound ? !(floats[i] >= -1.0f && floats[i] < 1.0f) : !std::isfinite(floats[i]))
                    Fail(defaultSound ? "a float outside -1..1" : "a float that is not finite");
        }
        if (got > wanted) Fail("rendered more than asked");
        rendered += got;
        if (got < wanted) {
            if (FrameNow(song) != tarnel_duration_frames(song)) Fail("the song ends elsewhere than its length says");
            break;
        }
        if (call == 10) {
            tarnel_mute_channel(song, mute >> 2, 1);
            mask |= uint64_t(1) << (mute >> 2);
            checkAfterSeek = true;
        }
        // A seek now and then: to a frame before, around or past the frames rendered, or to a row.
        if (call % 7 == 3) {
            const uint64_t target = (uint64_t(seek) * 1009 * (call + 1)) % (kMostFrames + 1000);
            if (tarnel_seek_frame(song, target) != TARNEL_OK) Fail("a seek refused");
            if (FrameNow(song) != std::min(target, tarnel_duration_frames(song))) Fail("a seek to elsewhere");
            if (checkAfterSeek) {
                // Once, the first seek after the mid-song mute: what follows is as from the start.
                checkAfterSeek = false;
                std::vector<int16_t> after(size_t(samplesPerFrame) * kCallSizes[1]);
                after.resize(size_t(samplesPerFrame) * tarnel_render(song, after.data(), kCallSizes[1]));
                ExpectAsFromTheStart(data, size, settings, mask, FrameNow(song) - after.size() / size_t(samplesPerFrame),
                                     after, "a seek after a mute renders other frames than a render from the start");
                rendered += after.size() / size_t(samplesPerFrame);
            }
        } else if (call % 7 == 5) {
            // To a row the render has passed, which the song played first no later, so that the seek stays
            // within what has been rendered (a row of a long first pass may lie millions of frames on,
            // which the sanitizers' pace makes seconds); or to one past every pattern's rows.
            const bool played = (mute & 1) == 0 && !seen.empty();
            const std::pair<int, int> row = played ? seen[seek % seen.size()] : std::make_pair(seek % 8, 200 + mute % 56);
            const tarnel_status moved = tarnel_seek_order_row(song, row.first, row.second);
            const tarnel_position at = PositionNow(song);
            if (moved == TARNEL_OK ? !played || at.order != row.first || at.row != row.second || at.tick != 0
                                   : moved != TARNEL_ERROR_ROW_NOT_PLAYED)
                Fail("a row seek of the wrong status, or to elsewhere");
        }
        const tarnel_position now = PositionNow(song);
        if (now.row >= 0 && seen.size() < 64) seen.emplace_back(now.order, now.row);
    }
    // A seek far past what any render reaches, into a song that never ends and whose loop ends within a
    // second (so that finding the loop and rendering up to its sixth pass stay quick): it lands through
    // the loop, on the frames the same point of the loop gives a few passes in, or is refused, nothing
    // moving.
    if (loops && length == UINT64_MAX && loopEnd <= uint64_t(settings.sample_rate)) {
        const uint64_t before = FrameNow(song);
        const uint64_t target = (uint64_t(1) << 40) + seek;
        const tarnel_status far = tarnel_seek_frame(song, target);
        if (far == TARNEL_ERROR_SEEK_TOO_FAR) {
            if (FrameNow(song) != before) Fail("a refused seek moved");
        } else if (far != TARNEL_OK || FrameNow(song) != target) {
            Fail("a far seek of the wrong status, or to elsewhere");
        } else {
            const uint64_t period = loopEnd - loopStart;
            std::vector<int16_t> after(size_t(samplesPerFrame) * kCallSizes[1]);
            after.resize(size_t(samplesPerFrame) * tarnel_render(song, after.data(), kCallSizes[1]));
            ExpectAsFromTheStart(data, size, settings, mask, loopStart + 5 * period + (target - loopStart) % period,
                                 after, "a far seek through the loop renders other frames than the loop's own");
        }
    }
    tarnel_close(song);
    return 0;
}

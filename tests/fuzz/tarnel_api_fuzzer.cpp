// Arbitrary bytes through the C API: opened from memory with settings taken from the bytes themselves
// (the full format for an odd length, a rate chosen by the last byte), then rendered for a bounded
// number of frames in calls of several sizes, and closed. A failure with a text that is neither the
// system's nor the library's own is turned into a crash, as is a render that gives more than was asked.

#include <tarnel/tarnel.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/hostile_play.h"

namespace {

constexpr int kRates[] = {0, 8000, 22050, 65535};
// About 200 ticks at the default tempo: enough for rows, effects and voice changes.
constexpr size_t kMostFrames = 200 * 882;
constexpr size_t kCallSizes[] = {1, 999, 4096};

bool KnownText(const char* error) {
    return IsSystemMessage(error) || std::strcmp(error, "Can't open the file") == 0 ||
           std::strcmp(error, "Can't read the file") == 0 || std::strcmp(error, "Invalid settings") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarnel_settings settings{};
    settings.flags = size % 2 == 1 ? TARNEL_FULL_FORMAT : 0u;
    settings.sample_rate = size > 0 ? kRates[data[size - 1] % 4] : 0;
    const char* error = nullptr;
    tarnel_song* song = tarnel_open_memory(data, size, &settings, &error);
    if (song == nullptr) {
        if (error == nullptr || !KnownText(error)) {
            std::fprintf(stderr, "open failed with a text of no part of the system: '%s'\n", error ? error : "(null)");
            std::abort();
        }
        return 0;
    }
    std::vector<int16_t> frames(2 * kCallSizes[2]);
    size_t rendered = 0;
    for (size_t call = 0; rendered < kMostFrames; ++call) {
        const size_t wanted = kCallSizes[call % 3];
        const size_t got = tarnel_render(song, frames.data(), wanted);
        if (got > wanted) std::abort();
        rendered += got;
        if (got < wanted) break;
    }
    tarnel_close(song);
    return 0;
}

// Arbitrary bytes as an IT file: loaded as the player loads a file and, when the load succeeds, played
// for a bounded number of ticks. Any crash, sanitizer report, leak, slow input or large allocation is
// reported by the fuzzing engine; a failure with a message the system does not raise, or a sample left
// in the driver after the module is gone, is turned into a crash here so that it is reported too.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/hostile_play.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The load prints the song summary; a million summaries would drown the engine's own report.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HostilePlayResult result = LoadAndPlay(data, size);
    if (!result.loaded && !IsSystemMessage(result.failure.c_str())) {
        std::fprintf(stderr, "load failed with a message of no part of the system: '%s'\n", result.failure.c_str());
        std::abort();
    }
    if (result.samplesLeft != 0) {
        std::fprintf(stderr, "%d samples still stored after the module was deleted\n", int(result.samplesLeft));
        std::abort();
    }
    return 0;
}

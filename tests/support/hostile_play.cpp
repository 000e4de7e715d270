#include "support/hostile_play.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "drivers/mixer_view.h"
#include "drivers/offline_driver.h"
#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "platform/temporary_file.h"
#include "player/it_module.h"
#include "player/playback_session.h"
#include "support/module_ticks.h"

namespace {

const char* const kSystemMessages[] = {
    "NULL filepointer passed to QINPUT_FP",
    "Not an IT file",
    "Out of memory",
    "Old impulse formats are not supported",
    "Can't load compressed modules",
    "Can't load old instrument format (yet) - Use Impulse tracker to convert to modern format",
    "Header too short",
    "Not an instrument",
    "Not a sample",
    "Stereo samples not supportede",
    "Bit 3 samples not supported",
    "Invalid pattern",
    "Globalalloc failed",
    "This output format is not supported (Try another sampling rate?)",
    "Audio device already in use",
    "Can't open audio device",
    // The load budget's, for files whose records cost more than their size allows.
    "Load budget exceeded by the instruments",
    "Load budget exceeded by the samples",
    "Load budget exceeded by the patterns",
};

// Frames mixed per MixBytes call: short enough that the tick count is reached within a tick or two.
constexpr int32_t kMixFrames = 512;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The bytes as a file open for reading: in memory where the C library can (fmemopen), else through
// a temporary file. Null when neither works.
FILE* OpenBytes(const uint8_t* data, size_t size) {
#ifdef _WIN32
    FILE* file = OpenTemporaryFile();
    if (file == nullptr) return nullptr;
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::fclose(file);
        return nullptr;
    }
    std::rewind(file);
    return file;
#else
    // A memory stream keeps the fuzzer off the disk. Unlike a file it refuses a seek past its end and
    // stays where it was; the loader clamps its record offsets to the file's size, and a pattern read
    // from wherever the stream stands is as hostile as any other, so both kinds of stream are covered.
    // An empty file still needs a stream; fmemopen wants a buffer of at least one byte to point at.
    static uint8_t noBytes[1] = {0};
    void* bytes = size > 0 ? const_cast<uint8_t*>(data) : noBytes;
    return fmemopen(bytes, size, "rb");
#endif
}

int32_t StoredSamples(const OfflineDriver& driver) {
    int32_t stored = 0;
    for (int32_t handle = 0; handle < kSampleSlotCount; ++handle)
        if (MixerView(driver).Store().Data(handle) != nullptr) ++stored;
    return stored;
}

}  // namespace

bool IsSystemMessage(const char* message) {
    if (message == nullptr) return false;
    for (const char* known : kSystemMessages)
        if (std::strcmp(message, known) == 0) return true;
    return false;
}

LoadOptions HostileLoadOptions(size_t size) {
    LoadOptions options;
    options.fullFormat = size % 2 == 1;
    return options;
}

HostilePlayResult LoadAndPlay(const uint8_t* data, size_t size, int32_t ticks) {
    HostilePlayResult result;
    const LoadOptions options = HostileLoadOptions(size);
    result.fullFormat = options.fullFormat;
    std::unique_ptr<FILE, FileCloser> file(OpenBytes(data, size));
    if (!file) {
        result.failure = "no stream over the bytes";
        return result;
    }
    auto driver = std::make_unique<OfflineDriver>();
    ModuleTicks counted;
    driver->tickListener = &counted;
    PlaybackSession session(*driver);
    try {
        QINPUT_FP input(file.get());
        LoadOptions quiet = options;
        quiet.summary = nullptr;
        counted.module = &session.Open(input, quiet);
    } catch (const QuovelException& error) {
        result.failure = error.message != nullptr ? error.message : "";
        result.samplesLeft = StoredSamples(*driver);
        return result;
    }
    result.loaded = true;
    session.Play();
    std::vector<uint8_t> buffer(size_t(driver->FramesToBytes(kMixFrames)));
    const int64_t frameLimit = int64_t(ticks) * kHostilePlayFramesPerTick;
    while (counted.count < ticks && result.frames < frameLimit)
        result.frames += driver->BytesToFrames(driver->MixBytes(buffer.data(), int32_t(buffer.size())));
    session.Close();
    result.ticks = counted.count;
    result.samplesLeft = StoredSamples(*driver);
    return result;
}

bool PlayedInFull(const HostilePlayResult& result, int32_t ticks) {
    return result.loaded && result.ticks > 0 &&
           (result.ticks >= ticks || result.frames >= int64_t(ticks) * kHostilePlayFramesPerTick);
}

std::vector<std::string> FuzzRegressionPaths() {
    // Found beside this file, so that the tests need no path from the build.
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz" / "regressions";
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".it") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}


// Opening a song: the settings taken, the bytes of a file or of memory loaded through the engine's
// offline renderer, and the texts the API gives out made once. Whatever the load raises is caught here
// and becomes a status; nothing is printed.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "drivers/driver.h"
#include "io/memory_input.h"
#include "io/quovel_exception.h"
#include "library/settings.h"
#include "library/song_handle.h"
#include "library/status.h"
#include "loaders/display_text.h"
#include "platform/module_file.h"
#include "player/it_module.h"

namespace {

constexpr int kLoopForever = -1;

// A file's or a memory block's bytes as the loader reads them: one stream, and whether it failed.
class SongSource {
public:
    virtual ~SongSource() = default;
    virtual QINPUT& Stream() = 0;
    // True when reading the bytes failed (not when they ran out).
    virtual bool ReadFailed() const { return false; }
};

class MemorySource final : public SongSource {
public:
    // Beyond 4 GiB no offset of the format reaches: the bytes there cannot be part of the song.
    MemorySource(const void* data, size_t size) : stream(data, uint32_t(std::min<uint64_t>(size, UINT32_MAX))) {}
    QINPUT& Stream() override { return stream; }

private:
    QINPUT_MEM stream;
};

class FileSource final : public SongSource {
public:
    explicit FileSource(FILE* fileIn) : file(fileIn), stream(fileIn) {}
    ~FileSource() override { std::fclose(file); }
    QINPUT& Stream() override { return stream; }
    bool ReadFailed() const override { return std::ferror(file) != 0; }

private:
    FILE* file;
    QINPUT_FP stream;
};

void MakeTexts(tarnel_song& song) {
    const Song& records = song.Records();
    song.name = Utf8Name(records.songName, sizeof records.songName);
    song.message = Utf8Message(records.songMessage);
    for (const auto& stored : records.instrumentNames) song.instrumentNames.push_back(Utf8Name(stored.data(), stored.size()));
    for (uint16_t i = 0; i < records.smpNum; ++i) {
        const Sample& sample = *records.SampleAt(i + 1u);
        song.sampleNames.push_back(Utf8Name(sample.name, sizeof sample.name));
    }
    for (const Pattern& pattern : records.patterns) song.channelsUsed = std::max(song.channelsUsed, pattern.ChannelsUsed());
}

// The song read from the source into *opened, or the reason it was not.
tarnel_status Open(SongSource& source, const tarnel_settings& settings, tarnel_song** opened) {
    LoadOptions options;
    options.fullFormat = (settings.flags & TARNEL_FULL_FORMAT) != 0;
    // repeats passes after the first; the renderer counts passes, and 0 of them means no end. Counted in
    // 64 bits, where repeats + 1 cannot overflow.
    const int64_t passes = settings.repeats == kLoopForever ? 0 : int64_t(settings.repeats) + 1;
    const uint16_t format = settings.channels == 1 ? OUTPUT_16BIT : uint16_t(OUTPUT_16BIT | OUTPUT_STEREO);
    try {
        auto song = std::make_unique<tarnel_song>();
        song->settings = settings;
        song->renderer = std::make_unique<SongRenderer>(source.Stream(), options, passes, settings.sample_rate, format,
                                                        settings.subsong, SoundOf(settings), PlaybackOf(settings));
        MakeTexts(*song);
        *opened = song.release();
        return TARNEL_OK;
    } catch (const QuovelException& failure) {
        return source.ReadFailed() ? TARNEL_ERROR_CANNOT_READ : StatusOfLoadFailure(failure);
    } catch (const std::bad_alloc&) {
        return TARNEL_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        // Nothing else is raised by the engine; whatever it was, no exception leaves the library.
        return TARNEL_ERROR_INTERNAL;
    }
}

}  // namespace

const Song& tarnel_song::Records() const { return renderer->Module().SongRecords(); }

extern "C" {

tarnel_status tarnel_open_memory(const void* data, size_t size, const tarnel_settings* settings,
                                 tarnel_song** song) noexcept {
    if (song == nullptr) return TARNEL_ERROR_INVALID_ARGUMENT;
    *song = nullptr;
    if (data == nullptr && size != 0) return TARNEL_ERROR_INVALID_ARGUMENT;
    tarnel_settings taken;
    if (!TakeSettings(settings, &taken)) return TARNEL_ERROR_INVALID_SETTINGS;
    MemorySource source(data, size);
    return Open(source, taken, song);
}

tarnel_status tarnel_open_file(const char* path, const tarnel_settings* settings, tarnel_song** song) noexcept {
    if (song == nullptr) return TARNEL_ERROR_INVALID_ARGUMENT;
    *song = nullptr;
    tarnel_settings taken;
    if (!TakeSettings(settings, &taken)) return TARNEL_ERROR_INVALID_SETTINGS;
    FILE* file = path != nullptr ? OpenModuleFile(path) : nullptr;
    if (file == nullptr) return TARNEL_ERROR_CANNOT_OPEN;
    // The file is open, so the stream over it is made without fail; Open catches everything after.
    FileSource source(file);
    return Open(source, taken, song);
}

void tarnel_close(tarnel_song* song) noexcept { delete song; }

}  // extern "C"

// The C API over the engine: a song is a SongRenderer (an offline driver and the module played through
// it), with the song's name ended by a 0 byte, which the record's 26 bytes need not hold. Every entry point catches what the engine may raise, so
// that no C++ exception crosses into the caller, and the engine prints nothing here.

#include <tarnel/tarnel.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "io/memory_input.h"
#include "io/quovel_exception.h"
#include "platform/module_file.h"
#include "player/it_module.h"
#include "player/song_renderer.h"

struct tarnel_song {
    std::unique_ptr<SongRenderer> renderer;
    char name[sizeof(Song::songName) + 1] = {};

    const Song& Records() const { return renderer->Module().SongRecords(); }
};

namespace {

constexpr int kDefaultRate = 44100;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 65535;  // the mixer takes the rate as a 16-bit number
constexpr int kLoopForever = -1;

const char* const kOutOfMemory = "Out of memory";
const char* const kCannotOpen = "Can't open the file";
const char* const kCannotRead = "Can't read the file";
const char* const kInvalidSettings = "Invalid settings";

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
    MemorySource(const void* data, size_t size)
        : stream(data, uint32_t(std::min<uint64_t>(size, UINT32_MAX))) {}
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

void Report(const char** error, const char* text) {
    if (error != nullptr) *error = text;
}

bool ValidSettings(const tarnel_settings& settings) {
    const bool rate = settings.sample_rate == 0 ||
                      (settings.sample_rate >= kLowestRate && settings.sample_rate <= kHighestRate);
    const bool flags = (settings.flags & ~TARNEL_FULL_FORMAT) == 0;
    return rate && settings.repeats >= kLoopForever && flags;
}

// The song read from the source, or null with the reason in *error.
tarnel_song* Open(SongSource& source, const tarnel_settings& settings, const char** error) {
    LoadOptions options;
    options.summary = nullptr;
    options.fullFormat = (settings.flags & TARNEL_FULL_FORMAT) != 0;
    // repeats passes after the first; the renderer counts passes, and 0 of them means no end. Counted in
    // 64 bits, where repeats + 1 cannot overflow.
    const int64_t passes = settings.repeats == kLoopForever ? 0 : int64_t(settings.repeats) + 1;
    const int rate = settings.sample_rate == 0 ? kDefaultRate : settings.sample_rate;
    try {
        auto song = std::make_unique<tarnel_song>();
        song->renderer = std::make_unique<SongRenderer>(source.Stream(), options, passes, rate);
        std::memcpy(song->name, song->Records().songName, sizeof song->Records().songName);
        return song.release();
    } catch (const QuovelException& failure) {
        Report(error, source.ReadFailed() ? kCannotRead : failure.message);
    } catch (const std::bad_alloc&) {
        Report(error, kOutOfMemory);
    } catch (...) {
        // Nothing else is raised by the engine; whatever it was, no exception leaves the library.
        Report(error, kOutOfMemory);
    }
    return nullptr;
}

}  // namespace

extern "C" {

tarnel_song* tarnel_open_memory(const void* data, size_t size, const tarnel_settings* settings,
                                const char** error) {
    const tarnel_settings chosen = settings != nullptr ? *settings : tarnel_settings{};
    if (!ValidSettings(chosen) || (data == nullptr && size != 0)) {
        Report(error, kInvalidSettings);
        return nullptr;
    }
    MemorySource source(data, size);
    return Open(source, chosen, error);
}

tarnel_song* tarnel_open_file(const char* path, const tarnel_settings* settings, const char** error) {
    const tarnel_settings chosen = settings != nullptr ? *settings : tarnel_settings{};
    if (!ValidSettings(chosen)) {
        Report(error, kInvalidSettings);
        return nullptr;
    }
    FILE* file = path != nullptr ? OpenModuleFile(path) : nullptr;
    if (file == nullptr) {
        Report(error, kCannotOpen);
        return nullptr;
    }
    // The file is open, so the stream over it is made without fail; Open catches everything after.
    FileSource source(file);
    return Open(source, chosen, error);
}

size_t tarnel_render(tarnel_song* song, int16_t* frames, size_t frame_count) {
    if (song == nullptr || frames == nullptr) return 0;
    // The renderer takes 32-bit counts: larger asks are served in pieces.
    size_t done = 0;
    while (done < frame_count) {
        const uint32_t wanted = uint32_t(std::min<size_t>(frame_count - done, UINT32_MAX));
        const uint32_t got = song->renderer->Render(frames + 2 * done, wanted);
        done += got;
        if (got < wanted) break;
    }
    return done;
}

const char* tarnel_song_name(const tarnel_song* song) { return song != nullptr ? song->name : ""; }
int tarnel_order_count(const tarnel_song* song) { return song != nullptr ? song->Records().ordNum : 0; }
int tarnel_instrument_count(const tarnel_song* song) { return song != nullptr ? song->Records().insNum : 0; }
int tarnel_sample_count(const tarnel_song* song) { return song != nullptr ? song->Records().smpNum : 0; }
int tarnel_sample_rate(const tarnel_song* song) { return song != nullptr ? song->renderer->Driver().mixRate : 0; }

void tarnel_close(tarnel_song* song) { delete song; }

const char* tarnel_version(void) { return TARNEL_VERSION; }

}  // extern "C"

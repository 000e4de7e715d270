// What a song holds, as the API tells it: the header's figures and the texts made when it was opened.
// Each call only reads what the open made, and raises nothing.

#include "library/song_handle.h"
#include "loaders/song.h"
#include "player/it_module.h"

namespace {

// Answers questions about an opened song from what the handle already holds: texts converted at
// opening, header figures read through Records(), and the settings in force. A null song gives an
// empty text, 0 or a null pointer instead of a failure. Names are looked up by an index from 0,
// checked against the length of the list itself, and the pointers belong to the song, so they end
// with tarnel_close.
const char* NameAt(const std::vector<std::string>& names, int index) {
    if (index < 0 || size_t(index) >= names.size()) return nullptr;
    return names[size_t(index)].c_str();
}

}  // namespace

extern "C" {

const char* tarnel_song_name(const tarnel_song* song) noexcept { return song != nullptr ? song->name.c_str() : ""; }
const char* tarnel_message(const tarnel_song* song) noexcept { return song != nullptr ? song->message.c_str() : ""; }
int tarnel_order_count(const tarnel_song* song) noexcept { return song != nullptr ? song->Records().ordNum : 0; }
int tarnel_instrument_count(const tarnel_song* song) noexcept {
    return song != nullptr ? song->Records().insNum : 0;
}
int tarnel_sample_count(const tarnel_song* song) noexcept { return song != nullptr ? song->Records().smpNum : 0; }
int tarnel_pattern_count(const tarnel_song* song) noexcept { return song != nullptr ? song->Records().patNum : 0; }
int tarnel_channel_count(const tarnel_song* song) noexcept { return song != nullptr ? song->channelsUsed : 0; }

// Null means there is no such instrument; one without a name gives an empty text.
const char* tarnel_instrument_name(const tarnel_song* song, int index) noexcept {
    return song != nullptr ? NameAt(song->instrumentNames, index) : nullptr;
}
// Index 0 is the sample that the song's records number 1.
const char* tarnel_sample_name(const tarnel_song* song, int index) noexcept {
    return song != nullptr ? NameAt(song->sampleNames, index) : nullptr;
}

unsigned tarnel_created_with(const tarnel_song* song) noexcept {
    return song != nullptr ? song->Records().createdWithVersion : 0;
}
unsigned tarnel_compatible_with(const tarnel_song* song) noexcept {
    return song != nullptr ? song->Records().compatibleVersion : 0;
}

// The rate after defaults were laid in: a song opened with null settings gives 44100.
int tarnel_sample_rate(const tarnel_song* song) noexcept { return song != nullptr ? song->settings.sample_rate : 0; }
// Also the number of values per rendered frame, so a buffer for tarnel_render needs frame_count
// times this many.
int tarnel_output_channels(const tarnel_song* song) noexcept { return song != nullptr ? song->settings.channels : 0; }

}  // extern "C"

/*
 * Prints what a song holds as lines of label and value, from the message down to the subsongs. The
 * facts of the whole song come from the handle passed in. A length and a loop belong to one
 * subsong, so each is read from a handle opened for it, which closes at the end of its turn in the
 * loop.
 */
#include "tools/render/song_info.h"

#include <algorithm>
#include <string>

#include "tools/render/progress.h"

namespace {

// The labels stand as the summary's do, the colon in column 22.
constexpr int kLabelWidth = 21;

// The width pads but never cuts: a label past 21 characters pushes its colon to the right.
void Line(FILE* out, const std::string& label, const std::string& value) {
    std::fprintf(out, "%-*s: %s\n", kLabelWidth, label.c_str(), value.c_str());
}

// A tracker version as the header stores it, 0x0214 for 2.14.
std::string TrackerVersion(unsigned stored) {
    char text[16];
    // The hexadecimal digits are read as they stand, and the low byte keeps its leading zero:
    // 0x0200 gives 2.00.
    std::snprintf(text, sizeof text, "%x.%02x", (stored >> 8) & 0xFF, stored & 0xFF);
    return text;
}

std::string Length(uint64_t frames, uint32_t rate) {
    // UINT64_MAX marks a song without an end, so it must be caught before it is formatted as a
    // time.
    return frames == UINT64_MAX ? std::string("no end") : FormatSongTime(frames, rate);
}

// The message's lines, the first beside the label and the others under it, without the empty lines
// that often pad its end.
void PrintMessage(FILE* out, const char* message) {
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) {
        Line(out, "Message", "(none)");
        return;
    }
    // With no newline left, end becomes the text's size and at goes one past it, which ends the
    // loop. Empty lines inside are kept: "ab\n\ncd" gives "ab", "" and "cd".
    for (size_t at = 0, line = 0; at <= text.size(); ++line) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (line == 0)
            Line(out, "Message", text.substr(at, end - at));
        else
            std::fprintf(out, "%*s%s\n", kLabelWidth + 2, "", text.substr(at, end - at).c_str());
        at = end + 1;
    }
}

}  // namespace

void PrintSongInfo(FILE* out, const tarnel_song& song, const std::function<SongHandle(int)>& openSubsong) {
    PrintMessage(out, tarnel_message(&song));
    Line(out, "Tracker", TrackerVersion(tarnel_created_with(&song)) + " (compatible with " +
                             TrackerVersion(tarnel_compatible_with(&song)) + ")");
    Line(out, "Patterns", std::to_string(tarnel_pattern_count(&song)));
    Line(out, "Channels", std::to_string(tarnel_channel_count(&song)));
    // Numbered from 1, as the patterns name them.
    for (int i = 0; i < tarnel_instrument_count(&song); ++i)
        Line(out, "Instrument " + std::to_string(i + 1), tarnel_instrument_name(&song, i));
    for (int i = 0; i < tarnel_sample_count(&song); ++i)
        Line(out, "Sample " + std::to_string(i + 1), tarnel_sample_name(&song, i));
    const int subsongs = tarnel_subsong_count(&song);
    Line(out, "Subsongs", std::to_string(subsongs));
    for (int k = 0; k < subsongs; ++k) {
        const SongHandle subsong = openSubsong(k);
        // A subsong that does not open gets no line but still counts in the total above, and the
        // others keep their numbers.
        if (!subsong) continue;
        const uint32_t rate = uint32_t(tarnel_sample_rate(subsong.get()));
        std::string text = Length(tarnel_duration_frames(subsong.get()), rate);
        uint64_t loopStart = 0, loopEnd = 0;
        if (tarnel_loop_frames(subsong.get(), &loopStart, &loopEnd) == TARNEL_OK)
            text += ", loops from " + FormatSongTime(loopStart, rate) + " to " + FormatSongTime(loopEnd, rate);
        else
            text += ", no loop";
        Line(out, "Subsong " + std::to_string(k), text);
    }
}

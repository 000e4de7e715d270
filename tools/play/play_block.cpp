/*
 * Turns a BlockModel into the text lines of the player's screen, without touching the terminal
 * itself. LayOutBlock puts a fixed header on top, gives the rows left over to either the channel
 * meters or the song's message, and ends with the problem and key lines. Text of varying length
 * goes through Fit, which counts characters rather than bytes, so a line never passes the width.
 * Times go through FrameInSong first, which folds an endlessly looping song back into its loop.
 */
#include "tools/play/play_block.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>

#include "tools/render/progress.h"

namespace {

constexpr const char* kKeys = "space pause  arrows seek  Home  n/p file  [/] subsong  1-0 mute  +/- vol  i  q";
// A channel's meter: its number, its mute mark, a space and its bar; meters stand a space apart, four
// on a line of 80 columns.
constexpr int kMeterWidth = 19;
// The 4 columns taken off are two for the number, one for the mute mark and one blank, which
// leaves a bar of 15.
constexpr int kMeterBar = kMeterWidth - 4;
constexpr int kHeaderRows = 6;   // five lines and a blank one
constexpr int kFooterRows = 2;   // a blank line and the keys
// The same value a SongCard's duration has when the song has no end, so LengthOf can pass on "no
// length" in the same form.
constexpr uint64_t kUnknownLength = UINT64_MAX;

// The bytes of the UTF-8 character that begins at text[at], or 0 where none does (a stray byte).
size_t CharacterLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // Continuation bytes (0x80 to 0xBF), 0xC0, 0xC1 and anything from 0xF5 up cannot begin a UTF-8
    // character, so they give 0.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                                                          : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    // A character cut off by the end of the text counts as stray; this test also keeps the loop
    // below inside the string.
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return length;
}

// The line cut to the width, a character a column (the library's texts are UTF-8), a byte that begins
// no character shown as '?', and without the blanks it ends with.
std::string Fit(const std::string& line, int columns) {
    std::string fitted;
    // Here at counts bytes and shown counts columns; a stray byte moves both by one, so the loop
    // always advances.
    for (size_t at = 0, shown = 0; at < line.size() && shown < size_t(std::max(columns, 0)); ++shown) {
        const size_t length = CharacterLength(line, at);
        fitted += length == 0 ? std::string("?") : line.substr(at, length);
        at += std::max<size_t>(length, 1);
    }
    // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased.
    fitted.erase(fitted.find_last_not_of(' ') + 1);
    return fitted;
}

#if defined(__GNUC__)
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
std::string Printed(const char* format, ...) {
    // Longer results are cut to 255 bytes, so text without a bound, such as a file name, is
    // appended by the caller instead of being formatted here.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// A song that loops for ever is measured by the end of its first pass, which is also where
// FrameInSong starts folding.
uint64_t LengthOf(const SongCard& song) {
    if (song.duration != UINT64_MAX) return song.duration;
    return song.loops ? song.loopEnd : kUnknownLength;
}

std::string TimeLine(const BlockModel& model, int columns) {
    const SongCard& song = *model.song;
    const uint64_t at = FrameInSong(song, model.position.frame);
    const uint64_t length = LengthOf(song);
    std::string line = std::string(model.paused ? "paused " : "playing") + "  " +
                       FormatSongTime(at, uint32_t(song.rate)) + " / " +
                       (length == kUnknownLength ? std::string("-:--.-") : FormatSongTime(length, uint32_t(song.rate)));
    if (song.duration == UINT64_MAX) line += " loop";
    // The 4 columns are the two blanks and the two brackets: 30 characters of text on 80 columns
    // leave a bar of 46. Below 4 the bar is dropped.
    const int bar = columns - int(line.size()) - 4;
    if (bar < 4) return line;
    // Limiting the place to the length keeps done at most bar, so the count of dots below cannot
    // go negative. An unknown or zero length shows an empty bar, which also avoids dividing by
    // zero.
    const int done = length == kUnknownLength || length == 0 ? 0 : int(std::min<uint64_t>(at, length) * uint64_t(bar) / length);
    return line + "  [" + std::string(size_t(done), '=') + std::string(size_t(bar - done), '.') + "]";
}

std::string PlaceLine(const BlockModel& model) {
    const tarnel_position& at = model.position;
    return Printed("order %d/%d  pattern %d  row %d  speed %d  tempo %d  voices %d", at.order, model.song->orders,
                   at.pattern, at.row, at.speed, at.tempo, at.voices);
}

std::string SongLine(const BlockModel& model) {
    return Printed("subsong %d of %d  pass %d  volume %d%%", model.song->subsong + 1, model.song->subsongCount,
                   model.position.pass + 1, model.volumePercent);
}

std::string Meter(const BlockModel& model, int channel) {
    const bool muted = (model.mutedChannels >> channel & 1u) != 0;
    const float level = std::clamp(model.levels[size_t(channel)], 0.0f, 1.0f);
    // Rounded to the nearest cell: a level of 0.5 gives int(7.5 + 0.5) = 8 of 15. The clamp above
    // keeps both repeat counts from going negative.
    const int filled = int(level * kMeterBar + 0.5f);
    return Printed("%2d%c", channel + 1, muted ? 'm' : ' ') + " " + std::string(size_t(filled), '#') +
           std::string(size_t(kMeterBar - filled), ' ');
}

void AddMeters(const BlockModel& model, int columns, int rows, std::vector<std::string>& lines) {
    const int channels = std::min(model.song->channels, kPlayChannels);
    // The last meter needs no blank after it, hence the added column: 80 columns give 81 / 20 = 4
    // meters. A narrower terminal still gets one, cut by Fit.
    const int perLine = std::max(1, (columns + 1) / (kMeterWidth + 1));
    const int needed = (channels + perLine - 1) / perLine;
    // When the meters do not fit, the last row is kept for the note: 32 channels at 4 a line need
    // 8 rows, so with 6 rows 5 are shown and the note counts 32 - 20 = 12 more.
    const int shown = needed > rows ? std::max(rows - 1, 0) : needed;
    for (int row = 0; row < shown; ++row) {
        std::string line;
        for (int at = row * perLine; at < std::min(channels, (row + 1) * perLine); ++at) {
            if (!line.empty()) line += ' ';
            line += Meter(model, at);
        }
        lines.push_back(Fit(line, columns));
    }
    if (shown < needed && rows > 0)
        lines.push_back(Fit(Printed("(%d more channels: a taller terminal shows them)", channels - shown * perLine), columns));
}

void AddMessage(const BlockModel& model, int columns, int rows, std::vector<std::string>& lines) {
    std::vector<std::string> text;
    const std::string& message = model.song->message.empty() ? std::string("(the song has no message)") : model.song->message;
    // With <=, text after a final newline still counts as a line, so "a\n" gives "a" and an empty
    // one. The last piece sets begin to size + 1, which ends the loop.
    for (size_t begin = 0; begin <= message.size();) {
        const size_t end = std::min(message.find('\n', begin), message.size());
        text.push_back(message.substr(begin, end - begin));
        begin = end + 1;
    }
    // When the message is longer than the space, its last visible row becomes "..." to show that
    // more follows.
    for (int row = 0; row < rows && size_t(row) < text.size(); ++row)
        lines.push_back(Fit(row + 1 == rows && text.size() > size_t(rows) ? "..." : text[size_t(row)], columns));
}

}  // namespace

uint64_t FrameInSong(const SongCard& song, uint64_t frame) {
    if (song.duration != UINT64_MAX || !song.loops || frame < song.loopEnd) return frame;
    // With a loop from 100 to 500, frame 950 becomes 100 + 450 % 400 = 150. This needs loopEnd to
    // be greater than loopStart.
    return song.loopStart + (frame - song.loopEnd) % (song.loopEnd - song.loopStart);
}

std::vector<std::string> LayOutBlock(const BlockModel& model, int columns, int rows) {
    std::vector<std::string> lines;
    if (model.song == nullptr) {
        lines.push_back(Fit(Printed("tarnel-play  %zu files", model.fileCount), columns));
        lines.push_back("waiting");
    } else {
        const std::string name = std::filesystem::path(model.song->path).filename().string();
        lines.push_back(Fit(Printed("tarnel-play  file %zu of %zu  ", model.song->fileIndex + 1, model.fileCount) + name, columns));
        lines.push_back(Fit(model.song->songName, columns));
        lines.push_back(Fit(TimeLine(model, columns), columns));
        lines.push_back(Fit(PlaceLine(model), columns));
        lines.push_back(Fit(SongLine(model), columns));
        lines.push_back("");
        // A terminal of 24 rows without a problem line leaves 16. On a very low one this is
        // negative, and both functions below then add nothing.
        const int bodyRows = rows - kHeaderRows - kFooterRows - (model.problem.empty() ? 0 : 1);
        if (model.showMessage)
            AddMessage(model, columns, bodyRows, lines);
        else
            AddMeters(model, columns, bodyRows, lines);
    }
    lines.push_back("");
    if (!model.problem.empty()) lines.push_back(Fit(model.problem, columns));
    lines.push_back(Fit(kKeys, columns));
    // The cut takes lines from the bottom, so on a low terminal the keys go first and the file and
    // song names stay longest.
    if (lines.size() > size_t(std::max(rows, 0))) lines.erase(lines.begin() + std::max(rows, 0), lines.end());
    return lines;
}

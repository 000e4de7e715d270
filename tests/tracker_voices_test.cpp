// Tracker playback hears every voice: its 256 virtual voices each sound on a driver voice of their own,
// where the player's 64 share the output's 32. Read off the voices that sound as the renderer counts them.

#include <gtest/gtest.h>

#include "player/song_renderer.h"
#include "support/engine_song.h"
#include "support/it_writer.h"

namespace {

constexpr int kRowsAPattern = 200;
// A tick at the header's tempo of 125: a row at speed 1.
constexpr size_t kFramesARow = kOutputMixRate / 50;

// One note a row on channel 0, at speed 1, of an instrument whose new-note action lets the old note
// sound on, over two patterns; the looped sample never ends, so every note keeps sounding.
std::vector<uint8_t> NotesLeftSounding(int notes) {
    ItSong song = EngineSong(1);
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    song.samples[0].flags |= SAMPLE_HEADER_LOOP;
    song.samples[0].loopEnd = kEngineSampleFrames;
    song.patterns = {ItPattern{}, ItPattern{}};
    song.orders = {0, 1, 255};
    for (int note = 0; note < notes; ++note) {
        ItPattern& pattern = song.patterns[size_t(note / kRowsAPattern)];
        pattern.rowCount = kRowsAPattern;
        pattern.cells.push_back(NoteCell(note % kRowsAPattern, 0, 30 + note % 60));
    }
    return BuildItFile(song);
}

// The voices sounding once the song has played `rows` rows.
int32_t VoicesAfterRows(const std::vector<uint8_t>& bytes, int rows, Playback playback) {
    MemoryStream file(bytes);
    SongRenderer renderer(file.Stream(), LoadOptions{}, 1, kOutputMixRate, kOutputFormat, 0, Sound{}, playback);
    std::vector<int16_t> frames(2 * kFramesARow * size_t(rows));
    renderer.Render(frames.data(), uint32_t(frames.size() / 2));
    return renderer.Now().voices;
}

TEST(TrackerVoices, EveryNoteLeftSoundingIsHeard) {
    const std::vector<uint8_t> song = NotesLeftSounding(150);
    EXPECT_EQ(VoicesAfterRows(song, 150, Playback::Tracker), 150);
    EXPECT_EQ(VoicesAfterRows(song, 150, Playback::Player), kOutputVoiceCount);
}

// Past 256 notes a new one takes the voice of one left sounding, as past the player's 64.
TEST(TrackerVoices, TheVirtualVoicesHold256Notes) {
    EXPECT_EQ(VoicesAfterRows(NotesLeftSounding(300), 300, Playback::Tracker), 256);
}

}  // namespace

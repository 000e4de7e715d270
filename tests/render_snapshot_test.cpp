// The playback state as one value: a snapshot taken anywhere in a song and restored later, after the
// renderer has moved on, renders exactly the frames that followed it the first time. Held for a song of
// the fixture writer's that reaches every kind of state (envelopes, background voices, random
// waveforms, loops, the song's end), and for every real module, with and without the full format.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "io/quovel_exception.h"
#include "player/song_renderer.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/real_modules.h"

namespace {

constexpr uint32_t kWindowFrames = 100000;

// Where snapshots are taken: the start, inside the first tick and row, on and beside tick boundaries
// (882 frames at tempo 125), deep into the song, and just before its end, so that the window after it
// crosses the end.
std::vector<uint64_t> SnapshotFrames(uint64_t songFrames) {
    std::vector<uint64_t> at = {0, 1, 881, 882, 883, 12345, 200000, songFrames / 2, songFrames - 1000};
    at.erase(std::remove_if(at.begin(), at.end(), [&](uint64_t frame) { return frame >= songFrames; }), at.end());
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

std::unique_ptr<SongRenderer> Open(const std::vector<uint8_t>& bytes, bool fullFormat) {
    MemoryStream file(bytes);
    LoadOptions options;
    options.summary = nullptr;
    options.fullFormat = fullFormat;
    return std::make_unique<SongRenderer>(file.Stream(), options, 1);
}

// Renders up to `frames` frames; fewer at the song's end.
std::vector<int16_t> Render(SongRenderer& renderer, uint64_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    const uint32_t got = renderer.Render(out.data(), uint32_t(frames));
    out.resize(size_t(got) * 2);
    return out;
}

// The whole pass.
std::vector<int16_t> RenderToTheEnd(SongRenderer& renderer) {
    std::vector<int16_t> all;
    for (std::vector<int16_t> block; !renderer.Ended();) {
        block = Render(renderer, kWindowFrames);
        all.insert(all.end(), block.begin(), block.end());
    }
    return all;
}

// One straight pass of the song; then a second renderer stops at every snapshot frame to take one and
// goes on to the end, and each snapshot, restored in turn from the last, renders its window again.
void ExpectSnapshotsReplay(const std::vector<uint8_t>& bytes, bool fullFormat) {
    const std::vector<int16_t> straight = RenderToTheEnd(*Open(bytes, fullFormat));
    const uint64_t songFrames = straight.size() / 2;
    ASSERT_GT(songFrames, 2000u);

    const std::unique_ptr<SongRenderer> renderer = Open(bytes, fullFormat);
    const std::vector<uint64_t> at = SnapshotFrames(songFrames);
    std::vector<SongRenderer::Snapshot> snapshots;
    uint64_t rendered = 0;
    for (uint64_t frame : at) {
        rendered += Render(*renderer, frame - rendered).size() / 2;
        ASSERT_EQ(rendered, frame);
        snapshots.push_back(renderer->TakeSnapshot());
    }
    RenderToTheEnd(*renderer);

    for (size_t i = snapshots.size(); i-- > 0;) {
        SCOPED_TRACE("snapshot at frame " + std::to_string(at[i]));
        renderer->RestoreSnapshot(snapshots[i]);
        const std::vector<int16_t> window = Render(*renderer, kWindowFrames);
        const uint64_t expected = std::min<uint64_t>(kWindowFrames, songFrames - at[i]);
        ASSERT_EQ(window.size(), expected * 2);
        EXPECT_TRUE(std::equal(window.begin(), window.end(), straight.begin() + ptrdiff_t(at[i] * 2)));
        EXPECT_EQ(renderer->Ended(), expected < kWindowFrames);
    }
}

// Two instruments with every envelope, a random auto-vibrato and new-note action "continue", so that
// notes pile up as background voices; vibrato on the random waveform, looped and ping-pong samples; a
// jump back to the start ends the pass.
std::vector<uint8_t> BusySong() {
    ItSong song;
    song.useInstruments = true;
    song.speed = 3;
    for (int i = 0; i < 2; ++i) {
        ItSample sample;
        sample.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP | (i ? SAMPLE_HEADER_PINGPONG : 0);
        for (int f = 0; f < 200; ++f) sample.data.push_back(uint8_t((f * (i ? 7 : 3)) % 200 - 100));
        sample.loopBegin = 20;
        sample.loopEnd = 200;
        sample.vibratoDepth = 6;
        sample.vibratoSpeed = 20;
        sample.vibratoRate = 40;
        sample.vibratoWaveform = 3;
        song.samples.push_back(sample);
        ItInstrument instrument;
        instrument.noteMap = ItInstrument::DefaultNoteMap(uint8_t(i + 1));
        instrument.newNoteAction = 1;
        instrument.fadeOut = 300;
        instrument.randomVolume = 30;
        instrument.randomPan = 20;
        instrument.volumeEnvelope.flags = 0x07;
        instrument.volumeEnvelope.nodes = {{64, 0}, {30, 6}, {50, 12}, {0, 40}};
        instrument.volumeEnvelope.loopBegin = 1;
        instrument.volumeEnvelope.loopEnd = 2;
        instrument.volumeEnvelope.sustainBegin = 2;
        instrument.volumeEnvelope.sustainEnd = 2;
        instrument.panningEnvelope.flags = 0x01;
        instrument.panningEnvelope.nodes = {{0xF0, 0}, {16, 20}};
        instrument.pitchEnvelope.flags = 0x03;
        instrument.pitchEnvelope.nodes = {{0, 0}, {6, 5}, {0xFA, 10}};
        instrument.pitchEnvelope.loopEnd = 2;
        song.instruments.push_back(instrument);
    }
    ItPattern pattern;
    pattern.rowCount = 64;
    for (int row = 0; row < 64; row += 2) {
        const int channel = (row / 2) % 4;
        pattern.cells.push_back({row, channel, 48 + row % 24, 1 + row % 3 % 2, -1, CMD_VIBRATO, 0x46});
        if (row % 8 == 0) pattern.cells.push_back({row + 1, channel, 255, -1, -1, -1, -1});
    }
    pattern.cells.push_back({0, 5, -1, -1, -1, CMD_SPECIAL, 0x33});
    pattern.cells.push_back({63, 5, -1, -1, -1, CMD_POSITION_JUMP, 0});
    song.patterns = {pattern};
    song.orders = {0, 255};
    return BuildItFile(song);
}

TEST(RenderSnapshotTest, ABusySongReplaysFromEverySnapshot) { ExpectSnapshotsReplay(BusySong(), false); }

TEST(RenderSnapshotTest, EveryRealModuleReplaysFromEverySnapshot) {
    SKIP_WITHOUT_REAL_MODULES();
    for (const std::string& path : RealModulePaths()) {
        for (bool fullFormat : {false, true}) {
            SCOPED_TRACE(path + (fullFormat ? " with the full format" : ""));
            const std::vector<uint8_t> bytes = ReadFileBytes(path);
            MemoryStream probe(bytes);
            LoadOptions options;
            options.summary = nullptr;
            options.fullFormat = fullFormat;
            try {
                SongRenderer loads(probe.Stream(), options, 1);
            } catch (const QuovelException&) {
                continue;  // the compressed ones without the full format
            }
            ExpectSnapshotsReplay(bytes, fullFormat);
        }
    }
}

}  // namespace

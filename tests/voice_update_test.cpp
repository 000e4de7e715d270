// The voice update: final volume, panning and frequency, envelopes, fade-out and auto-vibrato, read off
// what the driver is sent for a note that a song plays. The songs run at speed 1, so the C-5 on row 0
// starts on the first tick and a cell on row n acts on tick n.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/muldiv.h"
#include "player/envelope_cursor.h"
#include "player/pitch_scale.h"
#include "player/random.h"
#include "player/tables.h"
#include "support/case_name.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

// The engine song with a C-5 of instrument 1 on row 0 and the given cells after it, in a pattern of 200
// rows, the longest, so that the note is not restarted for as long as a test plays.
ItSong NoteSong(std::vector<ItCell> later = {}) {
    ItSong song = EngineSong();
    song.patterns[0].rowCount = kMaxPatternRows;
    song.patterns[0].cells = {NoteCell(0, 0, kNoteC5)};
    for (const ItCell& cell : later) song.patterns[0].cells.push_back(cell);
    return song;
}

ItCell NoteOffCell(int row) { return NoteCell(row, 0, NOTE_OFF, -1); }

ItEnvelope Envelope(uint8_t flags, std::vector<ItEnvelopeNode> nodes) {
    ItEnvelope envelope;
    envelope.flags = flags;
    envelope.nodes = std::move(nodes);
    return envelope;
}

// An envelope value weighs like the note volume, so SentVolumes gives what envelope values send at full
// fade; this gives it for pairs of envelope value and fade volume.
std::vector<int64_t> SentForEnvelopeAndFade(const std::vector<std::pair<int, int>>& valuesAndFades) {
    std::vector<int64_t> sent;
    for (const auto& [value, fade] : valuesAndFades) {
        VolumeFactors factors;
        factors.envelope = value;
        factors.fade = fade;
        sent.push_back(SentVolumeOf(factors));
    }
    return sent;
}

std::vector<RecordedVoice> Slice(const std::vector<RecordedVoice>& sent, size_t from, size_t count) {
    return {sent.begin() + ptrdiff_t(from), sent.begin() + ptrdiff_t(from + count)};
}

TEST(VoiceUpdate, FullVolumeIs255AndHalfGlobalVolume127) {
    for (const auto& [globalVolume, expected] : {std::pair{128, 255}, std::pair{64, 127}}) {
        ItSong song = NoteSong();
        song.globalVolume = static_cast<uint8_t>(globalVolume);
        const RecordedVoice sent = SentToFirstVoice(song, 1).at(0);
        EXPECT_EQ(sent.volume, expected) << "global volume " << globalVolume;
        EXPECT_EQ(sent.playCount, 1);
    }
}

struct VolumeOrderCase {
    uint8_t sampleGlobalVolume;
    uint8_t instrumentGlobalVolume;
    uint8_t globalVolume;
    int32_t expected;
};

// The product of the global volumes loses its low 17 bits before the note's factors multiply it:
// 1 * 65 * 64 * 64 >> 17 is 2, which the rest of the product scales to 0.996, sent as 0.
TEST(VoiceUpdate, FinalVolumeDropsItsLowBitsBetweenTheTwoProducts) {
    const VolumeOrderCase cases[] = {{1, 65, 64, 0}, {2, 65, 64, 1}, {1, 128, 128, 3}, {64, 128, 128, 255}};
    for (const VolumeOrderCase& c : cases) {
        ItSong song = NoteSong();
        song.samples[0].globalVolume = c.sampleGlobalVolume;
        song.instruments[0].globalVolume = c.instrumentGlobalVolume;
        song.globalVolume = c.globalVolume;
        EXPECT_EQ(SentToFirstVoice(song, 1).at(0).volume, c.expected)
            << int(c.sampleGlobalVolume) << " * " << int(c.instrumentGlobalVolume) << " * " << int(c.globalVolume);
    }
}

// The start takes the sample's global volume, the instrument's global volume and new-note action, and
// the full fade (a voice's fade is 0 until its first start). The new-note action shows on the next
// note: note fade leaves the old note sounding, key held, while its volume falls by the fade-out.
TEST(VoiceUpdate, StartTakesTheSampleAndTheInstrument) {
    ItSong song = NoteSong({NoteCell(1, 0, kNoteC5)});
    song.instruments[0].newNoteAction = ACTION_NOTE_FADE;
    song.instruments[0].fadeOut = 256;
    song.samples[0].globalVolume = 48;
    SongOnDriver played(song);
    ASSERT_TRUE(played.module);
    const std::vector<RecordedVoice> sent = played.EachTick(4);
    VolumeFactors factors;
    factors.sampleGlobal = 48;
    EXPECT_EQ(sent[0].volume, SentVolumeOf(factors));
    EXPECT_EQ(sent[0].lastPlay.length, uint32_t(kEngineSampleFrames));
    EXPECT_EQ(sent[0].stopCount, 1) << "the driver voice is stopped before it plays";
    EXPECT_EQ(sent[3].playCount, 1) << "the start happens once";
    std::vector<int64_t> fading;
    for (int fade : {1024, 768, 512}) {
        factors.fade = fade;
        fading.push_back(SentVolumeOf(factors));
    }
    EXPECT_EQ(Each(Slice(sent, 1, 3), &RecordedVoice::volume), fading);
    EXPECT_EQ(sent[3].keyOffCount, 0);
    EXPECT_EQ(sent[3].stopCount, 1);
    EXPECT_EQ(played.Sent(1).playCount, 1) << "the second note on another voice";
}

// A retrigger (Q00) binds the channel's voice again with what the channel holds: with no sample (the
// note maps to none) or no instrument (the cell gives instrument 0) nothing starts, and without a
// sample no frequency or key is sent, though the channel's pitch is now the new note's.
TEST(VoiceUpdate, NoStartWithoutInstrumentOrSample) {
    struct Case {
        const char* what;
        ItCell retrigger;
        bool keepsSample;
    };
    const Case cases[] = {
        {"no sample", {1, 0, 64, -1, -1, CMD_RETRIGGER, 0}, false},
        {"no instrument", {1, 0, -1, 0, -1, CMD_RETRIGGER, 0}, true},
    };
    for (const Case& c : cases) {
        ItSong song = NoteSong({c.retrigger});
        song.instruments[0].noteMap[64].sample = 0;
        const std::vector<RecordedVoice> sent = SentToFirstVoice(song, 3);
        EXPECT_EQ(sent[2].playCount, 1) << c.what;
        EXPECT_EQ(sent[2].frequency, int64_t(kEngineC5Speed)) << c.what;
        // The key goes to the driver on every tick, but only for a voice with a sample.
        EXPECT_EQ(sent[2].keyOnCount - sent[0].keyOnCount, c.keepsSample ? 2 : 0) << c.what;
    }
}

// O gives offsets of 256 frames: one below the sample's length plays from there, one at or beyond it
// from frame 0.
TEST(VoiceUpdate, OffsetAtOrBeyondTheSampleStartsAtZero) {
    struct Case {
        size_t sampleFrames;
        int parameter;
        uint32_t expected;
    };
    for (const Case& c : {Case{257, 1, 256}, Case{256, 1, 0}, Case{256, 0xFF, 0}}) {
        ItSong song = EngineSong();
        song.samples[0].data.assign(c.sampleFrames, 0x40);
        song.patterns[0].cells = {{0, 0, kNoteC5, 1, -1, CMD_SAMPLE_OFFSET, c.parameter}};
        EXPECT_EQ(SentToFirstVoice(song, 1).at(0).lastPlay.start, c.expected)
            << c.sampleFrames << " frames, O" << std::hex << c.parameter;
    }
}

struct PanCase {
    uint8_t pan;
    int8_t envelope;
    int32_t expected;
};

// The note's pan comes from the header's channel pan.
TEST(VoiceUpdate, PanningEnvelopeMovesThePanWithinTheRoomToTheNearerSide) {
    const PanCase cases[] = {{0, 32, 0},   {0, -32, 0},  {64, -32, 255}, {64, 32, 255}, {32, 32, 255},
                             {32, -32, 0}, {16, -8, 48}, {16, -9, 44},   {32, 0, 128},  {48, 8, 208}};
    for (const PanCase& c : cases) {
        ItSong song = NoteSong();
        song.channelPan[0] = c.pan;
        song.instruments[0].panningEnvelope =
            Envelope(ENVELOPE_ON, {{static_cast<uint8_t>(c.envelope), 0}, {static_cast<uint8_t>(c.envelope), 10}});
        EXPECT_EQ(SentToFirstVoice(song, 1).at(0).panning, c.expected)
            << "pan " << int(c.pan) << " envelope " << int(c.envelope);
    }
}

TEST(VoiceUpdate, FrequencyIsThePitchTimesTheC5Rate) {
    ItSong song = EngineSong();
    song.patterns[0].cells = {NoteCell(0, 0, 72)};
    EXPECT_EQ(SentToFirstVoice(song, 1).at(0).frequency, 2 * kEngineC5Speed);
}

TEST(VoiceUpdate, PitchEnvelopeScalesThroughTheSlideTablesAndStopsAt16Semitones) {
    const int64_t down16 = MulDiv(kEngineC5Speed, slideDownTable[256], 65536);
    const int64_t up16 = MulDiv(kEngineC5Speed, slideUpTable[256], 65536);
    // Node values are stored as eighths of the table's 1/16 semitones.
    const std::pair<int8_t, int64_t> cases[] = {{-32, down16}, {-100, down16}, {32, up16}, {127, up16},
                                                {4, MulDiv(kEngineC5Speed, slideUpTable[32], 65536)}};
    for (const auto& [node, expected] : cases) {
        ItSong song = NoteSong();
        song.instruments[0].pitchEnvelope =
            Envelope(ENVELOPE_ON, {{static_cast<uint8_t>(node), 0}, {static_cast<uint8_t>(node), 4}});
        EXPECT_EQ(SentToFirstVoice(song, 1).at(0).frequency, expected) << "node " << int(node);
    }
    EXPECT_EQ(down16, 3319);
}

TEST(VoiceUpdate, FrequencySaturatesInsteadOfOverflowing) {
    ItSong song = EngineSong();
    song.samples[0].c5Speed = 0xFFFFFFFF;
    song.instruments[0].pitchEnvelope = Envelope(ENVELOPE_ON, {{127, 0}});
    song.patterns[0].cells = {NoteCell(0, 0, kMaxNote)};
    EXPECT_EQ(SentToFirstVoice(song, 1).at(0).frequency, int64_t(kPitchCeiling));
}

// The envelope falls by 8 a tick to its sustain node at tick 4 and by 4 a tick after it, to 16 at its
// end (tick 8). Held, it stays on the sustain node; released on row 20, it runs to its end at full
// fade, and the fade begins only in the update that reaches the end.
TEST(VoiceUpdate, SustainOnOneNodeHoldsItsValueUntilRelease) {
    ItSong song = NoteSong({NoteOffCell(20)});
    song.instruments[0].fadeOut = 512;
    ItEnvelope& envelope = song.instruments[0].volumeEnvelope;
    envelope = Envelope(ENVELOPE_ON | ENVELOPE_SUSTAIN, {{64, 0}, {32, 4}, {16, 8}});
    envelope.sustainBegin = envelope.sustainEnd = 1;
    const std::vector<RecordedVoice> sent = SentToFirstVoice(song, 27);
    std::vector<int> held = {64, 56, 48, 40};
    held.resize(20, 32);
    EXPECT_EQ(Each(Slice(sent, 0, 20), &RecordedVoice::volume), SentVolumes(held));
    EXPECT_EQ(Each(Slice(sent, 20, 7), &RecordedVoice::volume),
              SentForEnvelopeAndFade({{32, 1024}, {28, 1024}, {24, 1024}, {20, 1024}, {16, 1024}, {16, 512}, {16, 0}}));
    EXPECT_EQ(sent[19].keyOffCount, 0);
    EXPECT_FALSE(sent[20].keyHeld);
}

struct EnvelopeWalkCase {
    const char* name;
    uint8_t flags;
    int fall;  // the nodes in use lie on 64 - fall * tick, so the value tells the position
    std::vector<ItEnvelopeNode> nodes;  // nodes past nodeCount are stored but not in use
    uint8_t nodeCount;
    uint8_t loopBegin, loopEnd, sustainBegin, sustainEnd;
    std::vector<int> positions;  // the volume envelope's position in each tick, key held
};

std::ostream& operator<<(std::ostream& out, const EnvelopeWalkCase& c) { return out << c.name; }

class EnvelopeWalk : public ::testing::TestWithParam<EnvelopeWalkCase> {};

// Loop and sustain nodes are taken by their stored ticks, whether the nodes are in use or not. The
// instrument fades out in one tick, so an envelope that ended would silence the note: a loop keeps the
// envelope from ending.
TEST_P(EnvelopeWalk, FollowsTheTicksOfItsLoopNodes) {
    const EnvelopeWalkCase& c = GetParam();
    ItSong song = NoteSong();
    song.instruments[0].fadeOut = 1024;
    ItEnvelope& envelope = song.instruments[0].volumeEnvelope;
    envelope = Envelope(c.flags, c.nodes);
    envelope.nodeCount = c.nodeCount;
    envelope.loopBegin = c.loopBegin;
    envelope.loopEnd = c.loopEnd;
    envelope.sustainBegin = c.sustainBegin;
    envelope.sustainEnd = c.sustainEnd;
    std::vector<int> values;
    for (int position : c.positions) values.push_back(64 - c.fall * position);
    EXPECT_EQ(Each(SentToFirstVoice(song, int(c.positions.size())), &RecordedVoice::volume), SentVolumes(values));
}

INSTANTIATE_TEST_SUITE_P(
    Loops, EnvelopeWalk,
    ::testing::Values(
        EnvelopeWalkCase{"LoopOverNodesInUse", ENVELOPE_ON | ENVELOPE_LOOP, 8, {{64, 0}, {48, 2}, {32, 4}}, 3,
                         1, 2, 0, 0, {0, 1, 2, 3, 4, 2, 3}},
        // Node 5 is not in use and stored at tick 0: the loop holds the envelope at tick 4.
        EnvelopeWalkCase{"LoopEndOnAnUnusedNode", ENVELOPE_ON | ENVELOPE_LOOP, 4, {{64, 0}, {48, 4}, {32, 8}}, 3,
                         1, 5, 0, 0, {0, 4, 4, 4, 4}},
        EnvelopeWalkCase{"SustainOnUnusedNodes",
                         ENVELOPE_ON | ENVELOPE_SUSTAIN,
                         8,
                         {{64, 0}, {48, 2}, {32, 4}, {16, 6}, {0, 0}, {0, 0}, {0, 0}, {0, 3}, {0, 0}, {0, 5}},
                         4, 0, 0, 7, 9, {0, 1, 2, 3, 4, 5, 3, 4, 5, 3}},
        // An index past the 25 stored nodes names none: it is taken as the last one (here at tick 0).
        EnvelopeWalkCase{"LoopEndPastTheRecord", ENVELOPE_ON | ENVELOPE_LOOP, 4, {{64, 0}, {48, 4}, {32, 8}}, 3,
                         1, 200, 0, 0, {0, 4, 4, 4}}),
    CaseName());

// While the key is held the sustain loop alone counts, even past the end of the normal loop; after
// the release on row 10 the normal loop takes the position back at once, and the looping envelope
// lets the fade begin in the release's own update. The envelope falls by 8 a tick.
TEST(VoiceUpdate, HeldKeyFollowsTheSustainLoopAndReleaseTheNormalLoop) {
    ItSong song = NoteSong({NoteOffCell(10)});
    song.instruments[0].fadeOut = 64;
    ItEnvelope& envelope = song.instruments[0].volumeEnvelope;
    envelope = Envelope(ENVELOPE_ON | ENVELOPE_LOOP | ENVELOPE_SUSTAIN, {{64, 0}, {48, 2}, {32, 4}, {16, 6}, {0, 8}});
    envelope.loopBegin = 0;
    envelope.loopEnd = 1;
    envelope.sustainBegin = 2;
    envelope.sustainEnd = 3;
    const std::vector<RecordedVoice> sent = SentToFirstVoice(song, 16);
    std::vector<int> held;
    for (int position : {0, 1, 2, 3, 4, 5, 6, 4, 5, 6}) held.push_back(64 - 8 * position);
    EXPECT_EQ(Each(Slice(sent, 0, 10), &RecordedVoice::volume), SentVolumes(held));
    std::vector<std::pair<int, int>> released;
    int fade = 1024;
    for (int position : {4, 0, 1, 2, 0, 1}) {
        released.push_back({64 - 8 * position, fade});
        fade -= 64;
    }
    EXPECT_EQ(Each(Slice(sent, 10, 6), &RecordedVoice::volume), SentForEnvelopeAndFade(released));
}

// The envelope falls by 6 a tick to its last node, 40 at tick 4; the key stays held.
TEST(VoiceUpdate, EnvelopeWithoutLoopsStartsTheFadeAtItsEndEvenWhileHeld) {
    ItSong song = NoteSong();
    song.instruments[0].fadeOut = 100;
    song.instruments[0].volumeEnvelope = Envelope(ENVELOPE_ON, {{64, 0}, {40, 4}});
    EXPECT_EQ(Each(SentToFirstVoice(song, 7), &RecordedVoice::volume),
              SentForEnvelopeAndFade({{64, 1024}, {58, 1024}, {52, 1024}, {46, 1024}, {40, 1024}, {40, 924}, {40, 824}}))
        << "the fade starts in the update that reached the end";
}

TEST(VoiceUpdate, NoteOffWithoutEnvelopeFadesByFadeOutPerTick) {
    ItSong song = NoteSong({NoteOffCell(3)});
    song.instruments[0].fadeOut = 256;
    const std::vector<RecordedVoice> sent = SentToFirstVoice(song, 9);
    EXPECT_EQ(Each(sent, &RecordedVoice::volume),
              SentForEnvelopeAndFade(
                  {{64, 1024}, {64, 1024}, {64, 1024}, {64, 1024}, {64, 768}, {64, 512}, {64, 256}, {64, 0}, {64, 0}}));
    EXPECT_EQ(sent[2].keyOffCount, 0);
    EXPECT_FALSE(sent[3].keyHeld);
}

TEST(VoiceUpdate, FadeOutZeroKeepsFullVolume) {
    const std::vector<RecordedVoice> sent = SentToFirstVoice(NoteSong({NoteOffCell(1)}), 50);
    EXPECT_EQ(Each(sent, &RecordedVoice::volume), std::vector<int64_t>(50, 255));
    EXPECT_FALSE(sent.back().keyHeld);
}

ItSong AutoVibratoSong(uint8_t depth, uint8_t rate, uint8_t speed, uint8_t waveform) {
    ItSong song = NoteSong();
    song.samples[0].vibratoDepth = depth;
    song.samples[0].vibratoRate = rate;
    song.samples[0].vibratoSpeed = speed;
    song.samples[0].vibratoWaveform = waveform;
    return song;
}

TEST(VoiceUpdate, AutoVibratoAtSpeed0LeavesThePitchAlone) {
    EXPECT_EQ(Each(SentToFirstVoice(AutoVibratoSong(8, 64, 0, 0), 132), &RecordedVoice::frequency),
              std::vector<int64_t>(132, kEngineC5Speed));
}

// Depth 8 grows by 64/256 a tick: 4 after 16 ticks and the full 8 after 32, where it stays. The square
// wave gives 64 for its first half (speed 1 stays there for 127 ticks), a step of depth * 64 >> 8.
TEST(VoiceUpdate, AutoVibratoDepthGrowsByRateOver256PerTickAndMovesThePitchByDepthTimesWaveform) {
    const int ticks = 127;
    std::vector<int64_t> expected;
    for (int tick = 1; tick <= ticks; ++tick) {
        const int steps = tick < 16 ? 0 : (tick < 32 ? 1 : 2);
        expected.push_back(SlidePitchBySteps(kEngineC5Speed, steps));
    }
    EXPECT_EQ(Each(SentToFirstVoice(AutoVibratoSong(8, 64, 1, 2), ticks), &RecordedVoice::frequency), expected);
}

// The position moves before the wave is read: at speed 64 the sine gives its peak 64 on ticks 1, 5, 9...
// (positions 64, then 64 again after a whole turn) and its trough -64 on ticks 3, 7, 11... (position
// 192). Rate 255 makes the depth t - 1 on tick t, so the pitch moves by floor(+-(t - 1) / 4) steps.
TEST(VoiceUpdate, AutoVibratoMovesItsPositionBeforeReadingTheWave) {
    const int ticks = 40;
    std::vector<int64_t> expected;
    for (int tick = 1; tick <= ticks; ++tick) {
        const int depth = tick - 1;
        const int steps = tick % 4 == 1 ? depth * 64 / 256 : tick % 4 == 3 ? -((depth * 64 + 255) / 256) : 0;
        expected.push_back(SlidePitchBySteps(kEngineC5Speed, steps));
    }
    EXPECT_EQ(Each(SentToFirstVoice(AutoVibratoSong(64, 255, 64, 0), ticks), &RecordedVoice::frequency), expected);
}

// Depth 1 is reached on the second tick; from then on a negative random value lowers the pitch by one
// step and any other leaves it. The note draws twice before (its pan and its instrument's volume
// variation), then the vibrato draws once per tick.
TEST(VoiceUpdate, RandomWaveformDrawsOncePerTickAfterTheNotesDraws) {
    const int ticks = 24;
    RandomGenerator random;
    random.Next();
    random.Next();
    std::vector<int64_t> expected;
    for (int tick = 1; tick <= ticks; ++tick) {
        const int wave = (random.Next() & 127) - 64;
        expected.push_back(tick >= 2 && wave < 0 ? SlidePitchBySteps(kEngineC5Speed, -1) : kEngineC5Speed);
    }
    ASSERT_NE(std::count(expected.begin() + 1, expected.end(), int64_t(kEngineC5Speed)), 0);
    ASSERT_NE(std::count(expected.begin() + 1, expected.end(), int64_t(kEngineC5Speed)), ticks - 1);
    EXPECT_EQ(Each(SentToFirstVoice(AutoVibratoSong(1, 255, 4, 3), ticks), &RecordedVoice::frequency), expected);
}

// Once its driver voice has stopped (the sample's end), an inactive voice is passed by on every tick,
// unless its sample's auto-vibrato draws a random value on each: that one keeps drawing, so that the
// values the song's later notes draw stay what they were.
struct IdleVoiceCase {
    const char* name;
    uint8_t vibratoSpeed;
    uint8_t waveform;
    int drawsPerTick;
};

class IdleVoiceDraws : public ::testing::TestWithParam<IdleVoiceCase> {};

TEST_P(IdleVoiceDraws, OnlyWhenItsAutoVibratoIsRandom) {
    const IdleVoiceCase& c = GetParam();
    SongOnDriver played(AutoVibratoSong(1, 255, c.vibratoSpeed, c.waveform));
    ASSERT_TRUE(played.module);
    played.Tick(3);
    played.Sent().playing = 0;
    played.Tick();
    ASSERT_EQ(played.module->State().voices[0].active, 0);
    RandomGenerator expected = played.module->State().random;
    const int ticks = 20;
    played.Tick(ticks);
    for (int i = 0; i < ticks * c.drawsPerTick; ++i) expected.Next();
    RandomGenerator drawn = played.module->State().random;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(drawn.Next(), expected.Next()) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(VoiceUpdate, IdleVoiceDraws,
                         ::testing::Values(IdleVoiceCase{"sine", 4, 0, 0}, IdleVoiceCase{"random", 4, kRandomWaveform, 1},
                                           IdleVoiceCase{"random at speed 0", 0, kRandomWaveform, 0},
                                           IdleVoiceCase{"random out of range", 4, 200, 1}),
                         CaseName());

// A voice faded out is inactive, but while its driver voice plays on it is still updated, so that what
// the driver holds (its volume 0, its pitch, when its sample ends) stays as before; once the driver voice
// has stopped nothing more is sent. The sine at speed 64 lowers the pitch a step every fourth tick.
TEST(VoiceUpdate, InactiveVoiceIsUpdatedWhileItsDriverVoicePlays) {
    for (const bool plays : {true, false}) {
        ItSong song = AutoVibratoSong(1, 255, 64, 0);
        song.patterns[0].cells.push_back(NoteOffCell(1));
        song.instruments[0].fadeOut = 1024;
        SongOnDriver played(song);
        ASSERT_TRUE(played.module);
        played.Tick(4);
        ASSERT_EQ(played.module->State().voices[0].active, 0);
        EXPECT_EQ(played.Sent().volume, 0);
        played.Sent().playing = plays ? 1 : 0;
        const std::vector<int64_t> frequencies = Each(played.EachTick(8), &RecordedVoice::frequency);
        const bool moved = std::adjacent_find(frequencies.begin(), frequencies.end(), std::not_equal_to<>()) !=
                           frequencies.end();
        EXPECT_EQ(moved, plays) << (plays ? "driver voice playing" : "driver voice stopped");
    }
}

// A retrigger after a cell gave instrument 0 binds the voice without an instrument: its envelopes keep
// running but give their neutral values, and no fade-out applies (the instrument would fade the note
// out in one tick once its short volume envelope ends, and its envelopes give 0, +32 and +16 semitones).
TEST(VoiceUpdate, MissingInstrumentGivesNeutralEnvelopeValues) {
    ItSong song = NoteSong({{1, 0, -1, 0, -1, CMD_RETRIGGER, 0}, NoteOffCell(2)});
    song.instruments[0].fadeOut = 1024;
    song.instruments[0].volumeEnvelope = Envelope(ENVELOPE_ON, {{0, 0}, {0, 2}});
    song.instruments[0].panningEnvelope = Envelope(ENVELOPE_ON, {{32, 0}, {32, 100}});
    song.instruments[0].pitchEnvelope = Envelope(ENVELOPE_ON, {{32, 0}, {32, 100}});
    const std::vector<RecordedVoice> sent = SentToFirstVoice(song, 6);
    EXPECT_EQ(sent[0].volume, 0);
    EXPECT_EQ(sent[0].panning, 255);
    EXPECT_EQ(sent[0].frequency, MulDiv(kEngineC5Speed, slideUpTable[256], 65536));
    const std::vector<RecordedVoice> after = Slice(sent, 1, 5);
    EXPECT_EQ(Each(after, &RecordedVoice::volume), std::vector<int64_t>(5, 255));
    EXPECT_EQ(Each(after, &RecordedVoice::panning), std::vector<int64_t>(5, 128));
    EXPECT_EQ(Each(after, &RecordedVoice::frequency), std::vector<int64_t>(5, kEngineC5Speed));
    EXPECT_EQ(sent.back().playCount, 1) << "no start without an instrument";
    EXPECT_FALSE(sent.back().keyHeld);
}

// A stored envelope whose flags carry the ended bit reads as ended from the start: the fade begins with
// the note, key held, while the position still runs to the last node (the envelope falls by 8 a tick to
// 32 at tick 4).
TEST(VoiceUpdate, StoredEndedBitReadsAsEndedFromTheStart) {
    ItSong song = NoteSong();
    song.instruments[0].fadeOut = 128;
    song.instruments[0].volumeEnvelope = Envelope(ENVELOPE_ON | EnvelopeCursor::ENDED, {{64, 0}, {32, 4}});
    EXPECT_EQ(Each(SentToFirstVoice(song, 7), &RecordedVoice::volume),
              SentForEnvelopeAndFade({{64, 1024}, {56, 896}, {48, 768}, {40, 640}, {32, 512}, {32, 384}, {32, 256}}));
}

TEST(EnvelopeCursor, ConstructedCursorReadsAsOff) {
    const EnvelopeCursor cursor;
    EXPECT_EQ(cursor.Position(), kEnvelopeOff);
    EXPECT_FALSE(cursor.Ended());
}

}  // namespace

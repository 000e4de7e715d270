// The voice update: final volume, panning and frequency, envelope cursors, fade-out and auto-vibrato.
// Most cases set a voice's fields directly and run UpdateVoice on it alone.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/muldiv.h"
#include "player/pitch_scale.h"
#include "player/tables.h"
#include "support/engine_song.h"

namespace {

constexpr uint32_t kC5Speed = 8363;

class VoiceUpdateTest : public ::testing::Test {
protected:
    // Loads the song and makes voice 0 a held C-5 of instrument 1 and sample 1, about to start.
    Voice& Prepare(const ItSong& song) {
        module = StartSong(driver, song);
        EXPECT_TRUE(module);
        Voice& v = module->voices[0];
        v.instrument = &module->song.instruments[0];
        v.sample = &module->song.samples[0];
        v.startPending = 1;
        v.keyOn = 1;
        v.volume = 64;
        v.channelVolume = 64;
        v.pan = 32;
        v.pitch = 65536;
        return v;
    }
    Voice& Prepare() { return Prepare(EngineSong()); }

    void Update(Voice& v, int ticks) {
        for (int i = 0; i < ticks; ++i) v.UpdateVoice();
    }

    // The volume envelope's position before each of `updates` updates, run one at a time.
    static std::vector<int> VolumePositions(Voice& v, int updates) {
        std::vector<int> positions;
        for (int i = 0; i < updates; ++i) {
            positions.push_back(v.volumeCursor.position);
            v.UpdateVoice();
        }
        return positions;
    }

    RecordedVoice& Recorded() { return driver.voices[0]; }

    RecordingDriver driver;
    std::unique_ptr<ItModule> module;
};

ItEnvelope Envelope(uint8_t flags, std::vector<ItEnvelopeNode> nodes) {
    ItEnvelope envelope;
    envelope.flags = flags;
    envelope.nodes = std::move(nodes);
    return envelope;
}

TEST_F(VoiceUpdateTest, FullVolumeIs255AndHalfGlobalVolume127) {
    for (const auto& [globalVolume, expected] : {std::pair{128, 255}, std::pair{64, 127}}) {
        ItSong song = EngineSong();
        song.globalVolume = static_cast<uint8_t>(globalVolume);
        Voice& v = Prepare(song);
        Update(v, 1);
        EXPECT_EQ(Recorded().volume, expected) << "global volume " << globalVolume;
        EXPECT_EQ(Recorded().playCount, 1);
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
TEST_F(VoiceUpdateTest, FinalVolumeDropsItsLowBitsBetweenTheTwoProducts) {
    const VolumeOrderCase cases[] = {{1, 65, 64, 0}, {2, 65, 64, 1}, {1, 128, 128, 3}, {64, 128, 128, 255}};
    for (const VolumeOrderCase& c : cases) {
        ItSong song = EngineSong();
        song.samples[0].globalVolume = c.sampleGlobalVolume;
        song.instruments[0].globalVolume = c.instrumentGlobalVolume;
        song.globalVolume = c.globalVolume;
        Voice& v = Prepare(song);
        Update(v, 1);
        EXPECT_EQ(Recorded().volume, c.expected) << int(c.sampleGlobalVolume) << " * " << int(c.instrumentGlobalVolume)
                                                 << " * " << int(c.globalVolume);
    }
}

TEST_F(VoiceUpdateTest, StartTakesTheSampleAndTheInstrument) {
    ItSong song = EngineSong();
    song.instruments[0].newNoteAction = ACTION_NOTE_FADE;
    song.samples[0].globalVolume = 48;
    Voice& v = Prepare(song);
    v.fadeVolume = 7;
    Update(v, 1);
    EXPECT_EQ(v.startPending, 0);
    EXPECT_EQ(v.fadeVolume, 1024);
    EXPECT_EQ(v.sampleGlobalVolume, 48);
    EXPECT_EQ(v.instrumentGlobalVolume, 128);
    EXPECT_EQ(v.newNoteAction, ACTION_NOTE_FADE);
    EXPECT_EQ(Recorded().lastPlay.length, uint32_t(kEngineSampleFrames));
    EXPECT_EQ(Recorded().stopCount, 1) << "the driver voice is stopped before it plays";
}

TEST_F(VoiceUpdateTest, NoStartWithoutInstrumentOrSample) {
    Voice& v = Prepare();
    v.sample = nullptr;
    Update(v, 1);
    EXPECT_EQ(v.startPending, 1);
    EXPECT_EQ(Recorded().playCount, 0);
    EXPECT_EQ(Recorded().frequency, -1) << "no frequency without a sample";
}

TEST_F(VoiceUpdateTest, OffsetAtOrBeyondTheSampleStartsAtZero) {
    for (const auto& [offset, expected] : {std::pair{63u, 63u}, std::pair{64u, 0u}, std::pair{100000u, 0u}}) {
        Voice& v = Prepare();
        v.startOffset = offset;
        Update(v, 1);
        EXPECT_EQ(Recorded().lastPlay.start, expected) << "offset " << offset;
    }
}

struct PanCase {
    uint8_t pan;
    int8_t envelope;
    int32_t expected;
};

TEST_F(VoiceUpdateTest, PanningEnvelopeMovesThePanWithinTheRoomToTheNearerSide) {
    const PanCase cases[] = {{0, 32, 0},   {0, -32, 0},  {64, -32, 255}, {64, 32, 255}, {32, 32, 255},
                             {32, -32, 0}, {16, -8, 48}, {16, -9, 44},   {32, 0, 128},  {48, 8, 208}};
    for (const PanCase& c : cases) {
        ItSong song = EngineSong();
        song.instruments[0].panningEnvelope =
            Envelope(ENVELOPE_ON, {{static_cast<uint8_t>(c.envelope), 0}, {static_cast<uint8_t>(c.envelope), 10}});
        Voice& v = Prepare(song);
        v.pan = c.pan;
        Update(v, 1);
        EXPECT_EQ(Recorded().panning, c.expected) << "pan " << int(c.pan) << " envelope " << int(c.envelope);
    }
}

TEST_F(VoiceUpdateTest, FrequencyIsThePitchTimesTheC5Rate) {
    Voice& v = Prepare();
    v.pitch = notePitchTable[72];
    Update(v, 1);
    EXPECT_EQ(Recorded().frequency, 2 * kC5Speed);
}

TEST_F(VoiceUpdateTest, PitchEnvelopeScalesThroughTheSlideTablesAndStopsAt16Semitones) {
    const int64_t down16 = MulDiv(kC5Speed, slideDownTable[256], 65536);
    const int64_t up16 = MulDiv(kC5Speed, slideUpTable[256], 65536);
    // Node values are stored as eighths of the table's 1/16 semitones.
    const std::pair<int8_t, int64_t> cases[] = {{-32, down16}, {-100, down16}, {32, up16}, {127, up16},
                                                {4, MulDiv(kC5Speed, slideUpTable[32], 65536)}};
    for (const auto& [node, expected] : cases) {
        ItSong song = EngineSong();
        song.instruments[0].pitchEnvelope =
            Envelope(ENVELOPE_ON, {{static_cast<uint8_t>(node), 0}, {static_cast<uint8_t>(node), 4}});
        Voice& v = Prepare(song);
        Update(v, 1);
        EXPECT_EQ(Recorded().frequency, expected) << "node " << int(node);
    }
    EXPECT_EQ(down16, 3319);
}

TEST_F(VoiceUpdateTest, FrequencySaturatesInsteadOfOverflowing) {
    ItSong song = EngineSong();
    song.samples[0].c5Speed = 0xFFFFFFFF;
    song.instruments[0].pitchEnvelope = Envelope(ENVELOPE_ON, {{127, 0}});
    Voice& v = Prepare(song);
    v.pitch = notePitchTable[119];
    Update(v, 1);
    EXPECT_EQ(Recorded().frequency, int64_t(kPitchCeiling));
}

TEST_F(VoiceUpdateTest, SustainOnOneNodeHoldsItsValueUntilRelease) {
    ItSong song = EngineSong();
    ItEnvelope& envelope = song.instruments[0].volumeEnvelope;
    envelope = Envelope(ENVELOPE_ON | ENVELOPE_SUSTAIN, {{64, 0}, {32, 4}, {0, 8}});
    envelope.sustainBegin = envelope.sustainEnd = 1;
    Voice& v = Prepare(song);
    Update(v, 20);
    EXPECT_EQ(v.envelopeVolume, 32);
    EXPECT_EQ(v.volumeCursor.position, 4);
    EXPECT_EQ(v.fading, 0);
    v.keyOn = 0;
    Update(v, 4);
    EXPECT_FALSE(v.volumeCursor.Ended());
    EXPECT_EQ(v.fading, 0) << "without a loop the fade waits for the envelope's end";
    EXPECT_EQ(v.fadeVolume, 1024);
    Update(v, 1);
    EXPECT_TRUE(v.volumeCursor.Ended());
    EXPECT_EQ(v.envelopeVolume, 0);
    EXPECT_EQ(v.fading, 1);
}

struct EnvelopeWalkCase {
    const char* name;
    uint8_t flags;
    std::vector<ItEnvelopeNode> nodes;  // nodes past nodeCount are stored but not in use
    uint8_t nodeCount;
    uint8_t loopBegin, loopEnd, sustainBegin, sustainEnd;
    std::vector<int> positions;  // the volume envelope's position before each update, key held
};

std::ostream& operator<<(std::ostream& out, const EnvelopeWalkCase& c) { return out << c.name; }

class EnvelopeWalk : public VoiceUpdateTest, public ::testing::WithParamInterface<EnvelopeWalkCase> {};

// Loop and sustain nodes are taken by their stored ticks, whether the nodes are in use or not.
TEST_P(EnvelopeWalk, FollowsTheTicksOfItsLoopNodes) {
    const EnvelopeWalkCase& c = GetParam();
    ItSong song = EngineSong();
    ItEnvelope& envelope = song.instruments[0].volumeEnvelope;
    envelope = Envelope(c.flags, c.nodes);
    envelope.nodeCount = c.nodeCount;
    envelope.loopBegin = c.loopBegin;
    envelope.loopEnd = c.loopEnd;
    envelope.sustainBegin = c.sustainBegin;
    envelope.sustainEnd = c.sustainEnd;
    Voice& v = Prepare(song);
    EXPECT_EQ(VolumePositions(v, int(c.positions.size())), c.positions);
    EXPECT_FALSE(v.volumeCursor.Ended()) << "a loop keeps the envelope from ending";
}

INSTANTIATE_TEST_SUITE_P(
    Loops, EnvelopeWalk,
    ::testing::Values(
        EnvelopeWalkCase{"LoopOverNodesInUse", ENVELOPE_ON | ENVELOPE_LOOP, {{64, 0}, {32, 2}, {16, 4}}, 3,
                         1, 2, 0, 0, {0, 1, 2, 3, 4, 2, 3}},
        // Node 5 is not in use and stored at tick 0: the loop holds the envelope at tick 4 (value 32).
        EnvelopeWalkCase{"LoopEndOnAnUnusedNode", ENVELOPE_ON | ENVELOPE_LOOP, {{64, 0}, {32, 4}, {48, 8}}, 3,
                         1, 5, 0, 0, {0, 4, 4, 4, 4}},
        EnvelopeWalkCase{"SustainOnUnusedNodes",
                         ENVELOPE_ON | ENVELOPE_SUSTAIN,
                         {{64, 0}, {48, 2}, {32, 4}, {16, 6}, {0, 0}, {0, 0}, {0, 0}, {0, 3}, {0, 0}, {0, 5}},
                         4, 0, 0, 7, 9, {0, 1, 2, 3, 4, 5, 3, 4, 5, 3}},
        // An index past the 25 stored nodes names none: it is taken as the last one (here at tick 0).
        EnvelopeWalkCase{"LoopEndPastTheRecord", ENVELOPE_ON | ENVELOPE_LOOP, {{64, 0}, {32, 4}, {48, 8}}, 3,
                         1, 200, 0, 0, {0, 4, 4, 4}}),
    [](const ::testing::TestParamInfo<EnvelopeWalkCase>& param) { return std::string(param.param.name); });

// While the key is held the sustain loop alone counts, even past the end of the normal loop; after
// the release the normal loop takes the position back at once, and the looping envelope lets the fade begin.
TEST_F(VoiceUpdateTest, HeldKeyFollowsTheSustainLoopAndReleaseTheNormalLoop) {
    ItSong song = EngineSong();
    ItEnvelope& envelope = song.instruments[0].volumeEnvelope;
    envelope = Envelope(ENVELOPE_ON | ENVELOPE_LOOP | ENVELOPE_SUSTAIN, {{64, 0}, {48, 2}, {32, 4}, {16, 6}, {0, 8}});
    envelope.loopBegin = 0;
    envelope.loopEnd = 1;
    envelope.sustainBegin = 2;
    envelope.sustainEnd = 3;
    Voice& v = Prepare(song);
    EXPECT_EQ(VolumePositions(v, 10), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 4, 5, 6}));
    EXPECT_EQ(v.fading, 0);
    v.keyOn = 0;
    EXPECT_EQ(VolumePositions(v, 6), (std::vector<int>{4, 0, 1, 2, 0, 1}));
    EXPECT_FALSE(v.volumeCursor.Ended());
    EXPECT_EQ(v.fading, 1);
}

TEST_F(VoiceUpdateTest, EnvelopeWithoutLoopsStartsTheFadeAtItsEndEvenWhileHeld) {
    ItSong song = EngineSong();
    song.instruments[0].fadeOut = 100;
    song.instruments[0].volumeEnvelope = Envelope(ENVELOPE_ON, {{64, 0}, {40, 4}});
    Voice& v = Prepare(song);
    Update(v, 4);
    EXPECT_EQ(v.fading, 0);
    Update(v, 1);
    EXPECT_EQ(v.fading, 1);
    EXPECT_EQ(v.fadeVolume, 924) << "the fade starts in the update that reached the end";
    EXPECT_EQ(v.envelopeVolume, 40);
}

TEST_F(VoiceUpdateTest, NoteOffWithoutEnvelopeFadesByFadeOutPerTick) {
    ItSong song = EngineSong();
    song.instruments[0].fadeOut = 256;
    Voice& v = Prepare(song);
    Update(v, 3);
    EXPECT_EQ(v.fadeVolume, 1024);
    v.keyOn = 0;
    std::vector<int> fades;
    for (int i = 0; i < 5; ++i) {
        Update(v, 1);
        fades.push_back(v.fadeVolume);
    }
    EXPECT_EQ(fades, (std::vector<int>{768, 512, 256, 0, 0}));
    EXPECT_EQ(Recorded().keyHeld, false);
}

TEST_F(VoiceUpdateTest, FadeOutZeroKeepsFullVolume) {
    Voice& v = Prepare();
    v.keyOn = 0;
    Update(v, 50);
    EXPECT_EQ(v.fading, 1);
    EXPECT_EQ(v.fadeVolume, 1024);
}

TEST_F(VoiceUpdateTest, AutoVibratoDepthGrowsByRateOver256PerTick) {
    ItSong song = EngineSong();
    song.samples[0].vibratoDepth = 8;
    song.samples[0].vibratoRate = 64;
    song.samples[0].vibratoSpeed = 0;
    Voice& v = Prepare(song);
    Update(v, 3);
    EXPECT_EQ(v.autoVibratoSweep >> 8, 0);
    Update(v, 1);
    EXPECT_EQ(v.autoVibratoSweep >> 8, 1);
    Update(v, 28);
    EXPECT_EQ(v.autoVibratoSweep >> 8, 8);
    Update(v, 100);
    EXPECT_EQ(v.autoVibratoSweep >> 8, 8);
    EXPECT_EQ(Recorded().frequency, kC5Speed) << "speed 0 leaves the pitch alone";
}

TEST_F(VoiceUpdateTest, AutoVibratoMovesThePitchByDepthTimesWaveform) {
    ItSong song = EngineSong();
    song.samples[0].vibratoDepth = 8;
    song.samples[0].vibratoRate = 64;
    song.samples[0].vibratoSpeed = 1;
    song.samples[0].vibratoWaveform = 2;  // square: 64 for the first half
    Voice& v = Prepare(song);
    Update(v, 4);
    EXPECT_EQ(Recorded().frequency, kC5Speed) << "depth 1 * 64 >> 8 is no step";
    Update(v, 28);
    EXPECT_EQ(Recorded().frequency, ScalePitch(kC5Speed, slideUpTable[2])) << "full depth: 8 * 64 >> 8";
}

TEST_F(VoiceUpdateTest, RandomWaveformDrawsOncePerTickAfterTheStartsDraw) {
    ItSong song = EngineSong();
    song.samples[0].vibratoDepth = 64;
    song.samples[0].vibratoRate = 255;
    song.samples[0].vibratoSpeed = 4;
    song.samples[0].vibratoWaveform = 3;
    Voice& v = Prepare(song);
    RandomGenerator expected = module->random;
    Update(v, 5);
    for (int i = 0; i < 6; ++i) expected.Next();  // VaryVolume at the start, then one per tick
    EXPECT_EQ(module->random.Next(), expected.Next());
}

TEST_F(VoiceUpdateTest, MissingInstrumentGivesNeutralEnvelopeValues) {
    ItSong song = EngineSong();
    song.instruments[0].volumeEnvelope = Envelope(ENVELOPE_ON, {{0, 0}, {0, 100}});
    song.instruments[0].panningEnvelope = Envelope(ENVELOPE_ON, {{32, 0}, {32, 100}});
    song.instruments[0].pitchEnvelope = Envelope(ENVELOPE_ON, {{32, 0}, {32, 100}});
    Voice& v = Prepare(song);
    Update(v, 1);
    EXPECT_EQ(Recorded().volume, 0);
    v.instrument = nullptr;  // as a retrigger after the instrument number was set to 0 leaves it
    v.keyOn = 0;
    Update(v, 3);
    EXPECT_EQ(v.envelopeVolume, 64);
    EXPECT_EQ(Recorded().volume, 255);
    EXPECT_EQ(Recorded().panning, 128);
    EXPECT_EQ(Recorded().frequency, kC5Speed);
    EXPECT_EQ(v.fadeVolume, 1024) << "no instrument, no fade-out";
}

TEST(EnvelopeCursor, StoredEndedBitReadsAsEndedFromTheStart) {
    VolumeEnvelope envelope;
    envelope.flags = ENVELOPE_ON | EnvelopeCursor::ENDED;
    envelope.nodeCount = 2;
    envelope.nodes[1].tick = 5;
    EnvelopeCursor cursor;
    EXPECT_EQ(cursor.Position(), 0xFFFF);
    cursor.Begin(envelope);
    EXPECT_TRUE(cursor.Ended());
    EXPECT_EQ(cursor.Position(), 0);
    for (int i = 0; i < 9; ++i) cursor.Advance(1);
    EXPECT_EQ(cursor.Position(), 5);
}

}  // namespace

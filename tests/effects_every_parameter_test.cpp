// Every command and volume-column value with every parameter, from extreme channel states: the
// results stay within their ranges (and, under the sanitizers, no table is read outside its bounds).
// Field access stays here: each of the thousands of cases starts from an extreme state set afresh
// (every memory cleared, a pitch of 1 or 2^31 - 1 with its portamento target just beside it), which a
// song reaches only after long runs of slides if at all; and the ranges are checked on the channel's
// and the module's own fields, which the voice update holds to their ranges again before the driver is
// sent anything, so an out-of-range value would not show there.

#include <gtest/gtest.h>

#include "support/effect_channel.h"

namespace {

constexpr uint8_t kSpeed = 4;

struct Extreme {
    uint8_t level;   // volume, channel volume, pan and the memories
    uint32_t pitch;  // channel pitch and portamento target
};

// One fixture serves every case: levels, pitches and memories start afresh; positions and counters
// carry over from the case before, which only varies the starting points.
void Prepare(EffectChannel& fixture, const Extreme& extreme) {
    Channel& channel = fixture.Get();
    for (uint8_t* memory : {&channel.panSlideMemory, &channel.volumeSlideMemory, &channel.channelVolumeSlideMemory,
                            &channel.pitchSlideMemory, &channel.tempoMemory, &channel.globalVolumeSlideMemory,
                            &channel.volumeColumnVolumeMemory, &channel.volumeColumnPitchMemory,
                            &channel.retriggerMemory, &channel.tremorMemory, &channel.arpeggioMemory})
        *memory = 0;
    channel.volume = channel.channelVolume = channel.pan = channel.channelPan = extreme.level;
    channel.pitch = extreme.pitch;
    channel.portaTarget = extreme.pitch == 0 ? 1 : extreme.pitch - 1;
    channel.vibratoWaveform = channel.tremoloWaveform = 0;
    SequencerState& sequencer = fixture.State().sequencer;
    sequencer.globalVolume = static_cast<uint8_t>(2 * extreme.level);
    sequencer.tempo = 125;
    sequencer.speed = kSpeed;
}

void ExpectWithinRanges(EffectChannel& fixture) {
    const Channel& channel = fixture.Get();
    const SequencerState& sequencer = fixture.State().sequencer;
    EXPECT_LE(channel.volume, 64);
    EXPECT_LE(channel.channelVolume, 64);
    EXPECT_LE(channel.pan, 64);
    EXPECT_LE(channel.channelPan, 64);
    EXPECT_TRUE(!channel.volumeOverridden || channel.volumeOverride <= 64);
    EXPECT_LE(sequencer.globalVolume, 128);
    EXPECT_GE(sequencer.tempo, 32);
    EXPECT_NE(sequencer.speed, 0);
    EXPECT_LE(channel.pitch, 0x7FFFFFFFu);
}

const Extreme kExtremes[] = {{0, 1}, {64, 0x7FFFFFFF}, {32, 65536}};

TEST(EveryParameter, CommandsKeepTheirRanges) {
    EffectChannel fixture;
    for (const Extreme& extreme : kExtremes) {
        for (int command = 1; command <= 25; ++command) {
            for (int parameter = 0; parameter < 256; ++parameter) {
                SCOPED_TRACE(testing::Message() << "command " << command << " parameter " << parameter);
                Prepare(fixture, extreme);
                fixture.RunRow({-1, command, parameter}, kSpeed);
                // a second row with parameter 0 runs on the memories just learnt
                fixture.RunRow({-1, command, 0}, kSpeed);
                ExpectWithinRanges(fixture);
            }
        }
    }
}

TEST(EveryParameter, VolumeColumnValuesKeepTheirRanges) {
    EffectChannel fixture;
    for (const Extreme& extreme : kExtremes) {
        for (int value = 0; value < 256; ++value) {
            SCOPED_TRACE(testing::Message() << "volume column " << value);
            Prepare(fixture, extreme);
            fixture.RunRow({value, -1, 0}, kSpeed);
            ExpectWithinRanges(fixture);
        }
    }
}

}  // namespace

// The real modules play through their effects: many minutes of ticks without a fault, with the song
// state that effects change kept within its bounds.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/file_bytes.h"
#include "support/it_loading.h"
#include "support/real_modules.h"
#include "support/recording_driver.h"

namespace {

// About six minutes at the default tempo: every song here loops at least once.
constexpr int kTicks = 20000;

TEST(EffectsOnRealModules, KeepTheSongStateWithinBounds) {
    SKIP_WITHOUT_REAL_MODULES();
    int played = 0;
    for (const std::string& path : RealModulePaths()) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        RecordingDriver driver;
        std::string failure;
        auto module = LoadItModule(driver, bytes, nullptr, &failure);
        // Songs the loader refuses (compressed samples) are the loader tests' concern.
        if (!module) {
            ASSERT_FALSE(failure.empty());
            continue;
        }
        ++played;
        driver.PlayStart();
        module->Start();
        for (RecordedVoice& voice : driver.voices) voice.playing = 1;
        const uint8_t globalVolumeLimit = std::max<uint8_t>(128, module->SongRecords().initialGlobalVolume);
        bool tempoChanged = false, speedChanged = false;
        for (int t = 0; t < kTicks; ++t) {
            module->HandleTick();
            const Song& song = module->SongRecords();
            const PlaybackState& m = module->State();
            tempoChanged |= m.sequencer.tempo != song.initialTempo;
            speedChanged |= m.sequencer.speed != song.initialSpeed;
            ASSERT_TRUE(m.sequencer.tempo == song.initialTempo || m.sequencer.tempo >= kMinTempo) << "tick " << t;
            ASSERT_TRUE(m.sequencer.speed != 0 || song.initialSpeed == 0) << "tick " << t;
            ASSERT_LE(m.sequencer.globalVolume, globalVolumeLimit) << "tick " << t;
            for (int ch = 0; ch < kChannelCount; ++ch) {
                const Channel& channel = m.channels[ch];
                ASSERT_LE(channel.volume, 64) << "channel " << ch << " tick " << t;
                ASSERT_LE(channel.channelVolume, std::max<uint8_t>(64, song.initialChannelVolume[ch]))
                    << "channel " << ch << " tick " << t;
                if (channel.volumeOverridden) {
                    ASSERT_LE(channel.volumeOverride, 64) << "channel " << ch;
                }
            }
        }
        ASSERT_EQ(driver.badVoiceHandleCount, 0);
        RecordProperty(path.substr(path.find_last_of('/') + 1),
                       std::string(tempoChanged ? "tempo changes" : "fixed tempo") +
                           (speedChanged ? ", speed changes" : ", fixed speed"));
    }
    EXPECT_GT(played, 0);
}

}  // namespace

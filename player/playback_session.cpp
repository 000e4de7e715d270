/*
 * Brings a driver and a module up for playback and takes them down again. Open settles the sound
 * first, because both the driver and the load options depend on it, then sets up the driver
 * further from the loaded module's rules. Close and the destructor both pass through Halt, so the
 * module still exists when it is stopped.
 */
#include "player/playback_session.h"

#include <mutex>

#include "drivers/mixer.h"
#include "player/it_loader.h"
#include "player/it_module.h"

namespace {

// The tracker plays every file it saved, stereo samples as they are, and mixes by its own stereo and
// ping-pong turns, which the floating-point pass alone has room for.
Sound SoundFor(Playback playback, const Sound& asked) {
    Sound sound = asked;
    if (playback == Playback::Tracker) {
        sound.stereoSamples = true;
        sound.panLaw = PanLaw::Tracker;
        sound.pingPong = PingPong::Tracker;
    }
    return sound;
}

}  // namespace

PlaybackSession::PlaybackSession(MixerDriver& driverIn) : driver(driverIn) {}

PlaybackSession::~PlaybackSession() {
    Halt();
    module.reset();
}

ItModule& PlaybackSession::Open(QINPUT& input, const LoadOptions& options, const Sound& asked, Playback playback) {
    driver.Init();
    const Sound sound = SoundFor(playback, asked);
    driver.SetSound(sound);
    LoadOptions loading = options;
    loading.stereoSamples = sound.stereoSamples;
    loading.fullFormat = options.fullFormat || playback == Playback::Tracker;
    module = ItLoad(driver, input, loading, playback);
    const PlaybackRules& rules = module->Rules();
    if (rules.HearsEveryVoice()) driver.voiceCount = uint16_t(rules.VoiceCount());
    if (rules.MixesAtMixingVolume()) driver.SetMixingVolume(module->SongRecords().mixVolume);
    return *module;
}

void PlaybackSession::Play() {
    driver.PlayStart();
    // Set before Start, so that if Start throws, a later Halt still stops the module and the
    // driver.
    playing = true;
    std::unique_lock<std::mutex> noTick = driver.HoldTicks();
    module->Start();
}

void PlaybackSession::Halt() {
    // Also covers a session whose first Open failed, where module is still null.
    if (!playing) return;
    {
        // The hold ends with this block, before PlayStop is called.
        std::unique_lock<std::mutex> noTick = driver.HoldTicks();
        module->Stop();
    }
    driver.PlayStop();
    playing = false;
}

void PlaybackSession::Close() {
    Halt();
    module.reset();
    driver.Exit();
}

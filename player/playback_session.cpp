#include "player/playback_session.h"

#include <mutex>

#include "drivers/mixer.h"
#include "player/it_loader.h"
#include "player/it_module.h"

PlaybackSession::PlaybackSession(MixerDriver& driverIn) : driver(driverIn) {}

PlaybackSession::~PlaybackSession() {
    Halt();
    module.reset();
}

ItModule& PlaybackSession::Open(QINPUT& input, const LoadOptions& options, const Sound& sound, Playback playback) {
    driver.Init();
    driver.SetSound(sound);
    LoadOptions loading = options;
    loading.stereoSamples = sound.stereoSamples;
    // The tracker plays every file it saved.
    if (playback == Playback::Tracker) loading.fullFormat = true;
    module = ItLoad(driver, input, loading, playback);
    return *module;
}

void PlaybackSession::Play() {
    driver.PlayStart();
    playing = true;
    std::unique_lock<std::mutex> noTick = driver.HoldTicks();
    module->Start();
}

void PlaybackSession::Halt() {
    if (!playing) return;
    {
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

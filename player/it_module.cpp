#include "player/it_module.h"

#include "drivers/driver.h"
#include "player/tick_context.h"

ItModule::ItModule(Driver* driverIn, QINPUT* inputIn, const LoadOptions& options)
    : Module(driverIn, inputIn), song(*driverIn, *inputIn, options) {
    // The song is read: the stream may end with the caller's scope.
    input = nullptr;
}

ItModule::~ItModule() { Stop(); }

void ItModule::Start() {
    if (started.load()) return;
    for (int i = 0; i < kEngineVoiceCount; ++i) {
        Voice& voice = state.voices[i];
        voice.Reset();
        voice.driverVoice = song.initialChannelPan[i] == kPanByteNoDriverVoice ? -1 : driver->VoiceAlloc();
        state.channels[i].Reset(song.initialChannelVolume[i], song.initialChannelPan[i]);
    }
    state.sequencer.Start(song);
    driver->SetBpm(state.sequencer.tempo);
    started.store(1);
}

void ItModule::Stop() {
    if (!started.load()) return;
    for (const Voice& voice : state.voices) driver->VoiceFree(voice.driverVoice);
    started.store(0);
}

void ItModule::HandleTick() noexcept {
    if (!started.load()) return;
    state.sequencer.AdvanceTick(song);
    for (Voice& voice : state.voices) voice.UpdateActive(*driver);
    state.activeVoiceCount = 0;
    for (const Voice& voice : state.voices) state.activeVoiceCount += voice.active ? 1 : 0;
    TickContext tick{song, state, *driver};
    for (int32_t currentChannel = 0; currentChannel < kChannelCount; ++currentChannel)
        StepChannel(tick, currentChannel);
    // A voice without a driver voice is never chosen for a note: it stays as Start left it, silent and
    // unbound, and its update would send nothing and change nothing that is ever read.
    for (Voice& voice : state.voices)
        if (voice.driverVoice >= 0) voice.UpdateVoice(song, state.sequencer.globalVolume, *driver, state.random);
    driver->SetBpm(state.sequencer.tempo);
}


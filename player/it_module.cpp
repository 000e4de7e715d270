#include "player/it_module.h"

#include "drivers/driver.h"
#include "player/tick_context.h"

ItModule::ItModule(Driver* driverIn, QINPUT* inputIn, const LoadOptions& options, Playback playback)
    : Module(driverIn, inputIn), song(*driverIn, *inputIn, options), rules(playback, song.flags) {
    // The song is read: the stream may end with the caller's scope.
    input = nullptr;
}

ItModule::~ItModule() { Stop(); }

void ItModule::Start() {
    if (started.load()) return;
    state.voiceCount = rules.VoiceCount();
    for (int i = 0; i < state.voiceCount; ++i) {
        Voice& voice = state.voices[i];
        voice.Reset();
        // Voice i and channel i share the header's pan byte; the voices past the channels have none.
        const bool noDriverVoice = i < kChannelCount && song.initialChannelPan[i] == kPanByteNoDriverVoice;
        voice.driverVoice = noDriverVoice ? -1 : driver->VoiceAlloc();
    }
    for (int ch = 0; ch < kChannelCount; ++ch)
        state.channels[ch].Reset(song.initialChannelVolume[ch], song.initialChannelPan[ch], rules);
    state.sequencer.Start(song);
    driver->SetBpm(state.sequencer.tempo);
    started.store(1);
}

void ItModule::Stop() {
    if (!started.load()) return;
    for (int i = 0; i < state.voiceCount; ++i) driver->VoiceFree(state.voices[i].driverVoice);
    started.store(0);
}

void ItModule::HandleTick() noexcept {
    if (!started.load()) return;
    Voice* const voices = state.voices;
    const int32_t voiceCount = state.voiceCount;
    state.sequencer.AdvanceTick(song);
    for (int i = 0; i < voiceCount; ++i) voices[i].UpdateActive(*driver);
    state.activeVoiceCount = 0;
    for (int i = 0; i < voiceCount; ++i) state.activeVoiceCount += voices[i].active ? 1 : 0;
    TickContext tick{song, rules, state, *driver};
    // A channel past the last one that the patterns fill never meets an event: it stays as Start left it,
    // with no voice.
    for (int32_t currentChannel = 0; currentChannel < song.channelsUsed; ++currentChannel)
        StepChannel(tick, currentChannel);
    // A voice without a driver voice is never chosen for a note: it stays as Start left it, silent and
    // unbound, and its update would send nothing and change nothing that is ever read; nor would an idle
    // one's.
    for (int i = 0; i < voiceCount; ++i)
        if (voices[i].driverVoice >= 0 && !voices[i].Idle(song, *driver))
            voices[i].UpdateVoice(song, state.sequencer.globalVolume, *driver, state.random, rules);
    driver->SetBpm(state.sequencer.tempo);
}


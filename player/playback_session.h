#pragma once

#include <memory>

#include "drivers/sound.h"
#include "loaders/load_options.h"
#include "player/playback_rules.h"

class ItModule;
class MixerDriver;
class QINPUT;

// A driver and the module played through it, taken up and down in the one order that is safe: the
// driver's Init, the load (which hands the samples to the driver), PlayStart (which frees every driver
// voice), the module's Start (which takes its driver voices); then the module's Stop, PlayStop (after
// which no tick runs), the module destroyed (its samples given back) and Exit. Start and Stop run while
// the driver holds its ticks back. The driver is the caller's; the session owns the module.
class PlaybackSession {
public:
    explicit PlaybackSession(MixerDriver& driverIn);
    // Takes down what is still up in the same order, but calls no Exit: after a failure the device
    // stays open until the program ends.
    ~PlaybackSession();
    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    // Init, the sound set on the driver, then the module through the IT loader, which keeps stereo samples
    // stereo when the sound does, to be played by the rules of `playback`; raises the device's and the
    // loader's QuovelException. Tracker playback loads the full format whatever the options, keeps stereo
    // samples stereo and mixes by the tracker's pan law, in floating point whatever the sound, on a driver
    // voice for each of its voices at the song's mixing volume.
    ItModule& Open(QINPUT& input, const LoadOptions& options, const Sound& sound = Sound{},
                   Playback playback = Playback::Player);
    // PlayStart, then the module's Start: ticks run from here on.
    void Play();
    // The module's Stop, then PlayStop: when it returns no tick runs, and none starts.
    void Halt();
    // The module destroyed, then Exit.
    void Close();

private:
    MixerDriver& driver;
    std::unique_ptr<ItModule> module;
    bool playing = false;
};

#pragma once

#include "drivers/mixer.h"

// A mixer without a device: renders into memory through MixBytes, in the output format the wave
// output driver asks for, so that its frames are the ones the device would be given. Used by the
// offline renderer, the tests and the benchmarks.
class OfflineDriver : public MixerDriver {
public:
    explicit OfflineDriver(MixingPass pass = MixingPass::Fast) : MixerDriver(pass) {}
    void Init() override;
    // Nothing to poll: frames are rendered when the user asks for them.
    void Update() override {}
};

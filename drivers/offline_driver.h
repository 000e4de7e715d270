#pragma once

#include "drivers/mixer.h"
#include "drivers/output_format.h"

// A mixer without a device: renders into memory through MixBytes, in the output format the wave
// output driver asks for, so that its frames are the ones the device would be given. Used by the
// offline renderer, the tests and the benchmarks.
class OfflineDriver : public MixerDriver {
public:
    // rate and format: the output frames per second and the OUTPUT_* flags that Init chooses; the ticks'
    // lengths follow the rate, so that a song lasts as many seconds at any rate.
    explicit OfflineDriver(int32_t rate = kOutputMixRate, uint16_t format = kOutputFormat,
                           IntegerLoop loop = IntegerLoop::Fast)
        : MixerDriver(loop), rateAtInit(rate), formatAtInit(format) {}
    void Init() override;
    // Nothing to poll: frames are rendered when the user asks for them.
    void Update() override {}

private:
    int32_t rateAtInit;
    uint16_t formatAtInit;
};

#include "drivers/offline_driver.h"

#include "drivers/output_format.h"

void OfflineDriver::Init() {
    mixRate = kOutputMixRate;
    outputFormat = kOutputFormat;
    voiceCount = kOutputVoiceCount;
    MixerDriver::Init();
}

#include "drivers/offline_driver.h"

void OfflineDriver::Init() {
    mixRate = rateAtInit;
    outputFormat = kOutputFormat;
    voiceCount = kOutputVoiceCount;
    MixerDriver::Init();
}

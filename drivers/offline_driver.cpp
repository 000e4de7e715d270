/*
 * Restores the constructor's rate and format before the base Init runs.
 */
#include "drivers/offline_driver.h"

void OfflineDriver::Init() {
    mixRate = rateAtInit;
    outputFormat = formatAtInit;
    voiceCount = kOutputVoiceCount;
    MixerDriver::Init();
}

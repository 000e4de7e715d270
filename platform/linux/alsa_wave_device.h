#pragma once

#include "platform/wave_device.h"

// The process's ALSA device, reached when no other device is installed.
WaveDevice& AlsaWaveDeviceInstance();

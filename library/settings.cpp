#include "library/settings.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr int kDefaultRate = 44100;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 65535;  // the mixer takes the rate as a 16-bit number
constexpr int kLoopForever = -1;
constexpr unsigned kKnownFlags = TARNEL_FULL_FORMAT;
// The settings of the first library whose struct carried its size: a caller's struct holds them all.
constexpr size_t kFirstSettingsSize = offsetof(tarnel_settings, channels) + sizeof(int);

bool Valid(const tarnel_settings& settings) {
    return settings.sample_rate >= kLowestRate && settings.sample_rate <= kHighestRate &&
           settings.repeats >= kLoopForever && (settings.flags & ~kKnownFlags) == 0 &&
           (settings.channels == 1 || settings.channels == 2) && settings.subsong >= 0;
}

}  // namespace

extern "C" void tarnel_settings_init(tarnel_settings* settings) noexcept {
    if (settings == nullptr) return;
    *settings = tarnel_settings{};
    settings->struct_size = sizeof(tarnel_settings);
    settings->sample_rate = kDefaultRate;
    settings->repeats = 0;
    settings->flags = 0;
    settings->channels = 2;
    settings->subsong = 0;
}

bool TakeSettings(const tarnel_settings* given, tarnel_settings* taken) {
    tarnel_settings_init(taken);
    if (given == nullptr) return true;
    if (given->struct_size < kFirstSettingsSize || given->struct_size > sizeof(tarnel_settings)) return false;
    std::memcpy(static_cast<void*>(taken), given, given->struct_size);
    taken->struct_size = sizeof(tarnel_settings);
    return Valid(*taken);
}

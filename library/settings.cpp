/*
 * Merges a caller's settings, whose struct may be shorter than this library's, with the defaults,
 * and translates between the API's plain numbers and the mixer's Sound. TakeSettings writes the
 * defaults, lays the caller's bytes over them and checks only the merged result; SoundOf then
 * reads what passed. The sound defaults come from Sound{} itself, so no second copy of them is
 * kept here.
 */
#include "library/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr int kDefaultRate = 44100;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 65535;  // the mixer takes the rate as a 16-bit number
constexpr int kLoopForever = -1;
// Any bit outside these makes the settings invalid, so a new flag has to be added here to be
// accepted.
constexpr unsigned kKnownFlags = TARNEL_FULL_FORMAT | TARNEL_16BIT_SAMPLES | TARNEL_STEREO_SAMPLES;
constexpr unsigned kSoundFlags = TARNEL_16BIT_SAMPLES | TARNEL_STEREO_SAMPLES;
// The settings of the first library whose struct carried its size: a caller's struct holds them all.
constexpr size_t kFirstSettingsSize = offsetof(tarnel_settings, channels) + sizeof(int);
// Those of 0.3, whose last was the subsong.
constexpr size_t kSettingsSize0_3 = offsetof(tarnel_settings, subsong) + sizeof(int);

// The interpolation test relies on NONE being the lowest number and SINC the highest. The subsong
// has only a lower bound, since no song is at hand to count its subsongs.
bool Valid(const tarnel_settings& settings) {
    return settings.sample_rate >= kLowestRate && settings.sample_rate <= kHighestRate &&
           settings.repeats >= kLoopForever && (settings.flags & ~kKnownFlags) == 0 &&
           (settings.channels == 1 || settings.channels == 2) && settings.subsong >= 0 &&
           settings.interpolation >= TARNEL_INTERPOLATION_NONE && settings.interpolation <= TARNEL_INTERPOLATION_SINC &&
           settings.ramping >= 0 && settings.ramping <= kMostRampFrames && settings.stereo_separation >= 0 &&
           settings.stereo_separation <= kMostStereoSeparation;
}

// The library's names of the mixer's interpolations, in the same order.
Interpolation InterpolationOf(int interpolation) {
    switch (interpolation) {
        case TARNEL_INTERPOLATION_LINEAR: return Interpolation::Linear;
        case TARNEL_INTERPOLATION_CUBIC: return Interpolation::Cubic;
        case TARNEL_INTERPOLATION_SINC: return Interpolation::Sinc;
        default: return Interpolation::Nearest;
    }
}

// The inverse of InterpolationOf; a new interpolation needs a case in both.
int InterpolationNumber(Interpolation interpolation) {
    switch (interpolation) {
        case Interpolation::Linear: return TARNEL_INTERPOLATION_LINEAR;
        case Interpolation::Cubic: return TARNEL_INTERPOLATION_CUBIC;
        case Interpolation::Sinc: return TARNEL_INTERPOLATION_SINC;
        case Interpolation::Nearest: break;
    }
    return TARNEL_INTERPOLATION_NONE;
}

}  // namespace

extern "C" void tarnel_settings_init_sized(tarnel_settings* settings, size_t size) noexcept {
    // Too small a size leaves the struct untouched, and nothing tells the caller.
    if (settings == nullptr || size < kFirstSettingsSize) return;
    tarnel_settings defaults{};
    // The smaller size is recorded, so a caller with a longer struct than this library's still
    // passes the size test in TakeSettings.
    defaults.struct_size = std::min(size, sizeof(tarnel_settings));
    defaults.sample_rate = kDefaultRate;
    defaults.repeats = 0;
    defaults.flags = 0;
    defaults.channels = 2;
    defaults.subsong = 0;
    tarnel_settings_sound(&defaults, TARNEL_SOUND_DEFAULT);
    // Only struct_size bytes are written: a shorter struct is not overrun, and a longer one keeps
    // its tail as it was.
    std::memcpy(static_cast<void*>(settings), &defaults, defaults.struct_size);
}

// The function that programs built against 0.2 and 0.3 call, where tarnel_settings_init was one: the
// settings of 0.3. (0.2's struct lacks the subsong at their end; no size tells the two apart.)
extern "C" void(tarnel_settings_init)(tarnel_settings* settings) noexcept {
    tarnel_settings_init_sized(settings, kSettingsSize0_3);
}

extern "C" tarnel_status tarnel_settings_sound(tarnel_settings* settings, tarnel_sound name) noexcept {
    if (settings == nullptr || (name != TARNEL_SOUND_DEFAULT && name != TARNEL_SOUND_BEST))
        return TARNEL_ERROR_INVALID_ARGUMENT;
    const Sound sound = name == TARNEL_SOUND_BEST ? Sound::Best() : Sound{};
    settings->interpolation = InterpolationNumber(sound.interpolation);
    settings->ramping = sound.rampFrames;
    settings->stereo_separation = sound.stereoSeparation;
    // Both sound flags are cleared first, or going from the best sound back to the default could
    // leave one set; TARNEL_FULL_FORMAT stays.
    settings->flags &= ~kSoundFlags;
    if (sound.sixteenBitSamples) settings->flags |= TARNEL_16BIT_SAMPLES;
    if (sound.stereoSamples) settings->flags |= TARNEL_STEREO_SAMPLES;
    return TARNEL_OK;
}

Sound SoundOf(const tarnel_settings& settings) {
    Sound sound;
    sound.interpolation = InterpolationOf(settings.interpolation);
    sound.sixteenBitSamples = (settings.flags & TARNEL_16BIT_SAMPLES) != 0;
    sound.stereoSamples = (settings.flags & TARNEL_STEREO_SAMPLES) != 0;
    sound.rampFrames = settings.ramping;
    sound.stereoSeparation = settings.stereo_separation;
    return sound;
}

bool TakeSettings(const tarnel_settings* given, tarnel_settings* taken) {
    // The defaults go in first, so a struct ending after channels keeps subsong 0.
    tarnel_settings_init(taken);
    if (given == nullptr) return true;
    // This must precede the copy: the upper bound keeps it inside *taken. A struct_size left at 0
    // is refused too.
    if (given->struct_size < kFirstSettingsSize || given->struct_size > sizeof(tarnel_settings)) return false;
    std::memcpy(static_cast<void*>(taken), given, given->struct_size);
    // The copy brought in the caller's size, but *taken is a full struct.
    taken->struct_size = sizeof(tarnel_settings);
    return Valid(*taken);
}

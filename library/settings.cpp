#include "library/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "library/settings_table.h"

namespace {

// The sizes of tarnel_settings that releases pass: 0.2's, 0.3's as its tarnel_settings_init wrote it
// (without the padding to the struct's end), 0.4's, and this release's, the whole struct as the header
// declares it, so that a field added to it in this release is taken in with it.
constexpr size_t kSettingsSizes[] = {
    offsetof(tarnel_settings, channels) + sizeof(int),
    offsetof(tarnel_settings, subsong) + sizeof(int),
    offsetof(tarnel_settings, stereo_separation) + sizeof(int),
    sizeof(tarnel_settings),
};
// The settings of the first library whose struct carried its size: a caller's struct holds them all.
constexpr size_t kFirstSettingsSize = kSettingsSizes[0];
constexpr size_t kSettingsSize0_3 = kSettingsSizes[1];

constexpr unsigned kSoundFlags = TARNEL_16BIT_SAMPLES | TARNEL_STEREO_SAMPLES;

bool ReleasedSize(size_t size) {
    return std::find(std::begin(kSettingsSizes), std::end(kSettingsSizes), size) != std::end(kSettingsSizes);
}

// Every setting within its range, and no flag that no setting names.
bool Valid(const tarnel_settings& settings) {
    unsigned knownFlags = 0;
    for (int i = 0; i < SettingRowCount(); ++i) {
        const SettingRow& row = SettingRows()[i];
        knownFlags |= row.flag;
        const int value = SettingValue(settings, row);
        if (value < row.minimum || value > row.maximum) return false;
    }
    return (settings.flags & ~knownFlags) == 0;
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

// The defaults of the settings' table, as far as the caller's size reaches.
extern "C" void tarnel_settings_init_sized(tarnel_settings* settings, size_t size) noexcept {
    if (settings == nullptr || size < kFirstSettingsSize) return;
    tarnel_settings defaults{};
    defaults.struct_size = std::min(size, sizeof(tarnel_settings));
    for (int i = 0; i < SettingRowCount(); ++i) SetSettingValue(defaults, SettingRows()[i], SettingRows()[i].default_value);
    std::memcpy(static_cast<void*>(settings), &defaults, defaults.struct_size);
}

// The function that programs built against 0.2 and 0.3 call, where tarnel_settings_init was one: the
// settings of 0.3. (0.2's struct lacks the subsong at their end; no size tells the two apart.)
extern "C" void(tarnel_settings_init)(tarnel_settings* settings) noexcept {
    tarnel_settings_init_sized(settings, kSettingsSize0_3);
}

extern "C" tarnel_status tarnel_settings_sound(tarnel_settings* settings, int name) noexcept {
    if (settings == nullptr || (name != TARNEL_SOUND_DEFAULT && name != TARNEL_SOUND_BEST))
        return TARNEL_ERROR_INVALID_ARGUMENT;
    const Sound sound = name == TARNEL_SOUND_BEST ? Sound::Best() : Sound{};
    settings->interpolation = InterpolationNumber(sound.interpolation);
    settings->ramping = sound.rampFrames;
    settings->stereo_separation = sound.stereoSeparation;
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

Playback PlaybackOf(const tarnel_settings& settings) {
    return settings.playback == TARNEL_PLAYBACK_TRACKER ? Playback::Tracker : Playback::Player;
}

bool TakeSettings(const tarnel_settings* given, tarnel_settings* taken) {
    tarnel_settings_init(taken);
    if (given == nullptr) return true;
    if (!ReleasedSize(given->struct_size)) return false;
    std::memcpy(static_cast<void*>(taken), given, given->struct_size);
    taken->struct_size = sizeof(tarnel_settings);
    return Valid(*taken);
}

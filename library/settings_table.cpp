// The settings' table: each field of tarnel_settings, and each bit of its flags, with its range, its
// default, the release that added it and one line of help. The library's defaults and checks are made
// from it, and every front end builds its options from it through tarnel_setting_info, so that a new
// setting is one row here.

#include "library/settings_table.h"

#include <climits>
#include <cstring>
#include <iterator>

#include "drivers/sound.h"

namespace {

// Each row ties a setting to the place of its value in tarnel_settings: the byte offset of an int
// field, or a bit of flags. SettingValue and SetSettingValue work from that alone, so the loops
// over the rows in library/settings.cpp fill in defaults and check ranges with no code per
// setting. Callers in C name a row by its index in kRows, which tarnel_setting_info and
// tarnel_settings_set share. Whether a caller's struct holds a field is decided by its
// struct_size, not by the release in the row.
constexpr unsigned kRelease0_2 = 200;
constexpr unsigned kRelease0_3 = 300;
constexpr unsigned kRelease0_4 = 400;
constexpr unsigned kRelease0_5 = 500;

// In the order of the library's values.
constexpr const char* kInterpolationNames[] = {"none", "linear", "cubic", "sinc"};
// A row carries a bare pointer to its names and no count, so a name added here needs the row's
// maximum raised with it.
constexpr const char* kPlaybackNames[] = {"player", "tracker"};

// The field at offset must be an int, because values are copied in and out as sizeof(int) bytes.
// The zero flag adds nothing to the bits that Valid accepts.
constexpr SettingRow Number(const char* name, size_t offset, int minimum, int maximum, int defaultValue,
                            unsigned since, const char* help) {
    return {sizeof(SettingRow), name, help, TARNEL_SETTING_NUMBER, minimum, maximum, defaultValue, since, offset, 0,
            nullptr};
}

constexpr SettingRow Flag(const char* name, unsigned flag, unsigned since, const char* help) {
    return {sizeof(SettingRow), name, help, TARNEL_SETTING_FLAG, 0, 1, 0, since, offsetof(tarnel_settings, flags),
            flag, nullptr};
}

// SoundOf hands ramping and stereo separation on unchanged, so a limit here above the mixer's
// would let Valid pass a value that the mixer's own limit excludes.
static_assert(kMostRampFrames == TARNEL_RAMPING_MAX && kMostStereoSeparation == TARNEL_STEREO_SEPARATION_MAX,
              "the library's limits are the mixer's");

// A row's position is the index that callers pass, so reordering rows changes what a stored index
// means. A flag bit without a row here is refused by Valid.
constexpr SettingRow kRows[] = {
    Number("sample_rate", offsetof(tarnel_settings, sample_rate), TARNEL_SAMPLE_RATE_MIN, TARNEL_SAMPLE_RATE_MAX,
           44100, kRelease0_2, "output frames per second"),
    Number("repeats", offsetof(tarnel_settings, repeats), TARNEL_REPEATS_FOREVER, INT_MAX, 0, kRelease0_2,
           "passes after the first: 0 plays the song once, -1 loops for ever"),
    Flag("full_format", TARNEL_FULL_FORMAT, kRelease0_2,
         "also load compressed and stereo samples and patterns of fewer than 32 rows, refused by default"),
    Number("channels", offsetof(tarnel_settings, channels), 1, 2, 2, kRelease0_2,
           "output channels: 2 for stereo, 1 for the mixer's own mono"),
    Number("subsong", offsetof(tarnel_settings, subsong), 0, TARNEL_SUBSONG_MAX, 0, kRelease0_3,
           "the song of the order list to play: 0 is the song as the player plays it"),
    {sizeof(SettingRow), "interpolation", "how samples are read between their stored frames", TARNEL_SETTING_CHOICE,
     TARNEL_INTERPOLATION_NONE, TARNEL_INTERPOLATION_SINC, TARNEL_INTERPOLATION_NONE, kRelease0_4,
     offsetof(tarnel_settings, interpolation), 0, kInterpolationNames},
    Number("ramping", offsetof(tarnel_settings, ramping), 0, TARNEL_RAMPING_MAX, 0, kRelease0_4,
           "frames over which volumes and pans change and voices fade in and out, so that no event clicks; 0: at once"),
    Number("stereo_separation", offsetof(tarnel_settings, stereo_separation), 0, TARNEL_STEREO_SEPARATION_MAX,
           kPlainStereoSeparation, kRelease0_4, "percent of the pans' spread: 100 the song's, 0 mono, 200 twice as wide"),
    Flag("sixteen_bit_samples", TARNEL_16BIT_SAMPLES, kRelease0_4,
         "keep 16-bit samples at 16 bits (else they are stored as 8 bits, as the player stores them)"),
    Flag("stereo_samples", TARNEL_STEREO_SAMPLES, kRelease0_4,
         "with the full format, keep stereo samples stereo (else they are mixed down to one channel)"),
    {sizeof(SettingRow), "playback",
     "the rules the song is played by: the player's own, or the tracker's that define the format (pattern "
     "delays and loops, note delays, surround, panbrello, its stereo and more; the full format, in floating point)",
     TARNEL_SETTING_CHOICE, TARNEL_PLAYBACK_PLAYER, TARNEL_PLAYBACK_TRACKER, TARNEL_PLAYBACK_PLAYER, kRelease0_5,
     offsetof(tarnel_settings, playback), 0, kPlaybackNames},
};

}  // namespace

const SettingRow* SettingRows() { return kRows; }

// Taken from the array itself, so a new row reaches every loop and index check without a second
// edit.
int SettingRowCount() { return int(std::size(kRows)); }

int SettingValue(const tarnel_settings& settings, const SettingRow& row) {
    // The comparison gives 0 or 1 wherever the bit lies. The bare masked value of a bit worth 4
    // would be 4 and fail the row's maximum of 1.
    if (row.kind == TARNEL_SETTING_FLAG) return (settings.flags & row.flag) != 0;
    int value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(&settings) + row.offset, sizeof value);
    return value;
}

// No range check happens here: tarnel_settings_set makes its own before calling, and the defaults
// come straight from the rows.
void SetSettingValue(tarnel_settings& settings, const SettingRow& row, int value) {
    if (row.kind == TARNEL_SETTING_FLAG) {
        // Only the row's own bit changes, and any nonzero value sets it.
        settings.flags = value != 0 ? settings.flags | row.flag : settings.flags & ~row.flag;
        return;
    }
    std::memcpy(reinterpret_cast<char*>(&settings) + row.offset, &value, sizeof value);
}

extern "C" int tarnel_setting_count(void) noexcept { return SettingRowCount(); }

// 0.5's is the only size so far.
extern "C" tarnel_status tarnel_setting_info(int index, SettingRow* info) noexcept {
    // The caller fills in info->struct_size before the call, since it is read here first. On
    // failure *info stays as it was.
    if (info == nullptr || info->struct_size != sizeof(SettingRow) || index < 0 || index >= SettingRowCount())
        return TARNEL_ERROR_INVALID_ARGUMENT;
    *info = kRows[index];
    return TARNEL_OK;
}

extern "C" tarnel_status tarnel_settings_set(tarnel_settings* settings, int index, int value) noexcept {
    if (settings == nullptr || index < 0 || index >= SettingRowCount()) return TARNEL_ERROR_INVALID_ARGUMENT;
    const SettingRow& row = kRows[index];
    // The whole field must lie inside the caller's struct, or the store would write past its end.
    // With 0.3's size, which ends right after subsong, setting subsong just fits, while
    // stereo_separation is refused.
    if (row.offset + sizeof(int) > settings->struct_size) return TARNEL_ERROR_INVALID_ARGUMENT;
    // Checked before the store, so a refused value leaves the settings unchanged.
    if (value < row.minimum || value > row.maximum) return TARNEL_ERROR_INVALID_SETTINGS;
    SetSettingValue(*settings, row, value);
    return TARNEL_OK;
}

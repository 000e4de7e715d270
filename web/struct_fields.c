/* The C API's structs as the JavaScript module (tarnel.mjs) sees them: for each field its name in
   JavaScript, its offset and its type, so that the module never restates the layout, and a field the
   header gains is one line here. Built into tarnel.wasm only. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <tarnel/tarnel.h>

/* The types the module reads and writes. */
enum { FIELD_INT32 = 0, FIELD_UINT64 = 1, FIELD_FLAG = 2 };

/* Four 32-bit words, as tarnel.mjs reads them; the table ends with a NULL name. mask is the bit of a
   flag field (a boolean in JavaScript), 0 for the others. */
typedef struct struct_field {
    const char *name;
    uint32_t offset;
    uint32_t type;
    uint32_t mask;
} struct_field;
_Static_assert(sizeof(struct_field) == 16, "tarnel.mjs reads a field as four 32-bit words");

#define FIELD(name, type, member, kind) {name, offsetof(type, member), kind, 0}
#define FLAG(name, type, member, bit) {name, offsetof(type, member), FIELD_FLAG, bit}

static const struct_field kSettingsFields[] = {
    FIELD("sampleRate", tarnel_settings, sample_rate, FIELD_INT32),
    FIELD("repeats", tarnel_settings, repeats, FIELD_INT32),
    FIELD("channels", tarnel_settings, channels, FIELD_INT32),
    FIELD("subsong", tarnel_settings, subsong, FIELD_INT32),
    FLAG("fullFormat", tarnel_settings, flags, TARNEL_FULL_FORMAT),
    FIELD("interpolation", tarnel_settings, interpolation, FIELD_INT32),
    FIELD("ramping", tarnel_settings, ramping, FIELD_INT32),
    FIELD("stereoSeparation", tarnel_settings, stereo_separation, FIELD_INT32),
    FLAG("sixteenBitSamples", tarnel_settings, flags, TARNEL_16BIT_SAMPLES),
    FLAG("stereoSamples", tarnel_settings, flags, TARNEL_STEREO_SAMPLES),
    FIELD("playback", tarnel_settings, playback, FIELD_INT32),
    {NULL, 0, 0, 0},
};

static const struct_field kPositionFields[] = {
    FIELD("frame", tarnel_position, frame, FIELD_UINT64),
    FIELD("pass", tarnel_position, pass, FIELD_INT32),
    FIELD("order", tarnel_position, order, FIELD_INT32),
    FIELD("pattern", tarnel_position, pattern, FIELD_INT32),
    FIELD("row", tarnel_position, row, FIELD_INT32),
    FIELD("tick", tarnel_position, tick, FIELD_INT32),
    FIELD("speed", tarnel_position, speed, FIELD_INT32),
    FIELD("tempo", tarnel_position, tempo, FIELD_INT32),
    FIELD("globalVolume", tarnel_position, global_volume, FIELD_INT32),
    FIELD("voices", tarnel_position, voices, FIELD_INT32),
    {NULL, 0, 0, 0},
};

const struct_field *tarnel_web_settings_fields(void) { return kSettingsFields; }
const struct_field *tarnel_web_position_fields(void) { return kPositionFields; }

/* New structs with their sizes set, the settings at their defaults; NULL without memory. The caller
   frees them with free. */
tarnel_settings *tarnel_web_new_settings(void) {
    tarnel_settings *settings = malloc(sizeof *settings);
    if (settings != NULL) tarnel_settings_init(settings);
    return settings;
}

tarnel_position *tarnel_web_new_position(void) {
    tarnel_position *position = calloc(1, sizeof *position);
    if (position != NULL) position->struct_size = sizeof *position;
    return position;
}

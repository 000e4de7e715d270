/* The C API's structs as the JavaScript module (tarnel.mjs) sees them: for each field its name in
   JavaScript, its offset and its type, so that the module never restates the layout, and a field the
   header gains is one line here. Built into tarnel.wasm only. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <tarnel/tarnel.h>

/* The types the module reads: a word that is a pointer or a size is FIELD_WORD. */
enum { FIELD_INT32 = 0, FIELD_UINT64 = 1, FIELD_WORD = 2 };

/* Three 32-bit words, as tarnel.mjs reads them; the table ends with a NULL name. */
typedef struct struct_field {
    const char *name;
    uint32_t offset;
    uint32_t type;
} struct_field;
_Static_assert(sizeof(struct_field) == 12, "tarnel.mjs reads a field as three 32-bit words");

#define FIELD(name, type, member, kind) {name, offsetof(type, member), kind}

/* The settings themselves are described by the library's own table, which this one reads. */
static const struct_field kSettingInfoFields[] = {
    FIELD("name", struct tarnel_setting_info, name, FIELD_WORD),
    FIELD("help", struct tarnel_setting_info, help, FIELD_WORD),
    FIELD("kind", struct tarnel_setting_info, kind, FIELD_INT32),
    FIELD("minimum", struct tarnel_setting_info, minimum, FIELD_INT32),
    FIELD("maximum", struct tarnel_setting_info, maximum, FIELD_INT32),
    FIELD("defaultValue", struct tarnel_setting_info, default_value, FIELD_INT32),
    FIELD("valueNames", struct tarnel_setting_info, value_names, FIELD_WORD),
    {NULL, 0, 0},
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
    {NULL, 0, 0},
};

const struct_field *tarnel_web_setting_info_fields(void) { return kSettingInfoFields; }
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

struct tarnel_setting_info *tarnel_web_new_setting_info(void) {
    struct tarnel_setting_info *info = calloc(1, sizeof *info);
    if (info != NULL) info->struct_size = sizeof *info;
    return info;
}

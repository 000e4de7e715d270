/* Tarnel: Impulse Tracker modules (IT files) rendered to sound.
 *
 * Open a song from a file or from memory, render its frames in pieces of any size, close it:
 *
 *     tarnel_settings settings;
 *     tarnel_song *song;
 *     tarnel_settings_init(&settings);
 *     if (tarnel_open_file("song.it", &settings, &song) != TARNEL_OK) ...
 *     while ((got = tarnel_render(song, frames, 4096)) > 0) ...
 *     tarnel_close(song);
 *
 * Memory: the library copies what it needs; the bytes given to tarnel_open_memory may be freed as soon
 * as the call returns. Every text the library returns is owned by the library: a song's texts live as
 * long as the song, the others for ever.
 *
 * Threads: the library has no global state. One song must not be used by two threads at once; different
 * songs may be used at the same time, each on a thread of its own.
 *
 * Failures: nothing is printed, no C++ exception leaves the library, and every call that can fail says
 * why with a tarnel_status.
 *
 * Bounds: no call runs without end. Rendering costs in proportion to the frames asked for; the length,
 * the loop, a row's frame and the subsongs follow the song's rows without mixing, at most 4096 passes
 * of them; a seek moves through at most a day of the song's frames from where it sets out (see
 * tarnel_seek_frame); opening a file costs in proportion to its size.
 */
#ifndef TARNEL_TARNEL_H
#define TARNEL_TARNEL_H

#include <stddef.h>
#include <stdint.h>

#include <tarnel/version.h>

#if defined(TARNEL_STATIC)
#define TARNEL_API
#elif defined(_WIN32)
#if defined(TARNEL_BUILDING)
#define TARNEL_API __declspec(dllexport)
#else
#define TARNEL_API __declspec(dllimport)
#endif
#else
#define TARNEL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
/* For C++ callers every call is declared noexcept: none of them throws. */
#define TARNEL_NOEXCEPT noexcept
extern "C" {
#else
#define TARNEL_NOEXCEPT
#endif

/* The version of the library a program runs with: "major.minor.patch", and major * 10000 + minor * 100
   + patch, to compare with the TARNEL_VERSION_* macros it was built with. */
TARNEL_API const char *tarnel_version(void) TARNEL_NOEXCEPT;
TARNEL_API unsigned tarnel_version_number(void) TARNEL_NOEXCEPT;

/* What a call gives back. Values are never renumbered; new ones are only ever added at the end. */
typedef enum tarnel_status {
    TARNEL_OK = 0,
    /* The file is refused, with the system's own message (tarnel_status_text): */
    TARNEL_ERROR_NOT_AN_IT_FILE = 1,         /* "Not an IT file" */
    TARNEL_ERROR_OLD_IMPULSE_FORMAT = 2,     /* "Old impulse formats are not supported" */
    TARNEL_ERROR_COMPRESSED_MODULE = 3,      /* "Can't load compressed modules" */
    TARNEL_ERROR_OLD_INSTRUMENT_FORMAT = 4,  /* "Can't load old instrument format (yet) - ..." */
    TARNEL_ERROR_HEADER_TOO_SHORT = 5,       /* "Header too short" */
    TARNEL_ERROR_NOT_AN_INSTRUMENT = 6,      /* "Not an instrument" */
    TARNEL_ERROR_NOT_A_SAMPLE = 7,           /* "Not a sample" */
    TARNEL_ERROR_STEREO_SAMPLES = 8,         /* "Stereo samples not supportede" (without TARNEL_FULL_FORMAT) */
    TARNEL_ERROR_COMPRESSED_SAMPLES = 9,     /* "Bit 3 samples not supported" (without TARNEL_FULL_FORMAT) */
    TARNEL_ERROR_INVALID_PATTERN = 10,       /* "Invalid pattern" */
    /* The call itself fails: */
    TARNEL_ERROR_OUT_OF_MEMORY = 11,     /* "Out of memory" */
    TARNEL_ERROR_CANNOT_OPEN = 12,       /* "Can't open the file": missing, unreadable, or a folder */
    TARNEL_ERROR_CANNOT_READ = 13,       /* "Can't read the file": a read error while loading */
    TARNEL_ERROR_INVALID_SETTINGS = 14,  /* "Invalid settings": a value out of range, or an unknown size */
    TARNEL_ERROR_INVALID_ARGUMENT = 15,  /* "Invalid argument": a NULL pointer or an index out of range */
    TARNEL_ERROR_INTERNAL = 16,          /* "Internal error": a fault of the library; please report it */
    TARNEL_ERROR_NO_SUCH_SUBSONG = 17,   /* "No such subsong": settings.subsong past the song's last */
    TARNEL_ERROR_ROW_NOT_PLAYED = 18,    /* "The row is not played": the song never plays the row sought */
    TARNEL_ERROR_NO_LOOP = 19,           /* "The song does not loop": it never ends a pass, or its passes
                                            never settle into one that repeats */
    TARNEL_ERROR_SEEK_TOO_FAR = 20,      /* Since 0.5: "The frame is too far to seek": farther than a seek
                                            may move on (see tarnel_seek_frame) */
    TARNEL_ERROR_LOAD_BUDGET = 21        /* Since 0.5: "Load budget exceeded": the file's records, read
                                            again for every offset that names them, would cost more time
                                            or memory to load than its size allows */
} tarnel_status;

/* The text of a status, as the system reports it; "Unknown status" for any other number (taken as an int,
   since 0.5, so that any number may be asked about). */
TARNEL_API const char *tarnel_status_text(int status) TARNEL_NOEXCEPT;

/* tarnel_settings.flags: compressed and stereo samples and patterns of fewer than 32 rows are loaded
   too (by default such a song is refused, as the player refuses it). */
#define TARNEL_FULL_FORMAT 1u
/* Since 0.4: 16-bit sample data are kept at 16 bits through the mix (by default they are stored as 8
   bits, as the player stores them). */
#define TARNEL_16BIT_SAMPLES 2u
/* Since 0.4: with TARNEL_FULL_FORMAT, stereo samples keep both channels, each panned as the voice is
   (by default they are mixed down to one). */
#define TARNEL_STEREO_SAMPLES 4u

/* Since 0.4, tarnel_settings.interpolation: how a sample's stored frames are read between them. */
typedef enum tarnel_interpolation {
    TARNEL_INTERPOLATION_NONE = 0,   /* the stored frame at or before the position: the player's sound */
    TARNEL_INTERPOLATION_LINEAR = 1, /* a straight line between the two frames around it */
    TARNEL_INTERPOLATION_CUBIC = 2,  /* a 4-point cubic (Catmull-Rom) through the four frames around it */
    TARNEL_INTERPOLATION_SINC = 3    /* a windowed sinc of 12 taps at one frame a step, more for larger
                                        steps (540 at 32 frames a step), whose cutoff follows the step: a
                                        sample played above the output rate is band-limited */
} tarnel_interpolation;

/* Since 0.5, tarnel_settings.playback: the rules a song is played by. */
typedef enum tarnel_playback {
    TARNEL_PLAYBACK_PLAYER = 0, /* the player's own rules, the default */
    TARNEL_PLAYBACK_TRACKER = 1 /* the rules of the tracker that defines the format, as far as the shared
                                   test cases show them: pattern delays and loops, note delays and cuts,
                                   high sample offsets, surround, panbrello, Amiga slides for songs
                                   without linear slides, the tracker's stereo and mixing volume, and
                                   256 voices, every one heard. It loads the full format (stereo samples
                                   kept stereo) and mixes in floating point whatever the sound, so that
                                   the floats of tarnel_render_float keep their full precision */
} tarnel_playback;

/* How a song is opened and rendered. Fill it with tarnel_settings_init, then change what you need.
   Fields are only ever added at the end: struct_size tells the library which ones the caller knows, so
   a program built against an older header keeps working with a newer library, which gives the fields it
   does not know their defaults. Since 0.5 only the sizes that releases have passed are taken (those of
   0.2, 0.3 and 0.4 as their tarnel_settings_init wrote them, and sizeof(tarnel_settings)): any other is
   TARNEL_ERROR_INVALID_SETTINGS. tarnel_setting_info describes each setting. */
typedef struct tarnel_settings {
    size_t struct_size; /* sizeof(tarnel_settings) as the caller was built; set by tarnel_settings_init */
    int sample_rate;    /* output frames per second, 8000..65535; default 44100 */
    int repeats;        /* passes after the first: 0 (default) plays the song once, -1 loops forever */
    unsigned flags;     /* TARNEL_FULL_FORMAT; default 0 */
    int channels;       /* 2 (default): interleaved stereo, left first; 1: the mixer's own mono */
    /* Since 0.3: */
    int subsong;        /* which song of the order list, 0..255: 0 (default) is the song as the player
                           plays it (see tarnel_subsong_count) */
    /* Since 0.4; any of them away from its default mixes the song in floating point, and the floats of
       tarnel_render_float then keep their full precision (see there): */
    int interpolation;     /* a tarnel_interpolation; default TARNEL_INTERPOLATION_NONE */
    int ramping;           /* 0..4096 frames (default 0: none) over which every change of a voice's volume
                              or pan is reached, and over which a voice that starts, stops, is cut or is
                              replaced fades in or out (a replaced voice sounds on while the new one fades
                              in), so that no event steps the output */
    int stereo_separation; /* 0..200 percent of the pans' spread: 100 (default) the song's pans, 0 mono,
                              200 twice as wide */
    /* Since 0.5: */
    int playback; /* a tarnel_playback; default TARNEL_PLAYBACK_PLAYER */
} tarnel_settings;

/* The defaults: 44100 Hz, one pass, the default format, stereo, the first subsong, the player's sound.
   Since 0.4, tarnel_settings_init is a macro that passes tarnel_settings_init_sized the size of the
   struct the caller is built with, so that a newer library never writes past it; its struct_size is
   that size, or what the library knows when that is less (a size that no release has is then refused
   by the open calls). A size too small for the first settings writes nothing. (The function tarnel_settings_init that programs built against 0.2 and 0.3 call
   fills the settings of 0.3.) */
TARNEL_API void tarnel_settings_init(tarnel_settings *settings) TARNEL_NOEXCEPT;
TARNEL_API void tarnel_settings_init_sized(tarnel_settings *settings, size_t size) TARNEL_NOEXCEPT;
#define tarnel_settings_init(settings) tarnel_settings_init_sized((settings), sizeof(tarnel_settings))

/* Since 0.4: sounds that can be named. */
typedef enum tarnel_sound {
    TARNEL_SOUND_DEFAULT = 0, /* the player's own: no interpolation, 8-bit samples, no ramps, the pans */
    TARNEL_SOUND_BEST = 1     /* the best of each: sinc, 16-bit and stereo samples, 64-frame ramps (about
                                 1.5 ms at 44100 Hz), the song's pans */
} tarnel_sound;

/* Since 0.4: sets the settings' interpolation, ramping, stereo_separation, TARNEL_16BIT_SAMPLES and
   TARNEL_STEREO_SAMPLES to those of the sound named, and leaves the rest as it is (stereo samples still
   need TARNEL_FULL_FORMAT). A number that names no sound (the sound is taken as an int since 0.5)
   changes nothing and gives TARNEL_ERROR_INVALID_ARGUMENT, as does NULL settings. */
TARNEL_API tarnel_status tarnel_settings_sound(tarnel_settings *settings, int sound) TARNEL_NOEXCEPT;

/* Since 0.5: the settings described, so that a program builds its options, their checks and its help
   from the library it runs with. Each field of tarnel_settings (and each bit of its flags) is one
   setting; the limits are also these macros. */
#define TARNEL_SAMPLE_RATE_MIN 8000
#define TARNEL_SAMPLE_RATE_MAX 65535
#define TARNEL_REPEATS_FOREVER (-1)
#define TARNEL_SUBSONG_MAX 255 /* an order list holds at most 256 songs */
#define TARNEL_RAMPING_MAX 4096
#define TARNEL_STEREO_SEPARATION_MAX 200

/* tarnel_setting_info.kind */
#define TARNEL_SETTING_NUMBER 0 /* a whole number, minimum..maximum */
#define TARNEL_SETTING_CHOICE 1 /* one of the named values minimum..maximum (value_names) */
#define TARNEL_SETTING_FLAG 2   /* a bit of tarnel_settings.flags: 0 (clear) or 1 (set) */

/* A setting, named as a struct (as `struct stat` is beside stat()): the call that fills it bears its
   name. Set struct_size to sizeof(struct tarnel_setting_info) before the call: fields are only ever
   added at the end, and the library fills those the caller knows. */
struct tarnel_setting_info {
    size_t struct_size;
    const char *name; /* the field's name in tarnel_settings ("sample_rate"); a flag's name ("full_format") */
    const char *help; /* one line, such as "output frames per second" */
    int kind;         /* TARNEL_SETTING_NUMBER, _CHOICE or _FLAG */
    int minimum, maximum, default_value;
    unsigned since;   /* the version that added it, as tarnel_version_number gives it: 400 for 0.4.0 */
    size_t offset;    /* where the setting is in tarnel_settings: offsetof its field (flags for a flag) */
    unsigned flag;    /* a flag's bit of tarnel_settings.flags; 0 for the others */
    const char *const *value_names; /* a choice's names of minimum..maximum, in order; NULL for the others */
};

/* The settings that the library knows, numbered from 0 in the order of tarnel_settings. */
TARNEL_API int tarnel_setting_count(void) TARNEL_NOEXCEPT;
/* Describes setting `index` (0 .. tarnel_setting_count() - 1). TARNEL_ERROR_INVALID_ARGUMENT for an
   index outside the table, NULL info or a struct_size that no version has. */
#if defined(__cplusplus) && defined(__GNUC__) && !defined(__clang__)
/* The call hides the struct's name in C++, as stat() hides struct stat's: meant, not a slip to warn of. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#endif
TARNEL_API tarnel_status tarnel_setting_info(int index, struct tarnel_setting_info *info) TARNEL_NOEXCEPT;
#if defined(__cplusplus) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
/* Sets setting `index` to `value`: a number, a choice's value, or for a flag 0 (clear) or 1 (set).
   TARNEL_ERROR_INVALID_SETTINGS for a value outside its range, TARNEL_ERROR_INVALID_ARGUMENT for NULL
   settings, an index outside the table or a setting past the settings' struct_size; the settings are
   then unchanged. */
TARNEL_API tarnel_status tarnel_settings_set(tarnel_settings *settings, int index, int value) TARNEL_NOEXCEPT;

/* A loaded song and where its rendering stands. */
typedef struct tarnel_song tarnel_song;

/* Opens a song. On success *song is the new song and TARNEL_OK is returned; on failure *song is NULL.
   NULL settings mean the defaults. A NULL song pointer, or NULL data with a size, is an invalid
   argument. At 44100 Hz the frames are exactly those of tarnel-render; at other rates the song has the
   same ticks and lasts as many seconds: each tick lasts its 44100 Hz length scaled to the rate, the
   fraction of a frame it leaves carried to the next, so that the song ends within a frame of where its
   44100 Hz length puts it. */
TARNEL_API tarnel_status tarnel_open_memory(const void *data, size_t size, const tarnel_settings *settings,
                                            tarnel_song **song) TARNEL_NOEXCEPT;
TARNEL_API tarnel_status tarnel_open_file(const char *path, const tarnel_settings *settings,
                                          tarnel_song **song) TARNEL_NOEXCEPT;

/* Frees the song; NULL is allowed. */
TARNEL_API void tarnel_close(tarnel_song *song) TARNEL_NOEXCEPT;

/* Fills up to frame_count frames, each of tarnel_output_channels samples (stereo: left first), and
   returns the frames written: fewer than asked only at the end of the last pass, then 0. A pass ends
   where the song comes back to a row it has already played. The buffer holds frame_count frames; those
   past the ones returned may be written too. NULL song or frames: 0.
   tarnel_render gives signed 16-bit samples in host byte order; tarnel_render_float gives floats: only
   in the player's sound (the default) each the 16-bit sample / 32768, and in any other sound the mix
   itself at that scale, neither rounded nor clipped (it may pass +-1 where the 16-bit samples clip). The two may be mixed in
   one run: they take the same frames in turn. */
TARNEL_API size_t tarnel_render(tarnel_song *song, int16_t *frames, size_t frame_count) TARNEL_NOEXCEPT;
TARNEL_API size_t tarnel_render_float(tarnel_song *song, float *frames, size_t frame_count) TARNEL_NOEXCEPT;

/* Mutes (muted not 0) or unmutes pattern channel 0..63 from the next frame on. A mute only keeps the
   channel out of the mix: its cells act exactly as before (its tempo, speed, jumps, breaks and global
   volume included), and every voice its notes started, the notes it plays and those its new-note actions
   left sounding, is mixed at zero while the mute holds (faded over the ramp in a sound with ramps). The
   song's course, length, loop, subsongs and positions are the same muted or not; a channel muted from
   the start renders as the same song without that channel's notes. An index outside 0..63 or a NULL
   song is an invalid argument. */
TARNEL_API tarnel_status tarnel_mute_channel(tarnel_song *song, int channel, int muted) TARNEL_NOEXCEPT;

/* Time. Every frame count is counted in output frames from the start of the subsong, across passes.

   The frames tarnel_render delivers from the start, all passes: UINT64_MAX when the song never ends
   (repeats -1, or a song that never comes back to a row it played, such as one at speed 0) or would last
   beyond what 64 bits count. It follows from the ticks and the tempo alone: working it out mixes
   nothing. Worked out at the first call and kept in the song (so the song is not const). A NULL song
   gives 0. */
TARNEL_API uint64_t tarnel_duration_frames(tarnel_song *song) TARNEL_NOEXCEPT;

/* The song's loop, a stretch that repeats exactly: the first pass whose course (its rows, and the speed,
   tempo and global volume at its start) the next pass repeats, from *loop_start, where it begins, to
   *loop_end, where the next begins; the passes before it are the intro. Played from loop_start to
   loop_end over and over, the song plays on as it does (as far as notes sounding across the loop's ends
   allow). A song that comes back to its start as it began loops over its first pass, from 0; one whose
   first pass ends in another speed or tempo than it began loops over a later pass, which may lie past
   the passes that settings.repeats renders. TARNEL_ERROR_NO_LOOP when the song never ends a pass, or
   its passes never settle into one that repeats. (Until 0.5 the loop was the first pass's stretch from
   where the second pass picks up to its end, and the second out-parameter was named pass_end.) */
TARNEL_API tarnel_status tarnel_loop_frames(const tarnel_song *song, uint64_t *loop_start,
                                            uint64_t *loop_end) TARNEL_NOEXCEPT;

/* Moves to a frame: from there on the frames rendered are, bit for bit, those a render from the start
   gives from that frame on, in every setting, with the mutes in force now (as if they had been in force
   from the start, with no fade to them), whichever way the seek went. A frame at or past the end
   leaves the song at its end (tarnel_render then gives 0). Backward and forward seeks may repeat any
   number of times. A seek into what has been rendered or sought through costs little: the song keeps
   snapshots of its state as it goes (at most 1 MiB of them), restores the nearest before the frame and
   moves on from there without mixing; a seek beyond that costs moving on through the frames between, at
   a fraction of what rendering them costs (a few nanoseconds a frame).
   Since 0.5 a seek has a bound: it moves on through at most a day of the song's frames (86400 seconds)
   from where it sets out. A frame farther than that, in a song that goes on (repeats -1, or many
   passes), is reached through the song's loop when the song's whole state where the loop starts comes
   again exactly where it ends, every pass of the loop then being the same (found once, by moving
   through the intro and a few passes of the loop, within the same day of frames); otherwise the seek
   gives TARNEL_ERROR_SEEK_TOO_FAR and nothing changes. */
TARNEL_API tarnel_status tarnel_seek_frame(tarnel_song *song, uint64_t frame) TARNEL_NOEXCEPT;

/* Moves to the first time the subsong plays row `row` of order entry `order`, exactly as playing from the
   start reaches it. TARNEL_ERROR_ROW_NOT_PLAYED for a row it never plays, and nothing changes;
   TARNEL_ERROR_INVALID_ARGUMENT for an order outside 0..255 or a negative row. */
TARNEL_API tarnel_status tarnel_seek_order_row(tarnel_song *song, int order, int row) TARNEL_NOEXCEPT;

/* Where the song stands, as of the next frame to be rendered. Set struct_size to
   sizeof(tarnel_position) before the call: fields are only ever added at the end, and the library
   fills those the caller knows; a size that no release has is TARNEL_ERROR_INVALID_ARGUMENT. */
typedef struct tarnel_position {
    size_t struct_size;
    uint64_t frame;    /* the next frame's, from the start of the subsong */
    int pass;          /* 0 for the first */
    int order;         /* the entry of the order list */
    int pattern;       /* the pattern it names */
    int row;
    int tick;          /* within the row: 0 .. speed - 1 */
    int speed;         /* ticks a row */
    int tempo;
    int global_volume; /* 0..128 */
    int voices;        /* voices sounding */
} tarnel_position;
/* At a tick's boundary the next frame's tick is not begun yet: it is begun on the song's state, which is
   then put back, so the song is not const, though nothing that follows changes. */
TARNEL_API tarnel_status tarnel_get_position(tarnel_song *song, tarnel_position *position) TARNEL_NOEXCEPT;

/* The songs the order list holds (at least 1). The first is the song as the player plays it, from order
   0. Each further one begins at the first order entry that holds a pattern and that no earlier one
   reaches, as the music of a game's other scenes often stands after the first song's end marker: it
   starts as a song starts, and its pass ends where it comes back to a row it played or reaches an end
   marker, after which a loop starts it again at its own first entry. Choose one with
   settings.subsong; durations, seeks and positions are then its own. A NULL song gives 0. */
TARNEL_API int tarnel_subsong_count(const tarnel_song *song) TARNEL_NOEXCEPT;

/* What the song holds. Texts are UTF-8: IT files store them in code page 437 (that of the DOS tracker
   that wrote them), and each byte of 0x80..0xFF is the letter or sign it is there (0x81 is "\xC3\xBC",
   u with diaeresis); bytes below 0x20 and 0x7F are shown as '?'. Names are as stored, up to their first
   0 byte (all 26 bytes when there is none); the message has its line ends, stored as CR or CR LF,
   turned into '\n', and "" when there is none. A NULL song gives "" and 0; a name by index gives NULL
   for a NULL song or an index out of range. */
TARNEL_API const char *tarnel_song_name(const tarnel_song *song) TARNEL_NOEXCEPT;
TARNEL_API const char *tarnel_message(const tarnel_song *song) TARNEL_NOEXCEPT;
/* The numbers of order entries, instruments, samples and patterns in the header. */
TARNEL_API int tarnel_order_count(const tarnel_song *song) TARNEL_NOEXCEPT;
TARNEL_API int tarnel_instrument_count(const tarnel_song *song) TARNEL_NOEXCEPT;
TARNEL_API int tarnel_sample_count(const tarnel_song *song) TARNEL_NOEXCEPT;
TARNEL_API int tarnel_pattern_count(const tarnel_song *song) TARNEL_NOEXCEPT;
/* The pattern channels in use: one more than the highest channel that a cell of any pattern fills. */
TARNEL_API int tarnel_channel_count(const tarnel_song *song) TARNEL_NOEXCEPT;
/* Names by 0-based index: instruments 0 .. tarnel_instrument_count - 1 (as stored, also in a song that
   plays its samples directly), samples 0 .. tarnel_sample_count - 1. */
TARNEL_API const char *tarnel_instrument_name(const tarnel_song *song, int index) TARNEL_NOEXCEPT;
TARNEL_API const char *tarnel_sample_name(const tarnel_song *song, int index) TARNEL_NOEXCEPT;
/* The tracker versions in the header, as stored: the one that wrote the file (created with) and the
   oldest one that can read it (compatible with), such as 0x0214 for 2.14. */
TARNEL_API unsigned tarnel_created_with(const tarnel_song *song) TARNEL_NOEXCEPT;
TARNEL_API unsigned tarnel_compatible_with(const tarnel_song *song) TARNEL_NOEXCEPT;
/* The output rate and the samples per frame the song renders with. */
TARNEL_API int tarnel_sample_rate(const tarnel_song *song) TARNEL_NOEXCEPT;
TARNEL_API int tarnel_output_channels(const tarnel_song *song) TARNEL_NOEXCEPT;

/* Since 0.5: the meters of a player.

   The level of pattern channels 0 .. count - 1 as of the next frame to be rendered, written to
   levels[0 .. count - 1], each from 0 to 1: the largest final volume among the voices that the
   channel's notes started and that still sound (its current note, and the notes its new-note actions
   left sounding), 0 when none does. A voice's final volume is the one it is mixed at: the product of the
   note's, the channel's, the sample's, the instrument's and the song's global volumes with the volume
   envelope and the fade-out, 1 when all are full, before the panning. It is not a measure of the
   samples' own amplitude: a quiet sample played at full volume gives 1. A muted channel gives 0.
   It costs a walk over the song's 64 voices and adds nothing to rendering. Like every call on a song it
   must not run while another call uses the same song: a player that renders on a thread of its own
   calls it there, after each render, and hands the levels on to its screen. A count of 0 writes
   nothing; a NULL song, NULL levels, or a count outside 0..64 is an invalid argument. */
TARNEL_API tarnel_status tarnel_channel_levels(const tarnel_song *song, float *levels, int count) TARNEL_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif

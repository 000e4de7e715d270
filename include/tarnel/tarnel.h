/* Tarnel: Impulse Tracker modules (IT files) rendered to 16-bit stereo sound.
 *
 * Open a song from a file or from memory, render its frames in pieces of any size, close it. Songs are
 * independent of each other: several can live at once, each rendered on a thread of its own. Nothing is
 * printed, no C++ exception leaves the library, and every failure is a null result with a static text.
 */
#ifndef TARNEL_TARNEL_H
#define TARNEL_TARNEL_H

#include <stddef.h>
#include <stdint.h>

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
extern "C" {
#endif

/* A loaded song and where its rendering stands. */
typedef struct tarnel_song tarnel_song;

/* tarnel_settings.flags: compressed and stereo samples are loaded too (by default such a song is
   refused, as the player refuses it). */
#define TARNEL_FULL_FORMAT 1u

typedef struct tarnel_settings {
    int sample_rate; /* output frames per second, 8000..65535; 0 means 44100 */
    int repeats;     /* passes after the first: 0 plays the song once, -1 loops forever */
    unsigned flags;  /* TARNEL_FULL_FORMAT */
} tarnel_settings;

/* NULL settings mean all zero. On failure: NULL, and *error (when error is not NULL) points to a static
   text: one of the system's own messages ("Not an IT file", "Invalid pattern", "Out of memory", ...),
   "Can't open the file", "Can't read the file", or "Invalid settings". Nothing is printed. */
TARNEL_API tarnel_song *tarnel_open_memory(const void *data, size_t size, const tarnel_settings *settings,
                                           const char **error);
TARNEL_API tarnel_song *tarnel_open_file(const char *path, const tarnel_settings *settings, const char **error);

/* Fills up to frame_count frames of interleaved stereo signed 16-bit (left first, host byte order);
   returns the frames written, fewer than asked only at the end of the last pass, then 0. A pass ends
   where the song comes back to a row it has already played. NULL song or frames: 0. */
TARNEL_API size_t tarnel_render(tarnel_song *song, int16_t *frames, size_t frame_count);

/* The song's name as stored, up to its first 0 byte; the numbers of order entries, instruments and
   samples of its header. A NULL song gives "" and 0. */
TARNEL_API const char *tarnel_song_name(const tarnel_song *song);
TARNEL_API int tarnel_order_count(const tarnel_song *song);
TARNEL_API int tarnel_instrument_count(const tarnel_song *song);
TARNEL_API int tarnel_sample_count(const tarnel_song *song);
/* The output rate the song renders at. A NULL song gives 0. */
TARNEL_API int tarnel_sample_rate(const tarnel_song *song);

/* Frees the song; NULL is allowed. */
TARNEL_API void tarnel_close(tarnel_song *song);

/* The library's version, "major.minor.patch". */
TARNEL_API const char *tarnel_version(void);

#ifdef __cplusplus
}
#endif

#endif

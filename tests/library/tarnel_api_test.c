/* The C API, compiled as C: versions, every status with its text, the settings and their limits, NULL
 * arguments, what a song holds, the passes, the rates, mono, floats, mutes, the frames against the
 * engine's own offline renderer, two songs at once on two threads, and render calls of any size. The
 * files it reads are written by tarnel_api_fixtures (folder given as the first argument):
 *   errors.txt       "<file> <message>" for each file that fails to load ("" message: it plays)
 *   song.it          a song of three patterns on channels 0, 1 and 2 that loops from channel 5;
 *                    song2.it another one
 *   *.raw            frames the engine's renderer gives: song-1.raw (one pass at 44,100 Hz),
 *                    song-2.raw and song-3.raw (two and three passes), song-mono.raw (one pass in mono),
 *                    compressed-1.raw (with the full format), song-without-channel1.raw (two passes of
 *                    song.it with channel 1's notes taken out)
 *   compressed.it    a song whose samples are stereo and stored compressed
 *   info.it          a song that sets every field the API tells of
 *   subsongs.it      three songs in one order list, 32 rows of speed 3 (84,672 frames) a pattern
 *   rates.txt        "<rate> <frames of one pass>" as the engine's renderer gives them
 * Usage: tarnel_api_test <fixtures folder> <version>
 */
#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <tarnel/tarnel.h>

/* Failed checks of the whole run. A failed check is counted and the tests go on, so one run
   reports them all; main turns a count other than 0 into exit status 1. */
static int failures = 0;
/* Set by main before the first test; path_of puts it in front of each fixture's name. */
static const char *folder = NULL;

/* The condition is evaluated exactly once, which matters because many checks open, seek or render
   inside it. The message arguments are evaluated only on failure. The do/while makes the macro a
   single statement, so it can stand without braces under an if with an else, or as the body of a
   for. The first argument after the condition must be a printf format. */
#define CHECK(condition, ...)                                                     \
    do {                                                                          \
        if (!(condition)) {                                                       \
            ++failures;                                                           \
            fprintf(stderr, "%s:%d: %s: ", __FILE__, __LINE__, #condition);       \
            fprintf(stderr, __VA_ARGS__);                                         \
            fputc('\n', stderr);                                                  \
        }                                                                         \
    } while (0)

/* Not for threads: the paths rotate through shared buffers. */
static char *path_of(const char *name) {
    /* Eight buffers in turn: a returned path stays valid through the next seven calls and is
       overwritten by the eighth. Callers that need it longer copy it, as the thread test does. The
       size comes from paths[0] because `path` itself is only a pointer. */
    static char paths[8][4096];
    static int next = 0;
    char *path = paths[next++ % 8];
    snprintf(path, sizeof paths[0], "%s/%s", folder, name);
    return path;
}

/* The whole file, or NULL; *size its length. */
static unsigned char *read_file(const char *path, size_t *size) {
    FILE *file = fopen(path, "rb");
    unsigned char *bytes = NULL;
    long length;
    *size = 0;
    if (file == NULL) return NULL;
    /* The length is found by seeking to the end and back; if a step fails, `bytes` stays NULL and
       the size 0. The file must be opened in binary mode for the position at the end to be its
       length in bytes. */
    if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) >= 0 && fseek(file, 0, SEEK_SET) == 0) {
        /* The extra byte keeps the request above zero, so an empty file gives a pointer that can
           be freed, with size 0, and can be told from a file that could not be read. */
        bytes = malloc((size_t)length + 1);
        if (bytes != NULL && fread(bytes, 1, (size_t)length, file) == (size_t)length) {
            *size = (size_t)length;
        } else {
            /* A short read counts as no file at all: the caller gets NULL and size 0, never a
               partly filled buffer. On success the caller owns the buffer and frees it. */
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(file);
    return bytes;
}

/* Frames of interleaved 16-bit samples, `channels` to a frame. */
typedef struct {
    int16_t *samples;
    size_t frames;
    int channels;
} frames_t;

/* Reads a raw fixture as 16-bit samples in the host's own byte order, which is how the fixture
   writer stores them. A stereo frame takes 4 bytes and a mono frame 2, so 400 bytes are 100 or 200
   frames. A missing file gives NULL and 0 frames; tests that must not pass on an empty reference
   check the count themselves. The caller frees the samples. */
static frames_t expected_frames(const char *name, int channels) {
    frames_t result = {NULL, 0, 0};
    size_t size = 0;
    result.samples = (int16_t *)read_file(path_of(name), &size);
    result.channels = channels;
    result.frames = size / (2 * (size_t)channels);
    return result;
}

/* Renders the song to its end (at most `limit` frames) in calls whose sizes cycle through `sizes`. */
static frames_t render_all(tarnel_song *song, const size_t *sizes, size_t size_count, size_t limit) {
    /* A NULL song has 0 output channels and renders 0 frames, so a song that did not open gives an
       empty result here and the caller's comparison reports it. */
    const int channels = tarnel_output_channels(song);
    /* Four bytes a frame are enough for 16-bit stereo and more than mono needs; the extra four
       keep the request above zero when the limit is 0. */
    frames_t result = {malloc(limit * 4 + 4), 0, channels};
    size_t call = 0;
    while (result.samples != NULL && result.frames < limit) {
        size_t wanted = sizes[call++ % size_count];
        size_t got;
        /* Cuts the last call down to the room that is left. With kOneBigCall this turns the first
           request into exactly `limit` frames, so the whole song comes from a single call. */
        if (wanted > limit - result.frames) wanted = limit - result.frames;
        got = tarnel_render(song, result.samples + (size_t)channels * result.frames, wanted);
        CHECK(got <= wanted, "rendered %lu of %lu", (unsigned long)got, (unsigned long)wanted);
        result.frames += got;
        /* A call that returns fewer frames than asked marks the end of the song, and the end must
           last: one more call has to return 0. Stopping at `limit` leaves no such mark, so callers
           that expect an end pass a limit well above the expected length, and a song that runs on
           shows up as too many frames. */
        if (got < wanted) {
            CHECK(tarnel_render(song, result.samples, 1) == 0, "frames after the end of the last pass");
            break;
        }
    }
    return result;
}

/* Both lengths and channel counts must agree before any sample is compared. Two empty results are
   equal, and their pointers, which may be NULL, are not handed to memcmp; that is why several
   tests also check that the reference holds frames. */
static int same_frames(frames_t a, frames_t b) {
    return a.frames == b.frames && a.channels == b.channels &&
           (a.frames == 0 || memcmp(a.samples, b.samples, a.frames * 2 * (size_t)a.channels) == 0);
}

/* Init comes first because it fills struct_size and the fields not named here, such as the
   channels and the interpolation. A struct set up by hand without it would be refused for its
   size. */
static tarnel_settings settings_of(int rate, int repeats, unsigned flags) {
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    settings.sample_rate = rate;
    settings.repeats = repeats;
    settings.flags = flags;
    return settings;
}

/* Reports a failure but still returns the song, which is then NULL. The library's calls accept
   that and give zeros or an error, so the test goes on to its own checks. The caller closes the
   song. */
static tarnel_song *open_path_with(const char *path, const tarnel_settings *settings) {
    tarnel_song *song = NULL;
    const tarnel_status status = tarnel_open_file(path, settings, &song);
    CHECK(status == TARNEL_OK && song != NULL, "%s does not open: %s", path, tarnel_status_text(status));
    return song;
}

static tarnel_song *open_path(const char *path, int rate, int repeats, unsigned flags) {
    const tarnel_settings settings = settings_of(rate, repeats, flags);
    return open_path_with(path, &settings);
}

static tarnel_song *open_song(const char *name, int rate, int repeats, unsigned flags) {
    return open_path(path_of(name), rate, repeats, flags);
}

/* Larger than any limit the tests pass to render_all, which cuts it down to that limit. */
static const size_t kOneBigCall[] = {(size_t)1 << 30};

static void test_versions(const char *project_version) {
    /* The same version is held in four places: the library's string, the header's string, the
       header's three numbers, and the project's version handed over on the command line. A release
       that changes just one of them fails here. */
    char built[64];
    snprintf(built, sizeof built, "%d.%d.%d", TARNEL_VERSION_MAJOR, TARNEL_VERSION_MINOR, TARNEL_VERSION_PATCH);
    CHECK(strcmp(tarnel_version(), project_version) == 0, "version %s, expected %s", tarnel_version(), project_version);
    CHECK(strcmp(TARNEL_VERSION_STRING, project_version) == 0 && strcmp(built, project_version) == 0,
          "the header says %s and %s", TARNEL_VERSION_STRING, built);
    /* Two decimal digits each for minor and patch: version 0.2.0 is 0 * 10000 + 2 * 100 + 0 = 200,
       the lowest `since` that the settings table test accepts. */
    CHECK(TARNEL_VERSION_NUMBER == TARNEL_VERSION_MAJOR * 10000 + TARNEL_VERSION_MINOR * 100 + TARNEL_VERSION_PATCH,
          "TARNEL_VERSION_NUMBER %d", TARNEL_VERSION_NUMBER);
    CHECK(tarnel_version_number() == (unsigned)TARNEL_VERSION_NUMBER, "tarnel_version_number %u",
          tarnel_version_number());
}

static void test_every_status_has_its_text(void) {
    /* Listed in the order of their values, because the check below wants the entry at index i to
       have status i. A status inserted in the middle would shift the numbers that compiled
       programs already know, and fails here; a new one belongs at the end. The texts are compared
       whole, letter for letter. */
    static const struct {
        tarnel_status status;
        const char *text;
    } texts[] = {
        {TARNEL_OK, "OK"},
        {TARNEL_ERROR_NOT_AN_IT_FILE, "Not an IT file"},
        {TARNEL_ERROR_OLD_IMPULSE_FORMAT, "Old impulse formats are not supported"},
        {TARNEL_ERROR_COMPRESSED_MODULE, "Can't load compressed modules"},
        {TARNEL_ERROR_OLD_INSTRUMENT_FORMAT,
         "Can't load old instrument format (yet) - Use Impulse tracker to convert to modern format"},
        {TARNEL_ERROR_HEADER_TOO_SHORT, "Header too short"},
        {TARNEL_ERROR_NOT_AN_INSTRUMENT, "Not an instrument"},
        {TARNEL_ERROR_NOT_A_SAMPLE, "Not a sample"},
        {TARNEL_ERROR_STEREO_SAMPLES, "Stereo samples not supportede"},
        {TARNEL_ERROR_COMPRESSED_SAMPLES, "Bit 3 samples not supported"},
        {TARNEL_ERROR_INVALID_PATTERN, "Invalid pattern"},
        {TARNEL_ERROR_OUT_OF_MEMORY, "Out of memory"},
        {TARNEL_ERROR_CANNOT_OPEN, "Can't open the file"},
        {TARNEL_ERROR_CANNOT_READ, "Can't read the file"},
        {TARNEL_ERROR_INVALID_SETTINGS, "Invalid settings"},
        {TARNEL_ERROR_INVALID_ARGUMENT, "Invalid argument"},
        {TARNEL_ERROR_INTERNAL, "Internal error"},
        {TARNEL_ERROR_NO_SUCH_SUBSONG, "No such subsong"},
        {TARNEL_ERROR_ROW_NOT_PLAYED, "The row is not played"},
        {TARNEL_ERROR_NO_LOOP, "The song does not loop"},
        {TARNEL_ERROR_SEEK_TOO_FAR, "The frame is too far to seek"},
        {TARNEL_ERROR_LOAD_BUDGET, "Load budget exceeded"},
    };
    size_t i;
    for (i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        CHECK((size_t)texts[i].status == i, "status %d is listed at %lu", (int)texts[i].status, (unsigned long)i);
        CHECK(strcmp(tarnel_status_text(texts[i].status), texts[i].text) == 0, "status %d: \"%s\"",
              (int)texts[i].status, tarnel_status_text(texts[i].status));
    }
    {
        /* Any number of no status, as an int. */
        const int others[] = {22, 32, 999, -1, INT_MIN, INT_MAX};
        /* The table above fills 0 to 21, so 22 is the first number past it and must be raised when
           a status is added. The ends of the int range show that the lookup does not index with an
           unchecked number. */
        for (i = 0; i < sizeof others / sizeof others[0]; ++i)
            CHECK(strcmp(tarnel_status_text(others[i]), "Unknown status") == 0, "status %d: %s", others[i],
                  tarnel_status_text(others[i]));
    }
}

static void test_errors_have_the_systems_texts(void) {
    char line[4096];
    FILE *list = fopen(path_of("errors.txt"), "r");
    CHECK(list != NULL, "no errors.txt");
    if (list == NULL) return;
    while (fgets(line, sizeof line, list) != NULL) {
        /* The first space splits the line, so the path in front of it may hold none, while the
           message may. A line without a space is passed over. */
        char *message = strchr(line, ' ');
        size_t size = 0;
        unsigned char *bytes;
        tarnel_song *song = (tarnel_song *)&size; /* not NULL: a failure must set it to NULL */
        tarnel_status status;
        if (message == NULL) continue;
        *message++ = '\0';
        /* Cuts the newline if there is one, so a last line without it works too. What is left may
           be empty, which means that the file is expected to play. */
        message[strcspn(message, "\n")] = '\0';
        status = tarnel_open_file(line, NULL, &song);
        if (message[0] == '\0') {
            CHECK(status == TARNEL_OK && song != NULL, "%s should play: %s", line, tarnel_status_text(status));
        } else {
            /* Three things are required of a failure: a status other than OK, the song set to
               NULL, and the exact text. The text is enough to identify the status, since the test
               above ties each text to its number. */
            CHECK(status != TARNEL_OK && song == NULL && strcmp(tarnel_status_text(status), message) == 0,
                  "%s: \"%s\", expected \"%s\"", line, tarnel_status_text(status), message);
        }
        tarnel_close(song);
        /* The same file once more through memory, which must end the same way as opening it by
           name. The bytes are freed only after the song is closed, so the test does not depend on
           whether the library keeps a copy of them. */
        bytes = read_file(line, &size);
        song = NULL;
        status = tarnel_open_memory(bytes, size, NULL, &song);
        if (message[0] == '\0') CHECK(status == TARNEL_OK, "%s from memory: %s", line, tarnel_status_text(status));
        else CHECK(song == NULL && strcmp(tarnel_status_text(status), message) == 0, "%s from memory: \"%s\"", line,
                   tarnel_status_text(status));
        tarnel_close(song);
        free(bytes);
    }
    fclose(list);
}

static void test_files_that_cannot_be_opened(void) {
    /* The third entry stays NULL on purpose, as the case of no path at all. */
    const char *paths[] = {NULL, NULL, NULL};
    size_t i;
    paths[0] = path_of("no-such-file.it");
    /* A directory. On Linux fopen can open one for reading and only the read fails, yet the status
       asked for here is the one for a file that can't be opened, not the one for a failed read. */
    paths[1] = folder;
    for (i = 0; i < 3; ++i) {
        tarnel_song *song = NULL;
        const tarnel_status status = tarnel_open_file(paths[i], NULL, &song);
        CHECK(status == TARNEL_ERROR_CANNOT_OPEN && song == NULL, "%s: %s", paths[i] ? paths[i] : "NULL path",
              tarnel_status_text(status));
    }
}

/* Opens and closes a song just to learn the status. Each call also checks the rule that a song is
   handed out exactly when the status is OK, so the many callers below need not repeat it. */
static tarnel_status open_bytes_with(const unsigned char *bytes, size_t size, const tarnel_settings *settings) {
    tarnel_song *song = NULL;
    const tarnel_status status = tarnel_open_memory(bytes, size, settings, &song);
    CHECK((status == TARNEL_OK) == (song != NULL), "status %d with song %p", (int)status, (void *)song);
    tarnel_close(song);
    return status;
}

static void test_settings(void) {
    tarnel_settings defaults;
    size_t size = 0;
    unsigned char *bytes = read_file(path_of("song.it"), &size);
    size_t i;
    /* A pattern instead of zeros: fields whose default is 0, such as repeats and ramping, would
       look right even if init left them alone. */
    memset(&defaults, 0x55, sizeof defaults);
    tarnel_settings_init(&defaults);
    CHECK(defaults.struct_size == sizeof(tarnel_settings) && defaults.sample_rate == 44100 && defaults.repeats == 0 &&
              defaults.flags == 0 && defaults.channels == 2 && defaults.subsong == 0 &&
              defaults.interpolation == TARNEL_INTERPOLATION_NONE && defaults.ramping == 0 &&
              defaults.stereo_separation == 100,
          "defaults %lu %d %d %u %d %d %d %d %d", (unsigned long)defaults.struct_size, defaults.sample_rate,
          defaults.repeats, defaults.flags, defaults.channels, defaults.subsong, defaults.interpolation,
          defaults.ramping, defaults.stereo_separation);
    /* Nothing is checked afterwards; the call only has to return. */
    tarnel_settings_init(NULL);
    CHECK(open_bytes_with(bytes, size, NULL) == TARNEL_OK, "NULL settings are the defaults");
    CHECK(open_bytes_with(bytes, size, &defaults) == TARNEL_OK, "the defaults");
    {
        /* Every int setting at its limits too; a size that does not hold the first settings, or that is
           larger than the library knows. */
        tarnel_settings refused[22];
        /* Each entry starts from the defaults and differs in one field, so a refusal can only come
           from that field. The values lie one past a limit, such as 7999 and 65536 around the
           rates 8000 to 65535, or at the far end of the type, where careless arithmetic would
           overflow. */
        for (i = 0; i < 22; ++i) refused[i] = defaults;
        refused[0].sample_rate = 7999;
        refused[1].sample_rate = 65536;
        refused[2].sample_rate = 0;
        refused[3].sample_rate = INT_MIN;
        refused[4].sample_rate = INT_MAX;
        refused[5].repeats = -2;
        refused[6].repeats = INT_MIN;
        refused[7].flags = 8u;
        refused[8].flags = UINT_MAX;
        refused[9].channels = 0;
        refused[10].channels = 3;
        refused[11].channels = INT_MIN;
        refused[12].struct_size = 0;
        refused[13].struct_size = sizeof(tarnel_settings) + 1;
        /* A size beyond the library's own struct would announce fields that the library does not
           know, so it is refused instead of being ignored. */
        refused[14].subsong = -1;
        refused[15].subsong = INT_MIN;
        refused[16].interpolation = -1;
        refused[17].interpolation = TARNEL_INTERPOLATION_SINC + 1;
        refused[18].ramping = -1;
        refused[19].ramping = 4097;
        refused[20].stereo_separation = -1;
        refused[21].stereo_separation = 201;
        for (i = 0; i < 22; ++i)
            CHECK(open_bytes_with(bytes, size, &refused[i]) == TARNEL_ERROR_INVALID_SETTINGS, "settings %lu were taken",
                  (unsigned long)i);
    }
    {
        tarnel_settings taken[12];
        /* The other side of the same limits: each entry sits on an edge that must still be
           accepted, again with one change from the defaults, apart from the last, which takes a
           whole named sound. */
        for (i = 0; i < 12; ++i) taken[i] = defaults;
        taken[0].sample_rate = 8000;
        taken[1].sample_rate = 65535;
        taken[2].repeats = -1;
        taken[3].repeats = INT_MAX;
        taken[4].flags = TARNEL_FULL_FORMAT | TARNEL_16BIT_SAMPLES | TARNEL_STEREO_SAMPLES;
        taken[5].channels = 1;
        taken[6].interpolation = TARNEL_INTERPOLATION_LINEAR;
        taken[7].interpolation = TARNEL_INTERPOLATION_SINC;
        taken[8].ramping = 4096;
        taken[9].stereo_separation = 0;
        taken[10].stereo_separation = 200;
        tarnel_settings_sound(&taken[11], TARNEL_SOUND_BEST);
        for (i = 0; i < 12; ++i)
            CHECK(open_bytes_with(bytes, size, &taken[i]) == TARNEL_OK, "settings %lu were refused", (unsigned long)i);
    }
    {
        /* A program built against 0.2, whose settings end with channels: the later fields take their
           defaults. */
        typedef struct {
            /* Must repeat the first fields of tarnel_settings in the same order and with the same
               types, because a pointer to it is passed as a pointer to the current struct. */
            size_t struct_size;
            int sample_rate;
            int repeats;
            unsigned flags;
            int channels;
        } settings_0_2;
        settings_0_2 older;
        tarnel_song *song = NULL;
        tarnel_position position;
        /* This object is smaller than tarnel_settings, so struct_size is what tells the library
           where to stop. With 8-byte size_t and 4-byte int it is 8 + 4 * 4 = 24 bytes; reading a
           later field would read past the object. */
        older.struct_size = sizeof older;
        older.sample_rate = 22050;
        older.repeats = 0;
        older.flags = 0;
        older.channels = 1;
        CHECK(tarnel_open_memory(bytes, size, (const tarnel_settings *)&older, &song) == TARNEL_OK, "0.2's settings");
        position.struct_size = sizeof position;
        /* The rate and the channel count show that the given fields were used. Order 0 shows that
           the missing subsong field was taken as 0. */
        CHECK(tarnel_sample_rate(song) == 22050 && tarnel_output_channels(song) == 1 &&
                  tarnel_get_position(song, &position) == TARNEL_OK && position.order == 0,
              "0.2's settings as given, the first subsong");
        tarnel_close(song);
    }
    {
        /* Init writes the size it is given and never past it: a program built against an older header
           passes its own size through the macro; the function that 0.2 and 0.3 programs call fills 0.3's. */
        union {
            /* The spare bytes behind the struct make a write past its end visible as a changed
               byte, and give the size of 16 too many real memory to stand on. */
            tarnel_settings settings;
            unsigned char bytes[sizeof(tarnel_settings) + 16];
        } room;
        /* In turn: 0.3's size, one larger than the library knows, and 3, which can't even hold
           struct_size. */
        const size_t sizes[] = {offsetof(tarnel_settings, subsong) + sizeof(int), sizeof(tarnel_settings) + 16, 3};
        for (i = 0; i < 4; ++i) {
            /* The fourth round calls the old function, which takes no size, and expects what 0.3's
               size gives. */
            const size_t given = i < 3 ? sizes[i] : sizes[0];
            /* What init may touch: nothing for the size of 3, no more than the library's own
               struct for a larger size, and otherwise just the size given. */
            const size_t written = given == 3 ? 0 : given > sizeof(tarnel_settings) ? sizeof(tarnel_settings) : given;
            size_t b, past = 0;
            memset(room.bytes, 0xAB, sizeof room.bytes);
            /* The parentheses around the name keep the function-like macro of the same name from
               expanding, so this calls the real function that older programs are linked to. The
               other rounds pass their size openly. */
            if (i < 3)
                tarnel_settings_init_sized(&room.settings, given);
            else
                (tarnel_settings_init)(&room.settings);
            /* Counts the bytes beyond the permitted part that no longer hold the fill. The
               struct's own fields are read only when something was written, since for the size of
               3 they are still the fill pattern. */
            for (b = written; b < sizeof room.bytes; ++b) past += room.bytes[b] != 0xAB;
            CHECK(past == 0 && (written == 0 || (room.settings.struct_size == written &&
                                                 room.settings.sample_rate == 44100 && room.settings.channels == 2)),
                  "init of %lu bytes: %lu written past, size %lu", (unsigned long)given, (unsigned long)past,
                  (unsigned long)room.settings.struct_size);
        }
        /* Relies on the last round having been the old function: struct_size is 0.3's, and the
           later fields still hold 0xAB. They are values the library would refuse if it read them,
           so opening succeeds only if it stops at the size given. */
        CHECK(open_bytes_with(bytes, size, &room.settings) == TARNEL_OK, "0.3's settings as the old init gives them");
    }
    {
        /* The named sounds set the sound and nothing else; a name of none changes nothing. */
        tarnel_settings named = defaults;
        /* Two settings that are no part of a sound, set away from their defaults, so that a named
           sound which resets the whole struct would be noticed. */
        named.flags = TARNEL_FULL_FORMAT;
        named.sample_rate = 22050;
        CHECK(tarnel_settings_sound(&named, TARNEL_SOUND_BEST) == TARNEL_OK &&
                  named.interpolation == TARNEL_INTERPOLATION_SINC && named.ramping == 64 &&
                  named.stereo_separation == 100 &&
                  named.flags == (TARNEL_FULL_FORMAT | TARNEL_16BIT_SAMPLES | TARNEL_STEREO_SAMPLES) &&
                  named.sample_rate == 22050,
              "the best sound: %d %d %d %u", named.interpolation, named.ramping, named.stereo_separation, named.flags);
        /* The checks run from left to right, and the interpolation is looked at after the three
           refused names, so it still has to be the sinc of the best sound. */
        CHECK(tarnel_settings_sound(&named, 2) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_settings_sound(&named, -1) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_settings_sound(&named, INT_MIN) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  named.interpolation == TARNEL_INTERPOLATION_SINC && tarnel_settings_sound(NULL, TARNEL_SOUND_BEST) ==
                  TARNEL_ERROR_INVALID_ARGUMENT,
              "a sound of no name");
        /* The default sound has to clear the two sample flags that the best sound added, but leave
           TARNEL_FULL_FORMAT, which the caller set. */
        CHECK(tarnel_settings_sound(&named, TARNEL_SOUND_DEFAULT) == TARNEL_OK &&
                  named.interpolation == TARNEL_INTERPOLATION_NONE && named.ramping == 0 &&
                  named.stereo_separation == 100 && named.flags == TARNEL_FULL_FORMAT,
              "the default sound again");
    }
    {
        /* A program built against 0.3, whose settings end with subsong: the sound is the default. */
        tarnel_settings older = defaults;
        tarnel_song *song = NULL;
        int16_t frames[2 * 256], plain[2 * 256];
        /* With the full struct size the sinc would be heard and the ramping of -5 refused. Neither
           may have an effect here, because both fields lie past the size given two lines below. */
        older.interpolation = TARNEL_INTERPOLATION_SINC;
        older.ramping = -5; /* not read: past the size given */
        older.struct_size = offsetof(tarnel_settings, subsong) + sizeof(int);
        CHECK(tarnel_open_memory(bytes, size, &older, &song) == TARNEL_OK, "0.3's settings");
        CHECK(tarnel_render(song, frames, 256) == 256, "0.3's settings render");
        tarnel_close(song);
        /* The reference is a song opened without settings; equal frames show that the sinc in the
           older struct was not used. */
        CHECK(tarnel_open_memory(bytes, size, NULL, &song) == TARNEL_OK && tarnel_render(song, plain, 256) == 256 &&
                  memcmp(frames, plain, sizeof frames) == 0,
              "0.3's settings render the default sound");
        tarnel_close(song);
        /* The counter-check: now the size covers the sound fields, so the ramping must become
           valid and the sinc must change the frames. Without it, the comparison above would also
           pass if the interpolation made no difference in this stretch. */
        older.struct_size = sizeof older;
        older.ramping = 0;
        CHECK(tarnel_open_memory(bytes, size, &older, &song) == TARNEL_OK && tarnel_render(song, frames, 256) == 256 &&
                  memcmp(frames, plain, sizeof frames) != 0,
              "the sinc sounds otherwise in those frames");
        tarnel_close(song);
    }
    {
        /* The sizes that releases pass, and no other: 0.2's, 0.3's as its init wrote it, 0.4's and this
           release's. */
        const size_t released[] = {offsetof(tarnel_settings, channels) + sizeof(int),
                                   offsetof(tarnel_settings, subsong) + sizeof(int),
                                   offsetof(tarnel_settings, stereo_separation) + sizeof(int), sizeof(tarnel_settings)};
        tarnel_settings sized = defaults;
        size_t given;
        /* Walks through every size, so one that ends inside a field or between two releases is
           refused as well. Sizes beyond the struct must be refused on the number alone, as there
           is no more memory behind `sized`. A release that adds a field needs its predecessor's
           size in the list above. */
        for (given = 0; given <= sizeof(tarnel_settings) + 16; ++given) {
            int known = 0;
            for (i = 0; i < sizeof released / sizeof released[0]; ++i) known |= given == released[i];
            sized.struct_size = given;
            CHECK(open_bytes_with(bytes, size, &sized) == (known ? TARNEL_OK : TARNEL_ERROR_INVALID_SETTINGS),
                  "settings of %lu bytes %s", (unsigned long)given, known ? "refused" : "taken");
        }
    }
    CHECK(open_bytes_with(bytes, size, &defaults) == TARNEL_OK, "the first subsong of a song of one");
    /* Subsongs count from 0, so 1 is the second. The value lies within the setting's range and
       only this song lacks it, hence a status of its own instead of invalid settings. */
    defaults.subsong = 1;
    CHECK(open_bytes_with(bytes, size, &defaults) == TARNEL_ERROR_NO_SUCH_SUBSONG, "the second subsong of a song of one");
    free(bytes);
}

/* A setting the table describes, by what the header calls it. */
struct described_setting {
    const char *name;
    int kind;
    size_t offset;
    /* The bit within the flags field for a setting of the flag kind, 0 for the others. Such a
       setting shares its offset with the other flags and has the range 0 to 1. */
    unsigned flag;
    int minimum, maximum, default_value;
};

/* The settings' table: each setting where the header has it, with its limits, the macros' where there
   are macros; at its limits the setting is taken, one past them refused; its default is the init's. */
static void test_the_settings_table(void) {
    /* The place in this array is the index by which callers ask for a setting, so the order is
       part of the interface: an entry put in the middle would renumber those after it. The code
       below asks for the interpolation by its index, 5. */
    const struct described_setting expected[] = {
        {"sample_rate", TARNEL_SETTING_NUMBER, offsetof(tarnel_settings, sample_rate), 0, TARNEL_SAMPLE_RATE_MIN,
         TARNEL_SAMPLE_RATE_MAX, 44100},
        {"repeats", TARNEL_SETTING_NUMBER, offsetof(tarnel_settings, repeats), 0, TARNEL_REPEATS_FOREVER, INT_MAX, 0},
        {"full_format", TARNEL_SETTING_FLAG, offsetof(tarnel_settings, flags), TARNEL_FULL_FORMAT, 0, 1, 0},
        {"channels", TARNEL_SETTING_NUMBER, offsetof(tarnel_settings, channels), 0, 1, 2, 2},
        {"subsong", TARNEL_SETTING_NUMBER, offsetof(tarnel_settings, subsong), 0, 0, TARNEL_SUBSONG_MAX, 0},
        {"interpolation", TARNEL_SETTING_CHOICE, offsetof(tarnel_settings, interpolation), 0,
         TARNEL_INTERPOLATION_NONE, TARNEL_INTERPOLATION_SINC, TARNEL_INTERPOLATION_NONE},
        {"ramping", TARNEL_SETTING_NUMBER, offsetof(tarnel_settings, ramping), 0, 0, TARNEL_RAMPING_MAX, 0},
        {"stereo_separation", TARNEL_SETTING_NUMBER, offsetof(tarnel_settings, stereo_separation), 0, 0,
         TARNEL_STEREO_SEPARATION_MAX, 100},
        {"sixteen_bit_samples", TARNEL_SETTING_FLAG, offsetof(tarnel_settings, flags), TARNEL_16BIT_SAMPLES, 0, 1, 0},
        {"stereo_samples", TARNEL_SETTING_FLAG, offsetof(tarnel_settings, flags), TARNEL_STEREO_SAMPLES, 0, 1, 0},
        {"playback", TARNEL_SETTING_CHOICE, offsetof(tarnel_settings, playback), 0, TARNEL_PLAYBACK_PLAYER,
         TARNEL_PLAYBACK_TRACKER, TARNEL_PLAYBACK_PLAYER},
    };
    const size_t count = sizeof expected / sizeof expected[0];
    /* Indexed by the value of the interpolation itself, so it relies on TARNEL_INTERPOLATION_NONE
       being 0 and on the values following each other up to the sinc at 3. */
    const char *const interpolations[] = {"none", "linear", "cubic", "sinc"};
    size_t size = 0;
    unsigned char *bytes = read_file(path_of("song.it"), &size);
    struct tarnel_setting_info info;
    tarnel_settings defaults;
    size_t i;
    int v;
    tarnel_settings_init(&defaults);
    CHECK(tarnel_setting_count() == (int)count, "%d settings", tarnel_setting_count());
    for (i = 0; i < count; ++i) {
        const struct described_setting *setting = &expected[i];
        tarnel_settings changed = defaults;
        /* Reaches the setting through the expected offset, as a program that builds its options
           from the table would. For a flag this is the whole flags word, so it is not written in
           that case. */
        int *field = (int *)((char *)&changed + setting->offset);
        /* Cleared so that the name is NULL if the call fails, which the message checks before
           printing it. The size has to be filled in after that, since the library refuses an info
           whose size it does not know. */
        memset(&info, 0, sizeof info);
        info.struct_size = sizeof info;
        CHECK(tarnel_setting_info((int)i, &info) == TARNEL_OK && strcmp(info.name, setting->name) == 0 &&
                  info.kind == setting->kind && info.offset == setting->offset && info.flag == setting->flag &&
                  info.minimum == setting->minimum && info.maximum == setting->maximum &&
                  info.default_value == setting->default_value && info.help != NULL && info.help[0] != '\0' &&
                  info.since >= 200 && info.since <= TARNEL_VERSION_NUMBER &&
                  (info.value_names != NULL) == (info.kind == TARNEL_SETTING_CHOICE),
              "setting %lu: %s", (unsigned long)i, info.name != NULL ? info.name : "(none)");
        {
            /* Set by the library within its range only, and only within the caller's struct. */
            tarnel_settings set = defaults;
            /* A flag at its highest value, 1, must set its bit in the flags word, while any other
               setting must find the number itself in its field. */
            CHECK(tarnel_settings_set(&set, (int)i, info.maximum) == TARNEL_OK &&
                      (info.kind == TARNEL_SETTING_FLAG ? (set.flags & info.flag) != 0
                                                         : *(int *)((char *)&set + info.offset) == info.maximum),
                  "%s set to its highest", info.name);
            /* The guard keeps maximum + 1 from overflowing for the repeats, whose maximum is
               INT_MAX. */
            if (info.maximum < INT_MAX)
                CHECK(tarnel_settings_set(&set, (int)i, info.maximum + 1) == TARNEL_ERROR_INVALID_SETTINGS,
                      "%s set past its highest", info.name);
            /* Goes back to the lowest value and then opens a song with it, so what the setter
               accepts is also accepted on opening. */
            CHECK(tarnel_settings_set(&set, (int)i, info.minimum) == TARNEL_OK && open_bytes_with(bytes, size, &set) !=
                      TARNEL_ERROR_INVALID_SETTINGS,
                  "%s set to its lowest", info.name);
            /* The caller's struct now ends after the subsong. A setting stored behind that, such
               as the interpolation, must be refused as a wrong argument instead of being written
               past the struct. Flags that came later are still accepted, because the flags word
               itself lies inside. */
            set.struct_size = offsetof(tarnel_settings, subsong) + sizeof(int);
            CHECK(tarnel_settings_set(&set, (int)i, info.default_value) ==
                      (info.offset + sizeof(int) <= set.struct_size ? TARNEL_OK : TARNEL_ERROR_INVALID_ARGUMENT),
                  "%s set in 0.3's settings", info.name);
        }
        if (info.kind == TARNEL_SETTING_FLAG) {
            CHECK((defaults.flags & info.flag) == 0, "%s is clear by default", info.name);
            changed.flags |= info.flag | TARNEL_FULL_FORMAT;
            CHECK(open_bytes_with(bytes, size, &changed) == TARNEL_OK, "%s set", info.name);
            /* The range 0 to 1 belongs to the flag's bit and not to the word that holds it, so the
               tests of the limits below, which write the field as a number, do not apply. */
            continue;
        }
        CHECK(*field == info.default_value, "%s: init gives %d", info.name, *field);
        /* Taken: the song plays, or (a subsong past the song's last) is not there. */
        *field = info.minimum;
        CHECK(open_bytes_with(bytes, size, &changed) != TARNEL_ERROR_INVALID_SETTINGS, "%s at %d", info.name, *field);
        *field = info.maximum;
        CHECK(open_bytes_with(bytes, size, &changed) != TARNEL_ERROR_INVALID_SETTINGS, "%s at %d", info.name, *field);
        /* Skips the step below the minimum where it would overflow; the maximum gets the same
           guard further down. For the repeats only the lower side is tried: -1 is accepted and -2
           refused. */
        if (info.minimum > INT_MIN) {
            *field = info.minimum - 1;
            CHECK(open_bytes_with(bytes, size, &changed) == TARNEL_ERROR_INVALID_SETTINGS, "%s at %d", info.name, *field);
        }
        if (info.maximum < INT_MAX) {
            *field = info.maximum + 1;
            CHECK(open_bytes_with(bytes, size, &changed) == TARNEL_ERROR_INVALID_SETTINGS, "%s at %d", info.name, *field);
        }
    }
    /* After the loop `info` still describes the last setting, so it is filled anew for the
       interpolation. */
    info.struct_size = sizeof info;
    CHECK(tarnel_setting_info(5, &info) == TARNEL_OK, "the interpolation");
    /* The names start at the setting's minimum, so a value's name is found at the value less the
       minimum, which for this setting is the value itself. */
    for (v = info.minimum; v <= info.maximum; ++v)
        CHECK(strcmp(info.value_names[v - info.minimum], interpolations[v]) == 0, "interpolation %d: %s", v,
              info.value_names[v - info.minimum]);
    /* An index past the table, a size that no version has, no info. */
    CHECK(tarnel_setting_info((int)count, &info) == TARNEL_ERROR_INVALID_ARGUMENT &&
              tarnel_setting_info(-1, &info) == TARNEL_ERROR_INVALID_ARGUMENT &&
              tarnel_setting_info(INT_MAX, &info) == TARNEL_ERROR_INVALID_ARGUMENT &&
              tarnel_setting_info(0, NULL) == TARNEL_ERROR_INVALID_ARGUMENT,
          "settings past the table");
    /* One byte less than the current size. The index is valid, so only the size can be the reason
       for the refusal. */
    info.struct_size = sizeof info - 1;
    CHECK(tarnel_setting_info(0, &info) == TARNEL_ERROR_INVALID_ARGUMENT, "an info of no version's size");
    CHECK(tarnel_settings_set(&defaults, (int)count, 0) == TARNEL_ERROR_INVALID_ARGUMENT &&
              tarnel_settings_set(&defaults, -1, 0) == TARNEL_ERROR_INVALID_ARGUMENT &&
              tarnel_settings_set(NULL, 0, 44100) == TARNEL_ERROR_INVALID_ARGUMENT,
          "a setting set past the table");
    free(bytes);
}

static void test_null_arguments(void) {
    int16_t frame[2];
    float floats[2];
    unsigned char byte = 0;
    tarnel_song *song = NULL;
    /* NULL with length 0 counts as an empty file and gets the loader's own error, whereas NULL
       with a length is a mistake of the caller and gets the argument error. */
    CHECK(tarnel_open_memory(NULL, 0, NULL, &song) == TARNEL_ERROR_NOT_AN_IT_FILE, "no bytes");
    CHECK(tarnel_open_memory(NULL, 10, NULL, &song) == TARNEL_ERROR_INVALID_ARGUMENT && song == NULL,
          "NULL bytes of length 10");
    CHECK(tarnel_open_memory(&byte, 1, NULL, NULL) == TARNEL_ERROR_INVALID_ARGUMENT, "no place for the song");
    CHECK(tarnel_open_file(path_of("song.it"), NULL, NULL) == TARNEL_ERROR_INVALID_ARGUMENT, "no place for the song");
    /* The render calls return a count and have no status, so a missing song or buffer simply gives
       0 frames, the same answer as after the end of a song. */
    CHECK(tarnel_render(NULL, frame, 1) == 0 && tarnel_render_float(NULL, floats, 1) == 0, "rendered without a song");
    /* Texts that belong to the song as a whole are empty strings without a song, so they can be
       printed unchecked. Names asked for by index are NULL, which tells a name that does not exist
       from one that is empty. */
    CHECK(strcmp(tarnel_song_name(NULL), "") == 0 && strcmp(tarnel_message(NULL), "") == 0, "texts without a song");
    CHECK(tarnel_instrument_name(NULL, 0) == NULL && tarnel_sample_name(NULL, 0) == NULL, "names without a song");
    CHECK(tarnel_order_count(NULL) == 0 && tarnel_instrument_count(NULL) == 0 && tarnel_sample_count(NULL) == 0 &&
              tarnel_pattern_count(NULL) == 0 && tarnel_channel_count(NULL) == 0 && tarnel_sample_rate(NULL) == 0 &&
              tarnel_output_channels(NULL) == 0 && tarnel_created_with(NULL) == 0 && tarnel_compatible_with(NULL) == 0,
          "figures without a song");
    CHECK(tarnel_mute_channel(NULL, 0, 1) == TARNEL_ERROR_INVALID_ARGUMENT, "muted without a song");
    {
        uint64_t a = 0, b = 0;
        tarnel_position position;
        /* The size is made valid so that the missing song is the only reason left to refuse the
           call. */
        position.struct_size = sizeof position;
        CHECK(tarnel_duration_frames(NULL) == 0 && tarnel_subsong_count(NULL) == 0, "time without a song");
        CHECK(tarnel_loop_frames(NULL, &a, &b) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_seek_frame(NULL, 0) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_seek_order_row(NULL, 0, 0) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_get_position(NULL, &position) == TARNEL_ERROR_INVALID_ARGUMENT,
              "time calls without a song");
    }
    tarnel_close(NULL);
    song = open_song("song.it", 44100, 0, 0);
    CHECK(tarnel_render(song, NULL, 10) == 0 && tarnel_render_float(song, NULL, 10) == 0, "rendered into no buffer");
    CHECK(tarnel_render(song, frame, 0) == 0 && tarnel_render_float(song, floats, 0) == 0, "rendered 0 frames");
    CHECK(tarnel_mute_channel(song, -1, 1) == TARNEL_ERROR_INVALID_ARGUMENT &&
              tarnel_mute_channel(song, 64, 1) == TARNEL_ERROR_INVALID_ARGUMENT &&
              tarnel_mute_channel(song, INT_MAX, 0) == TARNEL_ERROR_INVALID_ARGUMENT,
          "a channel outside 0..63 was muted");
    /* The song uses channels 0 to 5 only, yet 63 is accepted: the limit is the fixed range of 64
       channels, not what the song plays. */
    CHECK(tarnel_mute_channel(song, 0, 1) == TARNEL_OK && tarnel_mute_channel(song, 63, 0) == TARNEL_OK,
          "channels 0 and 63");
    {
        uint64_t a = 0;
        tarnel_position position;
        /* Ends just before the last field, so the struct can't take the whole position and has to
           be refused. */
        position.struct_size = offsetof(tarnel_position, voices);
        CHECK(tarnel_loop_frames(song, NULL, &a) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_loop_frames(song, &a, NULL) == TARNEL_ERROR_INVALID_ARGUMENT,
              "a loop into nowhere");
        CHECK(tarnel_get_position(song, NULL) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_get_position(song, &position) == TARNEL_ERROR_INVALID_ARGUMENT,
              "a position without its size");
        /* The position has had one size, sizeof(tarnel_position), since 0.3. */
        position.struct_size = offsetof(tarnel_position, voices) + sizeof(int);
        /* Where the compiler adds no padding after the voices, this size is the full one and there
           is nothing to refuse, so the first half lets the check pass. With padding, the size
           without it is refused. */
        CHECK(position.struct_size == sizeof position || tarnel_get_position(song, &position) == TARNEL_ERROR_INVALID_ARGUMENT,
              "a position of %lu bytes", (unsigned long)position.struct_size);
        position.struct_size = sizeof position + 8;
        CHECK(tarnel_get_position(song, &position) == TARNEL_ERROR_INVALID_ARGUMENT, "a position larger than any");
        /* An order list has room for orders 0 to 255, so 256 and negative numbers are wrong
           arguments. A row in range that the song doesn't reach gets another status, see
           test_positions_and_rows. */
        CHECK(tarnel_seek_order_row(song, -1, 0) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_seek_order_row(song, 256, 0) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_seek_order_row(song, 0, -1) == TARNEL_ERROR_INVALID_ARGUMENT &&
                  tarnel_seek_order_row(song, INT_MIN, INT_MAX) == TARNEL_ERROR_INVALID_ARGUMENT,
              "rows outside the order list");
    }
    tarnel_close(song);
}

/* The texts are UTF-8 from code page 437, control bytes shown as '?'; in sample mode too, whose
   instruments' names are as stored. */
static void test_what_a_song_holds(void) {
    static const char *const files[] = {"info.it", "info-samples.it"};
    tarnel_song *song;
    int k;
    for (k = 0; k < 2; ++k) {
        song = open_song(files[k], 44100, 0, 0);
        /* Bytes 0x01 and 0x7F are control bytes and become '?'; 0xFF is the no-break space of code
           page 437, which takes the two bytes C2 A0 in UTF-8. */
        CHECK(strcmp(tarnel_song_name(song), "a?b?c\xC2\xA0") == 0, "%s: name \"%s\"", files[k], tarnel_song_name(song));
        /* CR, CR LF and LF each become a single newline, so the three stored line ends give three
           here and the pair is not counted twice. The literal is split before "cond" because the c
           would otherwise be read as one more digit of the hex escape. */
        CHECK(strcmp(tarnel_message(song), "first\ns\xC3\xBC" "cond\nthird?\xE2\x96\x92\nlast\xC3\x9F") == 0,
              "%s: message \"%s\"", files[k], tarnel_message(song));
        /* The second name fills all 26 bytes and has no 0 of its own, so the library has to end
           it; reading on until a 0 would bring in the bytes that follow it in the file. */
        CHECK(tarnel_instrument_count(song) == 2 && strcmp(tarnel_instrument_name(song, 0), "lead?[31m") == 0 &&
                  strcmp(tarnel_instrument_name(song, 1), "IIIIIIIIIIIIIIIIIIIIIIIIII") == 0,
              "%s: instruments \"%s\", \"%s\"", files[k], tarnel_instrument_name(song, 0), tarnel_instrument_name(song, 1));
        CHECK(strcmp(tarnel_sample_name(song, 1), "bass\xC2\xA2") == 0, "%s: sample 1 \"%s\"", files[k],
              tarnel_sample_name(song, 1));
        tarnel_close(song);
    }
    song = open_song("info.it", 44100, 0, 0);
    /* The order count includes the end marker: the list is 0, 1, 255, which makes 3. */
    CHECK(tarnel_order_count(song) == 3 && tarnel_instrument_count(song) == 2 && tarnel_sample_count(song) == 2 &&
              tarnel_pattern_count(song) == 2,
          "counts %d %d %d %d", tarnel_order_count(song), tarnel_instrument_count(song), tarnel_sample_count(song),
          tarnel_pattern_count(song));
    /* The count is the highest channel with a cell plus one, not the number of channels in use:
       the patterns have cells on channels 2 and 9 only. */
    CHECK(tarnel_channel_count(song) == 10, "channels %d", tarnel_channel_count(song));
    CHECK(strcmp(tarnel_sample_name(song, 0), "SSSSSSSSSSSSSSSSSSSSSSSSSS") == 0, "sample 0 \"%s\"",
          tarnel_sample_name(song, 0));
    CHECK(tarnel_instrument_name(song, -1) == NULL && tarnel_instrument_name(song, 2) == NULL &&
              tarnel_sample_name(song, -1) == NULL && tarnel_sample_name(song, 2) == NULL &&
              tarnel_sample_name(song, INT_MIN) == NULL,
          "names out of range");
    CHECK(tarnel_created_with(song) == 0x0217 && tarnel_compatible_with(song) == 0x0214, "versions %x %x",
          tarnel_created_with(song), tarnel_compatible_with(song));
    CHECK(tarnel_sample_rate(song) == 44100 && tarnel_output_channels(song) == 2, "rate %d, %d channels",
          tarnel_sample_rate(song), tarnel_output_channels(song));
    tarnel_close(song);
    /* A song without a message, and one that plays its samples directly. */
    song = open_song("song.it", 44100, 0, 0);
    CHECK(strcmp(tarnel_message(song), "") == 0, "message \"%s\"", tarnel_message(song));
    CHECK(tarnel_instrument_count(song) == 0 && tarnel_instrument_name(song, 0) == NULL, "instruments %d",
          tarnel_instrument_count(song));
    /* The notes lie on channels 0 to 2, but the jump on channel 5 counts as well, so there are 6. */
    CHECK(tarnel_channel_count(song) == 6, "channels %d", tarnel_channel_count(song));
    tarnel_close(song);
}

static void test_frames_are_the_engines_at_44100(void) {
    const frames_t expected = expected_frames("song-1.raw", 2);
    tarnel_song *song = open_song("song.it", 44100, 0, 0);
    /* 100,000 frames more than expected, so that a song which does not stop in time gives a
       different count instead of being cut off at the right place. */
    frames_t rendered = render_all(song, kOneBigCall, 1, expected.frames + 100000);
    CHECK(expected.frames > 0, "no song-1.raw");
    CHECK(same_frames(rendered, expected), "%lu frames against the renderer's %lu", (unsigned long)rendered.frames,
          (unsigned long)expected.frames);
    tarnel_close(song);
    free(rendered.samples);
    free(expected.samples);
}

static void test_full_format_plays_compressed_samples(void) {
    const frames_t expected = expected_frames("compressed-1.raw", 2);
    tarnel_song *song = NULL;
    /* First without the option, where the stereo samples must be refused and no song handed out.
       This shows that the flag used below is what lets the file load. */
    const tarnel_status status = tarnel_open_file(path_of("compressed.it"), NULL, &song);
    frames_t rendered;
    CHECK(status == TARNEL_ERROR_STEREO_SAMPLES && song == NULL, "stereo samples without the option: %s",
          tarnel_status_text(status));
    song = open_song("compressed.it", 44100, 0, TARNEL_FULL_FORMAT);
    rendered = render_all(song, kOneBigCall, 1, expected.frames + 100000);
    CHECK(expected.frames > 0 && same_frames(rendered, expected), "%lu frames against %lu", (unsigned long)rendered.frames,
          (unsigned long)expected.frames);
    tarnel_close(song);
    free(rendered.samples);
    free(expected.samples);
}

static void test_repeats(void) {
    const frames_t one = expected_frames("song-1.raw", 2);
    const frames_t three = expected_frames("song-3.raw", 2);
    /* Repeats count the passes after the first, so 2 gives three passes. */
    tarnel_song *song = open_song("song.it", 44100, 2, 0);
    frames_t rendered = render_all(song, kOneBigCall, 1, three.frames + 100000);
    /* Checks the fixture itself. The later passes leave the intro out, so three passes are 3 + 2 +
       2 = 7 patterns of 84,672 frames, 592,704 in all, against 254,016 for one pass. Just one pass
       played twice would be 508,032. */
    CHECK(three.frames > 2 * one.frames, "song-3.raw holds %lu frames, one pass %lu", (unsigned long)three.frames,
          (unsigned long)one.frames);
    CHECK(same_frames(rendered, three), "repeats 2: %lu frames, expected %lu", (unsigned long)rendered.frames,
          (unsigned long)three.frames);
    tarnel_close(song);
    free(rendered.samples);
    /* Forever, and the most repeats there are: far more than three passes, with every call filled. */
    {
        static const int endless[] = {-1, INT_MAX};
        size_t i;
        for (i = 0; i < 2; ++i) {
            song = open_song("song.it", 44100, endless[i], 0);
            /* Here the limit is meant to be reached: no end comes, and the single call must fill
               all the frames asked for. */
            rendered = render_all(song, kOneBigCall, 1, 4 * three.frames);
            CHECK(rendered.frames == 4 * three.frames, "repeats %d ended after %lu frames", endless[i],
                  (unsigned long)rendered.frames);
            /* The reference ends after three passes, so only that part can be compared, at 4 bytes
               a stereo frame. */
            CHECK(rendered.samples != NULL && memcmp(rendered.samples, three.samples, three.frames * 4) == 0,
                  "repeats %d: the first passes", endless[i]);
            tarnel_close(song);
            free(rendered.samples);
        }
    }
    free(one.samples);
    free(three.samples);
}

/* Every rate renders the same ticks: one pass lasts as long in seconds, within a tick (20 ms at the
   song's tempo of 125), and takes exactly the frames the engine's renderer gives at that rate. */
static void test_rates(void) {
    const frames_t reference = expected_frames("song-1.raw", 2);
    /* One pass is three patterns, 254,016 frames, or 5.76 seconds. */
    const double seconds = reference.frames / 44100.0;
    FILE *list = fopen(path_of("rates.txt"), "r");
    int rate = 0;
    unsigned long frames = 0;
    int rows = 0;
    CHECK(list != NULL, "no rates.txt");
    while (list != NULL && fscanf(list, "%d %lu", &rate, &frames) == 2) {
        tarnel_song *song = open_song("song.it", rate, 0, 0);
        /* The highest rate in the list, 65,535 Hz, gives about one and a half times the
           reference's frames, so ten times leaves room enough for the song to end by itself. */
        frames_t rendered = render_all(song, kOneBigCall, 1, 10 * reference.frames + 100000);
        const double length = rendered.frames / (double)rate;
        ++rows;
        CHECK(tarnel_sample_rate(song) == rate, "rate %d", tarnel_sample_rate(song));
        CHECK(rendered.frames == (size_t)frames, "rate %d: %lu frames, the renderer gives %lu", rate,
              (unsigned long)rendered.frames, frames);
        CHECK(length > seconds - 0.02 && length < seconds + 0.02, "rate %d: %.4f s against %.4f s", rate, length,
              seconds);
        tarnel_close(song);
        free(rendered.samples);
    }
    /* One row for each rate that the fixture writer lists. Without this check an empty or
       unreadable file would pass, as the loop would not run at all. */
    CHECK(rows == 4, "%d rates listed", rows);
    if (list != NULL) fclose(list);
    free(reference.samples);
}

static void test_odd_call_sizes_give_the_same_stream(void) {
    /* A round of the three sizes is 4104 frames while a tick is 882, so the calls end at ever
       different places within the ticks. A remainder lost or played twice between two calls would
       shift every later frame. */
    static const size_t sizes[] = {1, 7, 4096};
    const frames_t expected = expected_frames("song-1.raw", 2);
    tarnel_song *song = open_song("song.it", 44100, 0, 0);
    frames_t rendered = render_all(song, sizes, 3, expected.frames + 100000);
    CHECK(same_frames(rendered, expected), "%lu frames in odd calls against %lu", (unsigned long)rendered.frames,
          (unsigned long)expected.frames);
    tarnel_close(song);
    free(rendered.samples);
    free(expected.samples);
}

/* One channel: the mixer's own mono output, frame for frame. */
static void test_mono(void) {
    const frames_t expected = expected_frames("song-mono.raw", 1);
    tarnel_settings settings = settings_of(44100, 0, 0);
    tarnel_song *song;
    frames_t rendered;
    /* Changed after the helper has filled in the rest, as the helper has no parameter for it. The
       song then holds one sample a frame, which is also how the reference is counted. */
    settings.channels = 1;
    song = open_path_with(path_of("song.it"), &settings);
    CHECK(tarnel_output_channels(song) == 1, "%d channels", tarnel_output_channels(song));
    rendered = render_all(song, kOneBigCall, 1, expected.frames + 100000);
    CHECK(expected.frames > 0 && same_frames(rendered, expected), "mono: %lu frames against %lu",
          (unsigned long)rendered.frames, (unsigned long)expected.frames);
    tarnel_close(song);
    free(rendered.samples);
    free(expected.samples);
}

/* Floats are the 16-bit samples / 32768, in stereo and in mono, and calls of both kinds take the same
   frames in turn. */
static void test_floats(void) {
    static const char *const references[] = {"song-1.raw", "song-mono.raw"};
    int channels;
    for (channels = 2; channels >= 1; --channels) {
        /* Picks the reference by channel count: 2 takes the first name, 1 the second. */
        const frames_t expected = expected_frames(references[2 - channels], channels);
        tarnel_settings settings = settings_of(44100, 0, 0);
        tarnel_song *song;
        float *floats = malloc((expected.frames + 1000) * sizeof(float) * (size_t)channels);
        size_t done = 0;
        size_t mismatches = 0;
        size_t i;
        int call = 0;
        settings.channels = channels;
        song = open_path_with(path_of("song.it"), &settings);
        while (floats != NULL && done < expected.frames + 1000) {
            /* Sizes repeat every three calls and the kind of call every two, so within six calls
               each kind is used with both sizes: float 777, integer 777, float 1, integer 777,
               float 777, integer 1. */
            const size_t wanted = (size_t)(call % 3 == 2 ? 1 : 777);
            size_t got;
            if (call++ % 2 == 0) {
                got = tarnel_render_float(song, floats + done * (size_t)channels, wanted);
            } else {
                /* Room for the largest call in stereo. The integers are converted into the same
                   float buffer at the place where the stream stands, so the comparison below sees
                   one unbroken stream, whichever call produced a frame. */
                int16_t block[2 * 777];
                got = tarnel_render(song, block, wanted);
                for (i = 0; i < got * (size_t)channels; ++i) floats[done * (size_t)channels + i] = block[i] / 32768.0f;
            }
            done += got;
            if (got < wanted) break;
        }
        CHECK(done == expected.frames, "%d channels: %lu float frames against %lu", channels, (unsigned long)done,
              (unsigned long)expected.frames);
        /* Comparing floats for equality is exact here: a 16-bit integer divided by 32768, a power
           of two, fits a float without rounding. The loop stops at the shorter of the two lengths,
           so a wrong count, reported above, does not lead to reads past the reference. */
        for (i = 0; floats != NULL && i < done * (size_t)channels && i < expected.frames * (size_t)channels; ++i)
            mismatches += floats[i] != expected.samples[i] / 32768.0f;
        CHECK(mismatches == 0, "%d channels: %lu samples differ", channels, (unsigned long)mismatches);
        tarnel_close(song);
        free(floats);
        free(expected.samples);
    }
}

/* A channel muted from the start sounds as the song without its notes, over two passes: the middle
   pattern's notes go; the jump of channel 5, which has no notes, stays in force, so the song is whole. */
static void test_mutes(void) {
    static const struct {
        int channel;
        const char *reference;
    } cases[] = {{1, "song-without-channel1.raw"}, {5, "song-2.raw"}};
    /* Two passes, the length that both cases must keep: five patterns, 423,360 frames. */
    const frames_t whole = expected_frames("song-2.raw", 2);
    size_t i;
    for (i = 0; i < 2; ++i) {
        const frames_t expected = expected_frames(cases[i].reference, 2);
        tarnel_song *song = open_song("song.it", 44100, 1, 0);
        frames_t rendered;
        /* Before the first render call, because the reference lacks the channel's notes from the
           very first tick on. */
        CHECK(tarnel_mute_channel(song, cases[i].channel, 1) == TARNEL_OK, "mute %d", cases[i].channel);
        /* The length is asked for while the channel is muted. Had the mute also switched off the
           jump on channel 5, the song would not loop back as before and the length would come out
           different. */
        CHECK(tarnel_duration_frames(song) == whole.frames, "channel %d muted: the length is %llu frames",
              cases[i].channel, (unsigned long long)tarnel_duration_frames(song));
        rendered = render_all(song, kOneBigCall, 1, expected.frames + 100000);
        CHECK(expected.frames == whole.frames, "%s is not as long as the song", cases[i].reference);
        CHECK(same_frames(rendered, expected), "channel %d muted: %lu frames against %lu", cases[i].channel,
              (unsigned long)rendered.frames, (unsigned long)expected.frames);
        tarnel_close(song);
        free(rendered.samples);
        free(expected.samples);
    }
    {
        /* Muted and unmuted again before the first tick: the whole song. */
        tarnel_song *song = open_song("song.it", 44100, 1, 0);
        frames_t rendered;
        /* The two calls must cancel out entirely, so the reference is the song with its notes. */
        tarnel_mute_channel(song, 1, 1);
        tarnel_mute_channel(song, 1, 0);
        rendered = render_all(song, kOneBigCall, 1, whole.frames + 100000);
        CHECK(same_frames(rendered, whole), "unmuted: %lu frames against %lu", (unsigned long)rendered.frames,
              (unsigned long)whole.frames);
        tarnel_close(song);
        free(rendered.samples);
    }
    free(whole.samples);
}

/* That is 96 ticks, 84,672 frames a pattern. A tick lasts 2.5 s divided by the tempo, 20 ms at
   125, so the number holds only for 44,100 Hz and for songs that keep this speed and tempo. */
enum { kPatternFrames = 32 * 3 * 882 }; /* 32 rows at speed 3, ticks of 882 frames at tempo 125 */

static tarnel_position position_of(tarnel_song *song) {
    tarnel_position position;
    /* The fill makes a field that the library leaves unwritten show up as a strange number and not
       as a plausible 0. The size must be set after it, or the call would be refused. */
    memset(&position, 0x55, sizeof position);
    position.struct_size = sizeof position;
    CHECK(tarnel_get_position(song, &position) == TARNEL_OK, "no position");
    return position;
}

/* The length, the loop and every seek of song.it: its pass plays orders 0, 1 and 2, then jumps back to
   order 1. */
static void test_time(void) {
    const frames_t one = expected_frames("song-1.raw", 2);
    const frames_t three = expected_frames("song-3.raw", 2);
    /* Goes forwards and backwards. The fourth starts 5 frames before the end of the first pass, so
       its window runs across the jump back to order 1; the sixth lies in the third pass. Each
       window of 1000 frames must end before the song does. */
    static const uint64_t seeks[] = {0, 1, 200000, 3 * kPatternFrames - 5, 100, 5 * kPatternFrames + 7, 0};
    tarnel_song *song = open_song("song.it", 44100, 2, 0);
    uint64_t loop_start = 0, loop_end = 0;
    size_t i;
    CHECK(tarnel_duration_frames(song) == three.frames, "three passes: %llu frames, rendered %lu",
          (unsigned long long)tarnel_duration_frames(song), (unsigned long)three.frames);
    /* The first pass is the intro; the second, orders 1 and 2, the loop that every later one repeats. */
    CHECK(tarnel_loop_frames(song, &loop_start, &loop_end) == TARNEL_OK && loop_start == one.frames &&
              loop_start == 3 * kPatternFrames && loop_end == 5 * kPatternFrames,
          "loop %llu..%llu", (unsigned long long)loop_start, (unsigned long long)loop_end);
    for (i = 0; i < sizeof seeks / sizeof seeks[0]; ++i) {
        int16_t window[2 * 1000];
        size_t got;
        CHECK(tarnel_seek_frame(song, seeks[i]) == TARNEL_OK, "seek %lu", (unsigned long)i);
        CHECK(position_of(song).frame == seeks[i], "seek %lu: at %llu", (unsigned long)i,
              (unsigned long long)position_of(song).frame);
        got = tarnel_render(song, window, 1000);
        /* The three passes rendered in one go are the truth here: a seek must leave the mixer in
           the state that playing up to that frame would have given, not just at the right row. */
        CHECK(got == 1000 && memcmp(window, three.samples + 2 * seeks[i], sizeof window) == 0,
              "seek to %llu: not the frames from there", (unsigned long long)seeks[i]);
    }
    {
        /* At and past the end: nothing more, until a seek back. Room for the two frames asked for. */
        int16_t frame[2 * 2];
        /* Seeking to the length itself, or far beyond it, is no error: the song simply stands at
           its end. Frames count from 0, so the last one is at three.frames - 1. */
        CHECK(tarnel_seek_frame(song, three.frames) == TARNEL_OK && tarnel_render(song, frame, 1) == 0, "at the end");
        CHECK(tarnel_seek_frame(song, UINT64_MAX) == TARNEL_OK && tarnel_render(song, frame, 1) == 0, "past the end");
        CHECK(tarnel_seek_frame(song, three.frames - 1) == TARNEL_OK && tarnel_render(song, frame, 2) == 1 &&
                  memcmp(frame, three.samples + 2 * (three.frames - 1), 2 * sizeof frame[0]) == 0,
              "the last frame again");
    }
    tarnel_close(song);
    song = open_song("song.it", 44100, -1, 0);
    /* The largest number stands for a length without end, so a caller must test for it before
       calculating with the duration. */
    CHECK(tarnel_duration_frames(song) == UINT64_MAX, "an endless song has a length");
    tarnel_close(song);
    /* A song at speed 0 has no loop: a seek farther than a day from where it stands is refused, and
       nothing moves. */
    song = open_song("endless.it", 44100, 0, 0);
    /* The order of the conditions matters: the first seek moves to 1000, and the limit is counted
       from there. A day is 86,400 * 44,100 = 3,810,240,000 frames, so the third seek is one frame
       too far. The position at the end shows that the refused seeks moved nothing. */
    CHECK(tarnel_seek_frame(song, 1000) == TARNEL_OK &&
              tarnel_seek_frame(song, (uint64_t)1 << 40) == TARNEL_ERROR_SEEK_TOO_FAR &&
              tarnel_seek_frame(song, 1000 + 86400ull * 44100 + 1) == TARNEL_ERROR_SEEK_TOO_FAR &&
              position_of(song).frame == 1000,
          "far seeks into a song without a loop: at %llu", (unsigned long long)position_of(song).frame);
    tarnel_close(song);
    free(one.samples);
    free(three.samples);
}

static void test_positions_and_rows(void) {
    const frames_t three = expected_frames("song-3.raw", 2);
    tarnel_song *song = open_song("song.it", 44100, 2, 0);
    tarnel_position position = position_of(song);
    int16_t window[2 * 100];
    /* Read before anything is rendered, yet the first row already counts: its note is the one
       voice, and speed and tempo are the song's own. */
    CHECK(position.frame == 0 && position.pass == 0 && position.order == 0 && position.pattern == 0 &&
              position.row == 0 && position.tick == 0 && position.speed == 3 && position.tempo == 125 &&
              position.global_volume == 128 && position.voices == 1,
          "at the start: %llu %d %d %d %d %d %d %d %d %d", (unsigned long long)position.frame, position.pass,
          position.order, position.pattern, position.row, position.tick, position.speed, position.tempo,
          position.global_volume, position.voices);
    /* Two whole patterns and five rows of three ticks: 169,344 + 13,230 = frame 182,574, still in
       the first pass. */
    CHECK(tarnel_seek_order_row(song, 2, 5) == TARNEL_OK, "order 2, row 5");
    position = position_of(song);
    CHECK(position.frame == 2 * kPatternFrames + 5 * 3 * 882 && position.order == 2 && position.pattern == 2 &&
              position.row == 5 && position.tick == 0 && position.pass == 0,
          "order 2, row 5: %llu %d %d %d", (unsigned long long)position.frame, position.order, position.row,
          position.tick);
    CHECK(tarnel_render(song, window, 100) == 100 && memcmp(window, three.samples + 2 * position.frame, sizeof window) == 0,
          "the frames of order 2, row 5");
    /* One frame into the row: its first tick. */
    position = position_of(song);
    /* 100 frames are less than a tick of 882, so the frame number has moved on while row and tick
       have not. */
    CHECK(position.frame == 2 * kPatternFrames + 5 * 3 * 882 + 100 && position.row == 5 && position.tick == 0,
          "inside the row: %d/%d", position.row, position.tick);
    /* The end marker is no row; nothing moves for it. */
    CHECK(tarnel_seek_order_row(song, 3, 0) == TARNEL_ERROR_ROW_NOT_PLAYED && tarnel_seek_order_row(song, 0, 32) ==
              TARNEL_ERROR_ROW_NOT_PLAYED, "rows the song does not play");
    CHECK(position_of(song).frame == position.frame, "moved by a row not played");
    /* The second pass. */
    CHECK(tarnel_seek_frame(song, 3 * kPatternFrames + 10) == TARNEL_OK && position_of(song).pass == 1 &&
              position_of(song).order == 1,
          "the second pass: %d, order %d", position_of(song).pass, position_of(song).order);
    tarnel_close(song);
    free(three.samples);
}

static void test_subsongs(void) {
    /* The first subsong lasts one pattern. The third has one of its own, order 6, and then goes on
       at order 4, which makes two. */
    static const uint64_t lengths[] = {kPatternFrames, 2 * kPatternFrames, 2 * kPatternFrames};
    static const int first_orders[] = {0, 2, 6};
    tarnel_settings settings = settings_of(44100, 0, 0);
    tarnel_song *song = open_path_with(path_of("subsongs.it"), &settings);
    int k;
    CHECK(tarnel_subsong_count(song) == 3, "%d subsongs", tarnel_subsong_count(song));
    tarnel_close(song);
    for (k = 0; k < 3; ++k) {
        /* Start values that are wrong on purpose: the loop must start at 0 and end at the length,
           so a call that reports success without writing them fails. */
        uint64_t loop_start = 1, loop_end = 0;
        frames_t rendered;
        settings.subsong = k;
        song = open_path_with(path_of("subsongs.it"), &settings);
        CHECK(position_of(song).order == first_orders[k], "subsong %d starts at order %d", k, position_of(song).order);
        CHECK(tarnel_duration_frames(song) == lengths[k], "subsong %d lasts %llu frames", k,
              (unsigned long long)tarnel_duration_frames(song));
        /* Each subsong goes back to its own first frame, so the loop covers all of it and there is
           no intro. */
        CHECK(tarnel_loop_frames(song, &loop_start, &loop_end) == TARNEL_OK && loop_start == 0 && loop_end == lengths[k],
              "subsong %d loops %llu..%llu", k, (unsigned long long)loop_start, (unsigned long long)loop_end);
        /* Twice the longest subsong, so a subsong that ran on into the next one would give too
           many frames. */
        rendered = render_all(song, kOneBigCall, 1, 4 * kPatternFrames);
        CHECK(rendered.frames == lengths[k], "subsong %d renders %lu frames", k, (unsigned long)rendered.frames);
        /* The third jumps into the second's part: order 4. */
        if (k == 2) {
            /* Positions are those of the subsong that was opened: order 4 comes after one pattern
               here, while order 2 is a row only of the second subsong and is refused. */
            CHECK(tarnel_seek_order_row(song, 4, 0) == TARNEL_OK && position_of(song).frame == kPatternFrames,
                  "order 4 in the third subsong");
            CHECK(tarnel_seek_order_row(song, 2, 0) == TARNEL_ERROR_ROW_NOT_PLAYED, "order 2 in the third subsong");
        }
        tarnel_close(song);
        free(rendered.samples);
    }
    settings.subsong = 3;
    /* `song` still holds the address of the last song, already closed, so the check also shows
       that a failed open overwrites it with NULL. */
    CHECK(tarnel_open_file(path_of("subsongs.it"), &settings, &song) == TARNEL_ERROR_NO_SUCH_SUBSONG && song == NULL,
          "a fourth subsong");
}

typedef struct {
    const char *name;
    /* A copy, because path_of hands out shared buffers and may not be called from the threads. */
    char path[4096]; /* made before the thread starts */
    frames_t rendered;
} render_job;

#ifdef _WIN32
static DWORD WINAPI run_job(LPVOID argument)
#else
static void *run_job(void *argument)
#endif
{
    /* Other sizes than in the test of odd calls; both threads use them, and so does the run alone,
       so the calls are the same in each pair that is compared. */
    static const size_t sizes[] = {333, 4096, 17};
    render_job *job = (render_job *)argument;
    tarnel_song *song = open_path(job->path, 44100, 1, 0);
    /* The limit makes render_all ask for a buffer of 64 MiB for each job. The songs end long
       before it; the job keeps the buffer until the main thread has compared and freed it. */
    job->rendered = render_all(song, sizes, 3, (size_t)1 << 24);
    tarnel_close(song);
#ifdef _WIN32
    return 0;
#else
    return NULL;
#endif
}

/* Two songs at once, each on its own thread, give the frames each gives alone. */
static void test_two_songs_on_two_threads(void) {
    render_job jobs[2] = {{"song.it", "", {NULL, 0, 0}}, {"song2.it", "", {NULL, 0, 0}}};
    render_job alone[2];
    int i;
#ifdef _WIN32
    HANDLE threads[2];
#else
    pthread_t threads[2];
#endif
    for (i = 0; i < 2; ++i) {
        snprintf(jobs[i].path, sizeof jobs[i].path, "%s", path_of(jobs[i].name));
        /* Copied before the threads start, so the second set has the path but no frames yet. */
        alone[i] = jobs[i];
    }
#ifdef _WIN32
    for (i = 0; i < 2; ++i) threads[i] = CreateThread(NULL, 0, run_job, &jobs[i], 0, NULL);
    /* TRUE waits for both threads; the results may be read only after that, as the threads write
       them into the jobs. */
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    for (i = 0; i < 2; ++i) CloseHandle(threads[i]);
#else
    for (i = 0; i < 2; ++i) CHECK(pthread_create(&threads[i], NULL, run_job, &jobs[i]) == 0, "no thread");
    /* The joins must come before the comparison below: until then the threads may still be writing
       their results. */
    for (i = 0; i < 2; ++i) pthread_join(threads[i], NULL);
#endif
    for (i = 0; i < 2; ++i) {
        /* Called as a plain function on the main thread, one song after the other, when both
           threads have ended. Any state shared between songs would make the frames of the two runs
           differ. */
        run_job(&alone[i]);
        CHECK(alone[i].rendered.frames > 0 && same_frames(jobs[i].rendered, alone[i].rendered),
              "%s: %lu frames on a thread, %lu alone", jobs[i].name, (unsigned long)jobs[i].rendered.frames,
              (unsigned long)alone[i].rendered.frames);
        free(jobs[i].rendered.samples);
        free(alone[i].rendered.samples);
    }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        /* Exit status 2 means a wrong call and 1 a failed check, so a test runner's log can tell
           them apart. */
        fprintf(stderr, "usage: tarnel_api_test <fixtures folder> <version>\n");
        return 2;
    }
    /* Must come before the tests, as path_of reads it for every fixture. */
    folder = argv[1];
    test_versions(argv[2]);
    test_every_status_has_its_text();
    test_errors_have_the_systems_texts();
    test_files_that_cannot_be_opened();
    test_settings();
    test_the_settings_table();
    test_null_arguments();
    test_what_a_song_holds();
    test_frames_are_the_engines_at_44100();
    test_full_format_plays_compressed_samples();
    test_repeats();
    test_rates();
    test_odd_call_sizes_give_the_same_stream();
    test_mono();
    test_floats();
    test_mutes();
    test_time();
    test_positions_and_rows();
    test_subsongs();
    test_two_songs_on_two_threads();
    if (failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    printf("tarnel_api_test: all checks passed\n");
    return 0;
}

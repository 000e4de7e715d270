/* The C API, compiled as C: every error with its text, NULL arguments, the passes, the rates, the frames
 * against the engine's own offline renderer, two songs at once on two threads, and render calls of any
 * size. The files it reads are written by tarnel_api_fixtures (folder given as the first argument):
 *   errors.txt       "<file> <message>" for each file that fails to load ("" message: it plays)
 *   song.it          a song of one pattern that loops; song2.it another one
 *   *.raw            frames the engine's renderer gives: song-1.raw (one pass at 44,100 Hz),
 *                    song-3.raw (three passes), compressed-1.raw (with the full format)
 *   compressed.it    a song whose samples are stereo and stored compressed
 *   name.it          a song whose name holds control bytes
 *   rates.txt        "<rate> <frames of one pass>" as the engine's renderer gives them
 * Usage: tarnel_api_test <fixtures folder> <version>
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <tarnel/tarnel.h>

static int failures = 0;
static const char *folder = NULL;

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
    if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) >= 0 && fseek(file, 0, SEEK_SET) == 0) {
        bytes = malloc((size_t)length + 1);
        if (bytes != NULL && fread(bytes, 1, (size_t)length, file) == (size_t)length) {
            *size = (size_t)length;
        } else {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(file);
    return bytes;
}

/* Frames of interleaved stereo 16-bit. */
typedef struct {
    int16_t *samples;
    size_t frames;
} frames_t;

static frames_t expected_frames(const char *name) {
    frames_t result = {NULL, 0};
    size_t size = 0;
    result.samples = (int16_t *)read_file(path_of(name), &size);
    result.frames = size / 4;
    return result;
}

/* Renders the song to its end (at most `limit` frames) in calls whose sizes cycle through `sizes`. */
static frames_t render_all(tarnel_song *song, const size_t *sizes, size_t size_count, size_t limit) {
    frames_t result = {malloc(limit * 4 + 4), 0};
    size_t call = 0;
    while (result.samples != NULL && result.frames < limit) {
        size_t wanted = sizes[call++ % size_count];
        size_t got;
        if (wanted > limit - result.frames) wanted = limit - result.frames;
        got = tarnel_render(song, result.samples + 2 * result.frames, wanted);
        CHECK(got <= wanted, "rendered %lu of %lu", (unsigned long)got, (unsigned long)wanted);
        result.frames += got;
        if (got < wanted) {
            CHECK(tarnel_render(song, result.samples, 1) == 0, "frames after the end of the last pass");
            break;
        }
    }
    return result;
}

static int same_frames(frames_t a, frames_t b) {
    return a.frames == b.frames && (a.frames == 0 || memcmp(a.samples, b.samples, a.frames * 4) == 0);
}

static tarnel_song *open_path(const char *path, int rate, int repeats, unsigned flags) {
    tarnel_settings settings;
    const char *error = NULL;
    tarnel_song *song;
    settings.sample_rate = rate;
    settings.repeats = repeats;
    settings.flags = flags;
    song = tarnel_open_file(path, &settings, &error);
    CHECK(song != NULL, "%s does not open: %s", path, error ? error : "(no text)");
    return song;
}

static tarnel_song *open_song(const char *name, int rate, int repeats, unsigned flags) {
    return open_path(path_of(name), rate, repeats, flags);
}

static const size_t kOneBigCall[] = {(size_t)1 << 30};

static void test_errors_have_the_systems_texts(void) {
    char line[4096];
    FILE *list = fopen(path_of("errors.txt"), "r");
    CHECK(list != NULL, "no errors.txt");
    if (list == NULL) return;
    while (fgets(line, sizeof line, list) != NULL) {
        char *message = strchr(line, ' ');
        const char *error = "unset";
        size_t size = 0;
        unsigned char *bytes;
        tarnel_song *song;
        if (message == NULL) continue;
        *message++ = '\0';
        message[strcspn(message, "\n")] = '\0';
        song = tarnel_open_file(line, NULL, &error);
        if (message[0] == '\0') {
            CHECK(song != NULL, "%s should play: %s", line, error);
        } else {
            CHECK(song == NULL && strcmp(error, message) == 0, "%s: \"%s\", expected \"%s\"", line, error, message);
        }
        tarnel_close(song);
        bytes = read_file(line, &size);
        error = "unset";
        song = tarnel_open_memory(bytes, size, NULL, &error);
        if (message[0] == '\0') CHECK(song != NULL, "%s from memory: %s", line, error);
        else CHECK(song == NULL && strcmp(error, message) == 0, "%s from memory: \"%s\"", line, error);
        tarnel_close(song);
        /* Without a place for the text the failure is the same. */
        if (message[0] != '\0') CHECK(tarnel_open_memory(bytes, size, NULL, NULL) == NULL, "%s", line);
        free(bytes);
    }
    fclose(list);
}

static void test_files_that_cannot_be_opened(void) {
    const char *error = NULL;
    CHECK(tarnel_open_file(path_of("no-such-file.it"), NULL, &error) == NULL, "a missing file opened");
    CHECK(error != NULL && strcmp(error, "Can't open the file") == 0, "missing file: %s", error);
    error = NULL;
    CHECK(tarnel_open_file(folder, NULL, &error) == NULL, "a folder opened");
    CHECK(error != NULL && strcmp(error, "Can't open the file") == 0, "folder: %s", error);
    error = NULL;
    CHECK(tarnel_open_file(NULL, NULL, &error) == NULL, "a NULL path opened");
    CHECK(error != NULL && strcmp(error, "Can't open the file") == 0, "NULL path: %s", error);
}

static void test_settings_out_of_range_are_refused(void) {
    /* Every int setting at its limits too. */
    static const tarnel_settings refused[] = {
        {7999, 0, 0},    {65536, 0, 0},         {-1, 0, 0},          {INT_MIN, 0, 0}, {INT_MAX, 0, 0},
        {44100, -2, 0}, {44100, INT_MIN, 0}, {44100, 0, 2u},      {44100, 0, UINT_MAX},
    };
    static const tarnel_settings taken[] = {
        {8000, 0, 0}, {65535, 0, 0}, {0, -1, 0}, {0, 1000, TARNEL_FULL_FORMAT}, {0, INT_MAX, 0}};
    size_t size = 0;
    unsigned char *bytes = read_file(path_of("song.it"), &size);
    size_t i;
    for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        const char *error = NULL;
        CHECK(tarnel_open_memory(bytes, size, &refused[i], &error) == NULL, "settings %lu were taken", (unsigned long)i);
        CHECK(error != NULL && strcmp(error, "Invalid settings") == 0, "settings %lu: %s", (unsigned long)i, error);
    }
    for (i = 0; i < sizeof taken / sizeof taken[0]; ++i) {
        const char *error = NULL;
        tarnel_song *song = tarnel_open_memory(bytes, size, &taken[i], &error);
        CHECK(song != NULL, "settings %lu were refused: %s", (unsigned long)i, error);
        tarnel_close(song);
    }
    free(bytes);
}

static void test_null_arguments(void) {
    const char *error = NULL;
    int16_t frame[2];
    CHECK(tarnel_open_memory(NULL, 0, NULL, &error) == NULL, "no bytes opened");
    CHECK(error != NULL && strcmp(error, "Not an IT file") == 0, "no bytes: %s", error);
    error = NULL;
    CHECK(tarnel_open_memory(NULL, 10, NULL, &error) == NULL, "NULL bytes of length 10 opened");
    CHECK(error != NULL && strcmp(error, "Invalid settings") == 0, "NULL bytes: %s", error);
    CHECK(tarnel_render(NULL, frame, 1) == 0, "rendered without a song");
    CHECK(strcmp(tarnel_song_name(NULL), "") == 0, "a name without a song");
    CHECK(tarnel_order_count(NULL) == 0 && tarnel_instrument_count(NULL) == 0 && tarnel_sample_count(NULL) == 0 &&
              tarnel_sample_rate(NULL) == 0,
          "counts without a song");
    tarnel_close(NULL);
    {
        tarnel_song *song = open_song("song.it", 0, 0, 0);
        CHECK(tarnel_render(song, NULL, 10) == 0, "rendered into no buffer");
        CHECK(tarnel_render(song, frame, 0) == 0, "rendered 0 frames");
        tarnel_close(song);
    }
}

static void test_the_header_as_stored(void) {
    tarnel_song *song = open_song("name.it", 0, 0, 0);
    CHECK(strcmp(tarnel_song_name(song), "a\x01" "b\x7F" "c") == 0, "name \"%s\"", tarnel_song_name(song));
    CHECK(tarnel_order_count(song) == 2 && tarnel_instrument_count(song) == 0 && tarnel_sample_count(song) == 1,
          "counts %d %d %d", tarnel_order_count(song), tarnel_instrument_count(song), tarnel_sample_count(song));
    CHECK(tarnel_sample_rate(song) == 44100, "rate %d", tarnel_sample_rate(song));
    tarnel_close(song);
}

static void test_frames_are_the_engines_at_44100(void) {
    const frames_t expected = expected_frames("song-1.raw");
    tarnel_song *song = open_song("song.it", 0, 0, 0);
    frames_t rendered = render_all(song, kOneBigCall, 1, expected.frames + 100000);
    CHECK(expected.frames > 0, "no song-1.raw");
    CHECK(same_frames(rendered, expected), "%lu frames against the renderer's %lu", (unsigned long)rendered.frames,
          (unsigned long)expected.frames);
    tarnel_close(song);
    free(rendered.samples);
    free(expected.samples);
}

static void test_full_format_plays_compressed_samples(void) {
    const frames_t expected = expected_frames("compressed-1.raw");
    const char *error = NULL;
    tarnel_song *song = tarnel_open_file(path_of("compressed.it"), NULL, &error);
    frames_t rendered;
    CHECK(song == NULL && error != NULL && strcmp(error, "Stereo samples not supportede") == 0,
          "stereo samples without the option: %s", error);
    tarnel_close(song);
    song = open_song("compressed.it", 0, 0, TARNEL_FULL_FORMAT);
    rendered = render_all(song, kOneBigCall, 1, expected.frames + 100000);
    CHECK(expected.frames > 0 && same_frames(rendered, expected), "%lu frames against %lu", (unsigned long)rendered.frames,
          (unsigned long)expected.frames);
    tarnel_close(song);
    free(rendered.samples);
    free(expected.samples);
}

static void test_repeats(void) {
    const frames_t one = expected_frames("song-1.raw");
    const frames_t three = expected_frames("song-3.raw");
    tarnel_song *song = open_song("song.it", 0, 2, 0);
    frames_t rendered = render_all(song, kOneBigCall, 1, three.frames + 100000);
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
            song = open_song("song.it", 0, endless[i], 0);
            rendered = render_all(song, kOneBigCall, 1, 4 * three.frames);
            CHECK(rendered.frames == 4 * three.frames, "repeats %d ended after %lu frames", endless[i],
                  (unsigned long)rendered.frames);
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
    const frames_t reference = expected_frames("song-1.raw");
    const double seconds = reference.frames / 44100.0;
    FILE *list = fopen(path_of("rates.txt"), "r");
    int rate = 0;
    unsigned long frames = 0;
    int rows = 0;
    CHECK(list != NULL, "no rates.txt");
    while (list != NULL && fscanf(list, "%d %lu", &rate, &frames) == 2) {
        tarnel_song *song = open_song("song.it", rate, 0, 0);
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
    CHECK(rows == 4, "%d rates listed", rows);
    if (list != NULL) fclose(list);
    free(reference.samples);
}

static void test_odd_call_sizes_give_the_same_stream(void) {
    static const size_t sizes[] = {1, 7, 4096};
    const frames_t expected = expected_frames("song-1.raw");
    tarnel_song *song = open_song("song.it", 0, 0, 0);
    frames_t rendered = render_all(song, sizes, 3, expected.frames + 100000);
    CHECK(same_frames(rendered, expected), "%lu frames in odd calls against %lu", (unsigned long)rendered.frames,
          (unsigned long)expected.frames);
    tarnel_close(song);
    free(rendered.samples);
    free(expected.samples);
}

typedef struct {
    const char *name;
    char path[4096]; /* made before the thread starts */
    frames_t rendered;
} render_job;

#ifdef _WIN32
static DWORD WINAPI run_job(LPVOID argument)
#else
static void *run_job(void *argument)
#endif
{
    static const size_t sizes[] = {333, 4096, 17};
    render_job *job = (render_job *)argument;
    tarnel_song *song = open_path(job->path, 0, 1, 0);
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
    render_job jobs[2] = {{"song.it", "", {NULL, 0}}, {"song2.it", "", {NULL, 0}}};
    render_job alone[2];
    int i;
#ifdef _WIN32
    HANDLE threads[2];
#else
    pthread_t threads[2];
#endif
    for (i = 0; i < 2; ++i) {
        snprintf(jobs[i].path, sizeof jobs[i].path, "%s", path_of(jobs[i].name));
        alone[i] = jobs[i];
    }
#ifdef _WIN32
    for (i = 0; i < 2; ++i) threads[i] = CreateThread(NULL, 0, run_job, &jobs[i], 0, NULL);
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    for (i = 0; i < 2; ++i) CloseHandle(threads[i]);
#else
    for (i = 0; i < 2; ++i) CHECK(pthread_create(&threads[i], NULL, run_job, &jobs[i]) == 0, "no thread");
    for (i = 0; i < 2; ++i) pthread_join(threads[i], NULL);
#endif
    for (i = 0; i < 2; ++i) {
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
        fprintf(stderr, "usage: tarnel_api_test <fixtures folder> <version>\n");
        return 2;
    }
    folder = argv[1];
    CHECK(strcmp(tarnel_version(), argv[2]) == 0, "version %s, expected %s", tarnel_version(), argv[2]);
    test_errors_have_the_systems_texts();
    test_files_that_cannot_be_opened();
    test_settings_out_of_range_are_refused();
    test_null_arguments();
    test_the_header_as_stored();
    test_frames_are_the_engines_at_44100();
    test_full_format_plays_compressed_samples();
    test_repeats();
    test_rates();
    test_odd_call_sizes_give_the_same_stream();
    test_two_songs_on_two_threads();
    if (failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    printf("tarnel_api_test: all checks passed\n");
    return 0;
}

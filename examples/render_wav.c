/* Renders an IT module to a WAV file with libtarnel: one pass of the song, 44,100 Hz, 16-bit stereo,
 * and prints what the song holds.
 *
 *   render_wav song.it song.wav
 *
 * Build against an installed Tarnel:
 *   cc render_wav.c $(pkg-config --cflags --libs tarnel) -o render_wav
 * or with CMake: find_package(tarnel) and target_link_libraries(render_wav PRIVATE tarnel::tarnel).
 */
#ifndef _WIN32
#define _POSIX_C_SOURCE 200809L /* stat() in strict C99 */
#endif

#include <stdio.h>
#include <stdlib.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <tarnel/tarnel.h>

enum { kFramesPerBlock = 4096, kChannels = 2, kBytesPerSample = 2 };

/* Little-endian fields of the 44-byte RIFF/WAVE header. */
static void put16(unsigned char *at, unsigned value) {
    at[0] = (unsigned char)(value & 0xFF);
    at[1] = (unsigned char)((value >> 8) & 0xFF);
}

static void put32(unsigned char *at, unsigned long value) {
    put16(at, (unsigned)(value & 0xFFFF));
    put16(at + 2, (unsigned)((value >> 16) & 0xFFFF));
}

static int write_header(FILE *out, unsigned long rate, unsigned long data_bytes) {
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(header + 4, 36 + data_bytes);
    put32(header + 16, 16);
    put16(header + 20, 1); /* PCM */
    put16(header + 22, kChannels);
    put32(header + 24, rate);
    put32(header + 28, rate * kChannels * kBytesPerSample);
    put16(header + 32, kChannels * kBytesPerSample);
    put16(header + 34, 8 * kBytesPerSample);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put32(header + 40, data_bytes);
    return fseek(out, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof header, out) == sizeof header;
}

/* True when both names reach one existing file, however named (a link, another path): the same device
   and inode, or on Windows the same volume and file index. */
#ifdef _WIN32
static int file_identity(const char *path, BY_HANDLE_FILE_INFORMATION *identity) {
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, NULL);
    int known;
    if (file == INVALID_HANDLE_VALUE) return 0;
    known = GetFileInformationByHandle(file, identity) != 0;
    CloseHandle(file);
    return known;
}

static int same_file(const char *first, const char *second) {
    BY_HANDLE_FILE_INFORMATION a, b;
    return file_identity(first, &a) && file_identity(second, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}
#else
static int same_file(const char *first, const char *second) {
    struct stat a, b;
    return stat(first, &a) == 0 && stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

/* The song's name, message, figures and names, as the library gives them. */
static void print_song(tarnel_song *song) {
    int i;
    uint64_t loop_start = 0, loop_end = 0;
    printf("name: %s\n", tarnel_song_name(song));
    printf("message:\n%s\n", tarnel_message(song));
    printf("orders %d, patterns %d, channels %d, instruments %d, samples %d, subsongs %d\n", tarnel_order_count(song),
           tarnel_pattern_count(song), tarnel_channel_count(song), tarnel_instrument_count(song),
           tarnel_sample_count(song), tarnel_subsong_count(song));
    printf("written with tracker version %x.%02x\n", tarnel_created_with(song) >> 8, tarnel_created_with(song) & 0xFF);
    for (i = 0; i < tarnel_instrument_count(song); ++i) printf("instrument %d: %s\n", i + 1, tarnel_instrument_name(song, i));
    for (i = 0; i < tarnel_sample_count(song); ++i) printf("sample %d: %s\n", i + 1, tarnel_sample_name(song, i));
    printf("length: %.1f s\n", (double)tarnel_duration_frames(song) / tarnel_sample_rate(song));
    if (tarnel_loop_frames(song, &loop_start, &loop_end) == TARNEL_OK)
        printf("loop: %.1f s to %.1f s\n", (double)loop_start / tarnel_sample_rate(song),
               (double)loop_end / tarnel_sample_rate(song));
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: render_wav <module.it> <output.wav>\n");
        return 2;
    }
    /* Opening the output for writing would empty the module. */
    if (same_file(argv[1], argv[2])) {
        fprintf(stderr, "render_wav: %s is the module itself; name another output file\n", argv[2]);
        return 1;
    }
    tarnel_song *song = NULL;
    const tarnel_status status = tarnel_open_file(argv[1], NULL, &song);
    if (status != TARNEL_OK) {
        fprintf(stderr, "render_wav: %s: %s\n", argv[1], tarnel_status_text(status));
        return 1;
    }
    FILE *out = fopen(argv[2], "wb");
    if (out == NULL) {
        fprintf(stderr, "render_wav: cannot write %s\n", argv[2]);
        tarnel_close(song);
        return 1;
    }
    print_song(song);
    const unsigned long rate = (unsigned long)tarnel_sample_rate(song);
    int ok = write_header(out, rate, 0);
    unsigned long data_bytes = 0;
    static int16_t block[kFramesPerBlock * kChannels];
    size_t frames;
    while (ok && (frames = tarnel_render(song, block, kFramesPerBlock)) > 0) {
        unsigned char bytes[kFramesPerBlock * kChannels * kBytesPerSample];
        size_t i;
        for (i = 0; i < frames * kChannels; ++i) put16(bytes + 2 * i, (unsigned)(uint16_t)block[i]);
        ok = fwrite(bytes, kBytesPerSample, frames * kChannels, out) == frames * kChannels;
        data_bytes += (unsigned long)(frames * kChannels * kBytesPerSample);
    }
    ok = ok && write_header(out, rate, data_bytes);
    ok = (fclose(out) == 0) && ok;
    printf("%s: \"%s\", %lu frames\n", argv[2], tarnel_song_name(song), data_bytes / (kChannels * kBytesPerSample));
    tarnel_close(song);
    return ok ? 0 : 1;
}

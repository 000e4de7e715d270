#include "loaders/song_summary.h"

namespace {

// Terminal control characters in the song name (C0, DEL, C1) would let a file drive the console.
bool IsControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F); }

}  // namespace

void PrintSongSummary(FILE* out, const char (&songName)[26], uint16_t ordNum, uint16_t insNum, uint16_t smpNum) {
    char name[sizeof songName + 1] = {};
    for (size_t i = 0; i < sizeof songName && songName[i] != 0; ++i) {
        const auto byte = static_cast<uint8_t>(songName[i]);
        name[i] = IsControlByte(byte) ? '?' : songName[i];
    }
    std::fprintf(out, "Songname             : %s\n", name);
    std::fprintf(out, "Ordnum               : %d\n", ordNum);
    std::fprintf(out, "Insnum               : %d\n", insNum);
    std::fprintf(out, "Smpnum               : %d\n", smpNum);
}

/*
 * Formats a song's name and header counts as labelled text lines on the caller's stream.
 */
#include "loaders/song_summary.h"

#include "loaders/display_text.h"

void PrintSongSummary(FILE* out, const char (&songName)[26], uint16_t ordNum, uint16_t insNum, uint16_t smpNum) {
    // The 26 bytes may lack a closing 0, so their size goes along.
    std::fprintf(out, "Songname             : %s\n", DisplayName(songName, sizeof songName).c_str());
    std::fprintf(out, "Ordnum               : %d\n", ordNum);
    std::fprintf(out, "Insnum               : %d\n", insNum);
    std::fprintf(out, "Smpnum               : %d\n", smpNum);
}

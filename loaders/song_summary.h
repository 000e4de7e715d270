#pragma once

#include <cstdint>
#include <cstdio>

// The four summary lines of a song's header, as the loader prints them: the name up to its first 0
// byte (at most 26 bytes), with the bytes that would drive a terminal shown as '?', and the numbers of
// order entries, instruments and samples.
void PrintSongSummary(FILE* out, const char (&songName)[26], uint16_t ordNum, uint16_t insNum, uint16_t smpNum);

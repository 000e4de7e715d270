#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// A song length as minutes, seconds and tenths, to the nearest tenth: "2:25.0" for 144.987 s.
std::string FormatSongTime(uint64_t frames, uint32_t frameRate);
// A count with thousands separators: "6,681,000".
std::string FormatCount(uint64_t count);

// The one-line display of the time rendered so far, rewritten in place on a terminal. Silent when the
// stream is not a terminal, so that logs and pipes stay clean.
class ProgressLine {
public:
    ProgressLine(FILE* streamIn, bool enabledIn, uint32_t frameRateIn)
        : stream(streamIn), enabled(enabledIn), frameRate(frameRateIn) {}

    // Redraws the line at most every kRedrawInterval.
    void Show(uint64_t frames);
    // Removes the line, leaving the cursor at the start of an empty line.
    void Clear();

private:
    static constexpr std::chrono::milliseconds kRedrawInterval{100};

    FILE* stream;
    bool enabled;
    uint32_t frameRate;
    bool shown = false;
    std::chrono::steady_clock::time_point lastDrawn{};
};

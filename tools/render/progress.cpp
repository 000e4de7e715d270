/*
 * Formats times and counts for people to read, and keeps one terminal line up to date: Show draws
 * over it from the carriage return, and Clear blanks it and lets the next Show draw at once.
 */
#include "tools/render/progress.h"

namespace {

// "Rendering " and the widest time a render can reach ("360:00.0").
constexpr int kLineWidth = 24;

}  // namespace

std::string FormatSongTime(uint64_t frames, uint32_t frameRate) {
    // Half the rate is added to round to the nearest tenth: 6,393,927 frames at 44,100 Hz give
    // 1450 tenths, shown as 2:25.0. A rate of 0 gives 0:00.0.
    const uint64_t tenths = frameRate == 0 ? 0 : (frames * 10 + frameRate / 2) / frameRate;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
    return text;
}

std::string FormatCount(uint64_t count) {
    std::string digits = std::to_string(count);
    // Working from the right keeps the remaining positions valid: 6681000 gets commas at 4, then
    // 1. Stopping at 0 avoids a leading comma.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
    return digits;
}

void ProgressLine::Show(uint64_t frames) {
    if (!enabled) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown && now - lastDrawn < kRedrawInterval) return;
    lastDrawn = now;
    shown = true;
    std::fprintf(stream, "\rRendering %s", FormatSongTime(frames, frameRate).c_str());
    std::fflush(stream);
}

void ProgressLine::Clear() {
    if (!shown) return;
    std::fprintf(stream, "\r%*s\r", kLineWidth, "");
    std::fflush(stream);
    shown = false;
}

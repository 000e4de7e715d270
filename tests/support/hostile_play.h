#pragma once

// Loads bytes as the player does and, when the load succeeds, plays them offline for a bounded number
// of ticks: the one road that the fuzzer and the hostile-input tests drive, so that an input saved by
// the fuzzer fails or passes the ordinary tests in exactly the same way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loaders/load_options.h"

// Every message the system raises on a load or device failure, as the play loop prints it, and those
// of the load's budget.
bool IsSystemMessage(const char* message);

struct HostilePlayResult {
    bool fullFormat = false;   // the load option that the bytes chose
    bool loaded = false;
    std::string failure;       // the QuovelException message when the load failed
    int32_t ticks = 0;         // ticks that reached the module
    int64_t frames = 0;        // frames mixed
    int32_t samplesLeft = 0;   // samples still stored in the driver after the module was deleted
};

// Ticks that reach several rows and effects at the default speed of 6 (about 33 rows).
constexpr int32_t kHostilePlayTicks = 200;
// Frames of one tick at the slowest tempo that effects can set. A header may ask for a slower tempo
// still (down to 1, a tick of 55125 frames), so the play stops after this many frames per tick asked
// for even when fewer ticks have run: the work stays bounded whatever the tempo.
constexpr int64_t kHostilePlayFramesPerTick = 3445;

// The load options of this road, chosen by the bytes themselves so that a kept input replays the same
// way: the full format for an odd number of bytes. Half of all inputs get it; a mutation that inserts
// or erases a byte switches it, one that changes a byte keeps it.
LoadOptions HostileLoadOptions(size_t size);

// The bytes through an in-memory FILE* and a QINPUT_FP into a playback session over an OfflineDriver
// (the player's order: Init, the load, PlayStart, the module's Start); then ticks through MixBytes (up
// to `ticks` ticks or ticks * kHostilePlayFramesPerTick frames) and the session's close. The load
// takes HostileLoadOptions(size). Any exception other than QuovelException passes through.
HostilePlayResult LoadAndPlay(const uint8_t* data, size_t size, int32_t ticks = kHostilePlayTicks);
// True when the load succeeded and the play ran its ticks, or its frames at a slow tempo.
bool PlayedInFull(const HostilePlayResult& result, int32_t ticks);

// The inputs that ever made the loader's fuzz target fail, kept as regression cases
// (tests/fuzz/regressions/*.it), sorted.
std::vector<std::string> FuzzRegressionPaths();

#pragma once

// A fixture for tests of the effects: a loaded and started one-sample module whose channel 0 is driven
// tick by tick through ProcessEffects alone, with the fields a test cares about set directly. Tests
// that need the whole tick (voices, sequencer) use the module's HandleTick instead.

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"

#include "player/it_module.h"
#include "support/recording_driver.h"

// A cell for channel 0; a negative field is absent.
struct EffectCell {
    int volumeColumn = -1;
    int command = -1;
    int parameter = 0;
};

class EffectChannel {
public:
    EffectChannel();

    ItModule& Module() { return *module; }
    Channel& Get() { return module->channels[0]; }
    // Puts the cell in channel 0 for the ticks that follow.
    void SetCell(const EffectCell& cell);
    // One tick of the effect step as the channel step runs it: the one-tick flags are cleared first.
    void RunTick(uint8_t tick);
    // Ticks 0..speed-1 of one row with the cell.
    void RunRow(const EffectCell& cell, uint8_t speed);
    // Puts the cell in channel 0, runs ticks 0..ticks-1 and returns what read() gives after each.
    template <class Read>
    std::vector<uint8_t> AfterEachTick(const EffectCell& cell, size_t ticks, Read read) {
        SetCell(cell);
        std::vector<uint8_t> seen;
        for (uint8_t tick = 0; tick < ticks; ++tick) {
            RunTick(tick);
            seen.push_back(read());
        }
        return seen;
    }

    RecordingDriver driver;

private:
    std::unique_ptr<ItModule> module;
};

// A slide from a start value under one parameter, for the commands whose only setting is the byte.
struct SlideTicksCase {
    uint8_t parameter;
    uint8_t start;
    std::vector<uint8_t> afterTicks;  // the slid value after ticks 0, 1, ...
};

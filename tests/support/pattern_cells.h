#pragma once

// Comparison of decoded pattern cells for the tests of the pattern loader: a field whose mask bit is
// clear holds no meaning, so only the mask and the fields it announces are compared.

#include <gtest/gtest.h>

#include "loaders/pattern.h"

inline testing::AssertionResult SameCell(const PatternCell& got, const PatternCell& want) {
    const auto differs = [](const char* field, int gotValue, int wantValue) {
        return testing::AssertionFailure() << field << " " << gotValue << ", expected " << wantValue;
    };
    if (got.mask != want.mask) return differs("mask", got.mask, want.mask);
    if ((want.mask & CELL_NOTE) && got.note != want.note) return differs("note", got.note, want.note);
    if ((want.mask & CELL_INSTRUMENT) && got.instrument != want.instrument)
        return differs("instrument", got.instrument, want.instrument);
    if ((want.mask & CELL_VOLUME) && got.volumeColumn != want.volumeColumn)
        return differs("volume", got.volumeColumn, want.volumeColumn);
    if ((want.mask & CELL_COMMAND) && got.command != want.command)
        return differs("command", got.command, want.command);
    if ((want.mask & CELL_COMMAND) && got.parameter != want.parameter)
        return differs("parameter", got.parameter, want.parameter);
    return testing::AssertionSuccess();
}

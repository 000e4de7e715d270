#pragma once

#include <cstdint>
#include <optional>

#include "io/quovel_exception.h"

// The failures that opening a song can meet, each raised as a QuovelException with the system's own
// message. The message is the text of the failure's entry in one table, so the pointer the exception
// carries names the failure: LoadErrorOf tells them apart by that pointer, never by the words, and a
// message reworded here stays the same failure everywhere.
enum class LoadError : uint8_t {
    NotAnItFile,
    OldImpulseFormat,
    CompressedModule,
    OldInstrumentFormat,
    HeaderTooShort,
    NotAnInstrument,
    NotASample,
    StereoSamples,      // without the full format
    CompressedSamples,  // without the full format
    InvalidPattern,
    OutOfMemory,
    NoSuchSubsong,      // a subsong past the song's last
    // The load's budget spent (load_limits.h), by the records named: not the system's messages.
    LoadBudgetByInstruments,
    LoadBudgetBySamples,
    LoadBudgetByPatterns,
};

// The system's message for the failure.
const char* LoadErrorText(LoadError error);
// Whether the failure is the budget's, whatever records spent it.
bool IsLoadBudgetError(LoadError error);
[[noreturn]] void RaiseLoadError(LoadError error);
// The failure whose message the exception carries; nothing for an exception raised otherwise (by a
// device, say).
std::optional<LoadError> LoadErrorOf(const QuovelException& exception);

// The integer pass's vector loops in SSSE3's 128-bit registers. This file is compiled for SSSE3 where
// the build can (see CMakeLists.txt); elsewhere it has no loops to give.

#include "drivers/integer_runs.h"

#if defined(__SSSE3__)
#include "drivers/vector_runs.h"

namespace {
constexpr IntegerRuns kSsse3Runs = VectorRuns<Lanes128, Lanes128>();
}

const IntegerRuns* Ssse3Runs() { return &kSsse3Runs; }
#else
const IntegerRuns* Ssse3Runs() { return nullptr; }
#endif

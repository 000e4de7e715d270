// The integer pass's vector loops in AVX2's 256-bit registers, and in 128-bit ones for the windows of
// four frames. This file is compiled for AVX2 where the build can (see CMakeLists.txt); elsewhere it
// has no loops to give.

#include "drivers/integer_runs.h"

#if defined(__AVX2__)
#include "drivers/vector_runs.h"

namespace {
constexpr IntegerRuns kAvx2Runs = VectorRuns<Lanes256, Lanes128>();
}

const IntegerRuns* Avx2Runs() { return &kAvx2Runs; }
#else
const IntegerRuns* Avx2Runs() { return nullptr; }
#endif

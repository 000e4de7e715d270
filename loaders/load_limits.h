#pragma once

#include <cstdint>
#include <optional>

#include "loaders/load_error.h"

// Bounds that keep what a hostile file can make the loader do in proportion to the file's real size.

// A table of last tick + 1 elements must stay a signed 16-bit count and a cursor position + 1 must
// not wrap, so node ticks are clamped to this.
constexpr uint16_t kMaxEnvelopeTick = 32766;

// What the song's records may cost to load: kBudgetBytesPerFileByte for every byte of the file plus a
// fixed kBudgetFixedBytes, spent on the memory of their blocks (envelope tables, pattern rows, stored
// sample frames) and on the work of reading them (the packed bytes of each pattern, every sample value
// decoded or walked over, kept or not). Each unit spent costs a bounded amount of work, so a load takes
// time and memory in proportion to the file's size plus a fixed part. A well-formed file never comes
// near it (its records lie side by side); one whose offsets all point at the same big record runs out,
// instead of making the loader read and decode that record again for every offset. The fixed part
// covers 65535 empty patterns, which take no bytes of the file.
constexpr uint64_t kBudgetBytesPerFileByte = 16;
constexpr uint64_t kBudgetFixedBytes = 32u << 20;
// The work of decoding one packed row, whatever its bytes: each of the 64 channels is gone over, twice.
// Counted so that rows decoded from almost no packed bytes (patterns that overlap in the file) cost what
// they take.
constexpr uint64_t kBudgetBytesPerDecodedRow = 64;

// Each take and spend names the budget's load error of the records it is for (LoadBudgetBy...): a load
// that the budget stops says that it ran out, and which records spent it.
class LoadBudget {
public:
    explicit LoadBudget(uint32_t fileSize) : left(fileSize * kBudgetBytesPerFileByte + kBudgetFixedBytes) {}
    // Takes bytes from what is left; when they exceed it, raises the error of the records that emptied
    // the budget, or else `runOut`.
    void Take(uint64_t bytes, LoadError runOut);
    // Takes bytes, or all that is left when they exceed it: for work already done.
    void Spend(uint64_t bytes, LoadError runOut);
    uint64_t Left() const { return left; }

private:
    uint64_t left;
    std::optional<LoadError> emptiedBy;
};

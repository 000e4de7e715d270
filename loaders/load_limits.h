#pragma once

#include <cstdint>

// Bounds that keep what a hostile file can make the loader do in proportion to the file's real size.

// A table of last tick + 1 elements must stay a signed 16-bit count and a cursor position + 1 must
// not wrap, so node ticks are clamped to this.
constexpr uint16_t kMaxEnvelopeTick = 32766;

// Memory that the song's blocks (envelope tables, pattern rows, stored sample frames) may take:
// kBudgetBytesPerFileByte for every byte of the file plus a fixed kBudgetFixedBytes. A well-formed
// file never comes near it (its records lie side by side); one whose offsets all point at the same
// big record runs out and fails, instead of taking memory out of proportion to its size. The fixed
// part covers 65535 empty patterns, which take no bytes of the file.
constexpr uint64_t kBudgetBytesPerFileByte = 16;
constexpr uint64_t kBudgetFixedBytes = 32u << 20;

class LoadBudget {
public:
    explicit LoadBudget(uint32_t fileSize) : left(fileSize * kBudgetBytesPerFileByte + kBudgetFixedBytes) {}
    // Takes bytes from what is left; false, taking nothing, when they exceed it.
    bool Take(uint64_t bytes) {
        if (bytes > left) return false;
        left -= bytes;
        return true;
    }
    uint64_t Left() const { return left; }

private:
    uint64_t left;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/render_snapshot.h"

// Snapshots of a song's rendering at evenly spaced frames, for seeking: a seek restores the last one at
// or before its frame and moves on from there. The first one, at frame 0, is always kept. They take at
// most kSnapshotIndexBytes whatever the song's length: when they would take more, every other one is
// dropped and the spacing doubles.
constexpr size_t kSnapshotIndexBytes = size_t(1) << 20;

class SnapshotIndex {
public:
    // start: the snapshot at frame 0; spacing: frames between snapshots, at least 1.
    SnapshotIndex(const RenderSnapshot& start, uint64_t spacing);

    // The last snapshot at or before frame.
    const RenderSnapshot& Before(uint64_t frame) const;
    // The snapshot at frame 0.
    const RenderSnapshot& First() const { return snapshots.front(); }
    // The frame of the next snapshot to take, after the last one held.
    uint64_t NextFrame() const { return snapshots.back().framesRendered + spacing; }
    // Adds the snapshot taken at NextFrame().
    void Add(const RenderSnapshot& snapshot) noexcept;

    size_t Count() const { return snapshots.size(); }
    uint64_t Spacing() const { return spacing; }

private:
    std::vector<RenderSnapshot> snapshots;
    uint64_t spacing;
};

#include "player/snapshot_index.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t kMostSnapshots = kSnapshotIndexBytes / sizeof(RenderSnapshot);
static_assert(kMostSnapshots >= 2, "the index holds the first snapshot and at least one more");

}  // namespace

SnapshotIndex::SnapshotIndex(const RenderSnapshot& start, uint64_t spacingIn) : spacing(std::max<uint64_t>(spacingIn, 1)) {
    snapshots.push_back(start);
}

const RenderSnapshot& SnapshotIndex::Before(uint64_t frame) const {
    const auto after = std::upper_bound(snapshots.begin(), snapshots.end(), frame,
                                        [](uint64_t f, const RenderSnapshot& s) { return f < s.framesRendered; });
    return *(after - 1);
}

void SnapshotIndex::Add(const RenderSnapshot& snapshot) noexcept {
    if (snapshots.size() == kMostSnapshots) {
        // Every other one goes, the first staying: the spacing doubles.
        size_t kept = 1;
        for (size_t i = 2; i < snapshots.size(); i += 2) snapshots[kept++] = snapshots[i];
        snapshots.erase(snapshots.begin() + ptrdiff_t(kept), snapshots.end());
        spacing *= 2;
        if (snapshot.framesRendered != NextFrame()) return;
    }
    // Grown by hand, so that the held snapshots never take room beyond the most there may be. Without
    // memory for more the index keeps what it has: seeks beyond it cost more, and stay exact.
    if (snapshots.size() == snapshots.capacity()) {
        try {
            snapshots.reserve(std::min(kMostSnapshots, 2 * snapshots.size()));
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    snapshots.push_back(snapshot);
}


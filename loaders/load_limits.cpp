/*
 * Meters a load's cost: Take refuses what exceeds the rest, Spend drains to zero and remembers the
 * first cause.
 */
#include "loaders/load_limits.h"

void LoadBudget::Take(uint64_t bytes, LoadError runOut) {
    if (bytes > left) RaiseLoadError(emptiedBy.value_or(runOut));
    left -= bytes;
}

void LoadBudget::Spend(uint64_t bytes, LoadError runOut) {
    if (bytes < left) {
        left -= bytes;
        return;
    }
    left = 0;
    if (!emptiedBy) emptiedBy = runOut;
}

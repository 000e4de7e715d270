#include "loaders/load_limits.h"

#include "io/quovel_exception.h"

namespace {

const char* RunOutMessage(LoadRecords records) {
    switch (records) {
        case LoadRecords::Instruments:
            return "Load budget exceeded by the instruments";
        case LoadRecords::Samples:
            return "Load budget exceeded by the samples";
        case LoadRecords::Patterns:
            break;
    }
    return "Load budget exceeded by the patterns";
}

}  // namespace

void LoadBudget::Take(uint64_t bytes, LoadRecords by) {
    if (bytes > left) throw QuovelException{RunOutMessage(emptied ? emptiedBy : by)};
    left -= bytes;
}

void LoadBudget::Spend(uint64_t bytes, LoadRecords by) {
    if (bytes < left) {
        left -= bytes;
        return;
    }
    left = 0;
    if (!emptied) emptiedBy = by;
    emptied = true;
}

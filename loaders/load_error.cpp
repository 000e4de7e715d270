/*
 * Ties each load failure to one message, so that the message pointer in a thrown exception
 * identifies the failure. Raising goes from enumerator to text by indexing the table; LoadErrorOf
 * goes back by searching it for the pointer. The indexing needs the entries in enumeration order,
 * which is checked at compile time.
 */
#include "loaders/load_error.h"

#include <iterator>

namespace {

struct LoadErrorEntry {
    LoadError error;
    const char* message;
};

// In the enumeration's order. The messages are the system's, typos included.
constexpr LoadErrorEntry kLoadErrors[] = {
    {LoadError::NotAnItFile, "Not an IT file"},
    {LoadError::OldImpulseFormat, "Old impulse formats are not supported"},
    {LoadError::CompressedModule, "Can't load compressed modules"},
    {LoadError::OldInstrumentFormat,
     "Can't load old instrument format (yet) - Use Impulse tracker to convert to modern format"},
    {LoadError::HeaderTooShort, "Header too short"},
    {LoadError::NotAnInstrument, "Not an instrument"},
    {LoadError::NotASample, "Not a sample"},
    {LoadError::StereoSamples, "Stereo samples not supportede"},
    {LoadError::CompressedSamples, "Bit 3 samples not supported"},
    {LoadError::InvalidPattern, "Invalid pattern"},
    {LoadError::OutOfMemory, "Out of memory"},
    {LoadError::NoSuchSubsong, "No such subsong"},
    {LoadError::LoadBudgetByInstruments, "Load budget exceeded by the instruments"},
    {LoadError::LoadBudgetBySamples, "Load budget exceeded by the samples"},
    {LoadError::LoadBudgetByPatterns, "Load budget exceeded by the patterns"},
};

constexpr bool InTheEnumerationsOrder() {
    for (size_t i = 0; i < std::size(kLoadErrors); ++i)
        if (size_t(kLoadErrors[i].error) != i) return false;
    // The loop can't see entries missing at the tail. The last enumerator is 14, so 15 entries are
    // required; an enumerator added after it must take its place here.
    return std::size(kLoadErrors) == size_t(LoadError::LoadBudgetByPatterns) + 1;
}
static_assert(InTheEnumerationsOrder(), "one entry for each load error, in order");

}  // namespace

const char* LoadErrorText(LoadError error) {
    // Indexes unchecked, so error must be one of the enumerators.
    return kLoadErrors[size_t(error)].message;
}

bool IsLoadBudgetError(LoadError error) {
    return error == LoadError::LoadBudgetByInstruments || error == LoadError::LoadBudgetBySamples ||
           error == LoadError::LoadBudgetByPatterns;
}

void RaiseLoadError(LoadError error) {
    throw QuovelException{LoadErrorText(error)};
}

std::optional<LoadError> LoadErrorOf(const QuovelException& exception) {
    // Messages must differ between entries: equal literals may share one address, and the first
    // entry would then answer for both.
    for (const LoadErrorEntry& entry : kLoadErrors)
        if (entry.message == exception.message) return entry.error;
    return std::nullopt;
}

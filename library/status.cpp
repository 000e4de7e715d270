/*
 * Turns the exception of a failed load into a public status, and a status number into text for the
 * caller. Both searches go through one table, kStatuses: StatusOfLoadFailure looks for the load
 * error, tarnel_status_text for the status. A new load error therefore needs a row there to get a
 * status of its own.
 */
#include "library/status.h"

#include "loaders/load_error.h"

namespace {

// A status and its text: the library's own words, or those of the load error it reports, which the
// loader raises.
struct StatusRow {
    constexpr StatusRow(tarnel_status statusIn, const char* textIn) : status(statusIn), text(textIn) {}
    constexpr StatusRow(tarnel_status statusIn, LoadError errorIn) : status(statusIn), loadError(errorIn) {}

    // The load error decides when there is one, since text is null in such a row.
    const char* Text() const { return loadError ? LoadErrorText(*loadError) : text; }

    tarnel_status status;
    const char* text = nullptr;
    std::optional<LoadError> loadError;
};

// Every status, with its text or its load error.
constexpr StatusRow kStatuses[] = {
    {TARNEL_OK, "OK"},
    {TARNEL_ERROR_NOT_AN_IT_FILE, LoadError::NotAnItFile},
    {TARNEL_ERROR_OLD_IMPULSE_FORMAT, LoadError::OldImpulseFormat},
    {TARNEL_ERROR_COMPRESSED_MODULE, LoadError::CompressedModule},
    {TARNEL_ERROR_OLD_INSTRUMENT_FORMAT, LoadError::OldInstrumentFormat},
    {TARNEL_ERROR_HEADER_TOO_SHORT, LoadError::HeaderTooShort},
    {TARNEL_ERROR_NOT_AN_INSTRUMENT, LoadError::NotAnInstrument},
    {TARNEL_ERROR_NOT_A_SAMPLE, LoadError::NotASample},
    {TARNEL_ERROR_STEREO_SAMPLES, LoadError::StereoSamples},
    {TARNEL_ERROR_COMPRESSED_SAMPLES, LoadError::CompressedSamples},
    {TARNEL_ERROR_INVALID_PATTERN, LoadError::InvalidPattern},
    {TARNEL_ERROR_OUT_OF_MEMORY, LoadError::OutOfMemory},
    {TARNEL_ERROR_CANNOT_OPEN, "Can't open the file"},
    {TARNEL_ERROR_CANNOT_READ, "Can't read the file"},
    {TARNEL_ERROR_INVALID_SETTINGS, "Invalid settings"},
    {TARNEL_ERROR_INVALID_ARGUMENT, "Invalid argument"},
    {TARNEL_ERROR_INTERNAL, "Internal error"},
    {TARNEL_ERROR_NO_SUCH_SUBSONG, LoadError::NoSuchSubsong},
    {TARNEL_ERROR_ROW_NOT_PLAYED, "The row is not played"},
    {TARNEL_ERROR_NO_LOOP, "The song does not loop"},
    {TARNEL_ERROR_SEEK_TOO_FAR, "The frame is too far to seek"},
    // The load errors of the budget go on to name the records that spent it.
    {TARNEL_ERROR_LOAD_BUDGET, "Load budget exceeded"},
};

}  // namespace

tarnel_status StatusOfLoadFailure(const QuovelException& failure) {
    const std::optional<LoadError> error = LoadErrorOf(failure);
    // Tested before the table, whose budget row holds a text and no load error, so the search
    // would not find it.
    if (error && IsLoadBudgetError(*error)) return TARNEL_ERROR_LOAD_BUDGET;
    // Two empty optionals compare equal: without the test of error, an exception that names no
    // load error would match the first row, TARNEL_OK.
    for (const StatusRow& row : kStatuses)
        if (error && row.loadError == error) return row.status;
    return TARNEL_ERROR_INTERNAL;
}

extern "C" const char* tarnel_status_text(int status) noexcept {
    for (const StatusRow& row : kStatuses)
        if (row.status == status) return row.Text();
    // Reached for a number with no row, which a plain int parameter lets in.
    return "Unknown status";
}

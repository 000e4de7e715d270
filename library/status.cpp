#include "library/status.h"

#include <cstring>

#include "loaders/load_limits.h"

namespace {

struct StatusText {
    tarnel_status status;
    const char* text;
};

// Every status with its text; the load failures' texts are the system's own messages, as the loader
// raises them.
constexpr StatusText kStatusTexts[] = {
    {TARNEL_OK, "OK"},
    {TARNEL_ERROR_NOT_AN_IT_FILE, "Not an IT file"},
    {TARNEL_ERROR_OLD_IMPULSE_FORMAT, "Old impulse formats are not supported"},
    {TARNEL_ERROR_COMPRESSED_MODULE, "Can't load compressed modules"},
    {TARNEL_ERROR_OLD_INSTRUMENT_FORMAT,
     "Can't load old instrument format (yet) - Use Impulse tracker to convert to modern format"},
    {TARNEL_ERROR_HEADER_TOO_SHORT, "Header too short"},
    {TARNEL_ERROR_NOT_AN_INSTRUMENT, "Not an instrument"},
    {TARNEL_ERROR_NOT_A_SAMPLE, "Not a sample"},
    {TARNEL_ERROR_STEREO_SAMPLES, "Stereo samples not supportede"},
    {TARNEL_ERROR_COMPRESSED_SAMPLES, "Bit 3 samples not supported"},
    {TARNEL_ERROR_INVALID_PATTERN, "Invalid pattern"},
    {TARNEL_ERROR_OUT_OF_MEMORY, "Out of memory"},
    {TARNEL_ERROR_CANNOT_OPEN, "Can't open the file"},
    {TARNEL_ERROR_CANNOT_READ, "Can't read the file"},
    {TARNEL_ERROR_INVALID_SETTINGS, "Invalid settings"},
    {TARNEL_ERROR_INVALID_ARGUMENT, "Invalid argument"},
    {TARNEL_ERROR_INTERNAL, "Internal error"},
    {TARNEL_ERROR_NO_SUCH_SUBSONG, "No such subsong"},
    {TARNEL_ERROR_ROW_NOT_PLAYED, "The row is not played"},
    {TARNEL_ERROR_NO_LOOP, "The song does not loop"},
    {TARNEL_ERROR_SEEK_TOO_FAR, "The frame is too far to seek"},
    {TARNEL_ERROR_LOAD_BUDGET, kLoadBudgetMessage},
};

}  // namespace

tarnel_status StatusOfLoadMessage(const char* message) {
    // The budget's messages go on to name the records that spent it.
    if (std::strncmp(message, kLoadBudgetMessage, std::strlen(kLoadBudgetMessage)) == 0) return TARNEL_ERROR_LOAD_BUDGET;
    for (const StatusText& entry : kStatusTexts)
        if (entry.status != TARNEL_OK && std::strcmp(entry.text, message) == 0) return entry.status;
    return TARNEL_ERROR_INTERNAL;
}

extern "C" const char* tarnel_status_text(tarnel_status status) noexcept {
    for (const StatusText& entry : kStatusTexts)
        if (entry.status == status) return entry.text;
    return "Unknown status";
}

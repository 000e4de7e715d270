#pragma once

#include <tarnel/tarnel.h>

// The status of a load that raised the system's message `message`; TARNEL_ERROR_INTERNAL for a message
// the library does not know.
tarnel_status StatusOfLoadMessage(const char* message);

#pragma once

#include <tarnel/tarnel.h>

#include "io/quovel_exception.h"

// The status of a failed load: the one of the load error the exception names (see LoadErrorOf), and
// TARNEL_ERROR_INTERNAL for any other exception.
tarnel_status StatusOfLoadFailure(const QuovelException& failure);

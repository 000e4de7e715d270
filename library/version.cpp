/*
 * Gives the version fixed when the library was built, as text and as a number.
 */
#include <tarnel/tarnel.h>

extern "C" {

const char* tarnel_version(void) noexcept { return TARNEL_VERSION_STRING; }

unsigned tarnel_version_number(void) noexcept { return TARNEL_VERSION_NUMBER; }

}  // extern "C"

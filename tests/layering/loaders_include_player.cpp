// Built only by the layering test, which expects it to fail: a source of the loaders' layer that
// includes a header of the player above it.
#include "player/it_module.h"

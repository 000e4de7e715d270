#pragma once

// Loads an IT file held in memory through ItLoad, as the play loop does, for tests of the loader and
// the engine. Kept apart from the writer so that tests of single records link without the player.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/it_module.h"

class Driver;

// The module built from bytes, or null when ItLoad raised; the summary lines that the load prints, as
// the player's load does, go to *printed (when given) instead of the console, and the message of a
// failure to *failure.
std::unique_ptr<ItModule> LoadItModule(Driver& driver, const std::vector<uint8_t>& bytes,
                                       std::string* printed = nullptr, std::string* failure = nullptr,
                                       const LoadOptions& options = LoadOptions{},
                                       Playback playback = Playback::Player);

// The message ItLoad raises for bytes, or "" when the load succeeds. Prints nothing.
std::string LoadFailure(Driver& driver, const std::vector<uint8_t>& bytes);

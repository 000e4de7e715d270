#pragma once

#include <memory>

#include "loaders/load_options.h"
#include "loaders/loader_entry.h"
#include "player/playback_rules.h"

class Driver;
class ItModule;
class Module;
class QINPUT;

// Tests the stream with ItTest and builds the module from it, to be played by the rules of `playback`;
// raises "Not an IT file", "Out of memory" or the message of whatever part of the file fails, and then
// leaves nothing behind.
std::unique_ptr<ItModule> ItLoad(Driver& driver, QINPUT& stream, const LoadOptions& options,
                                 Playback playback = Playback::Player);
// The loader entry's Load, the player's: the same with the default options but the summary, which goes
// to standard output; the caller owns the module and deletes it through Module.
Module* ItLoad(Driver& driver, QINPUT& stream);

extern const LoaderEntry itLoaderEntry;

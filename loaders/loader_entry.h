#pragma once

#include "loaders/load_options.h"

class Driver;
class Module;
class QINPUT;

// The loader descriptor through which the play loop reaches the IT loader.
struct LoaderEntry {
    const void* reserved1;
    const void* reserved2;
    const void* reserved3;
    int (*Test)(QINPUT& stream);
    Module* (*Load)(Driver& driver, QINPUT& stream);
};

// 1 when the stream starts with "IMPM", "IMPI" or "ziRC". Sets littleEndian and leaves the stream after
// the signature.
int ItTest(QINPUT& stream);
// Builds the module (owned by the caller); raises QuovelException, leaving nothing behind.
Module* ItLoad(Driver& driver, QINPUT& stream);
// The same with options beyond the default (ItLoad is this with LoadOptions{}).
Module* ItLoadWithOptions(Driver& driver, QINPUT& stream, const LoadOptions& options);

extern const LoaderEntry itLoaderEntry;

/*
 * Recognises an IT stream by its four-byte signature and constructs the module from it, with
 * memory failures reported as QuovelException.
 */
#include "loaders/loader_entry.h"

#include <cstring>
#include <new>

#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "loaders/it_module.h"

int ItTest(QINPUT& stream) {
    stream.littleEndian = 1;
    stream.Rewind();
    char signature[4];
    if (stream.ReadBlock(signature, sizeof signature) == 0) return 0;
    // IMPI and ziRC count as matches, so ReadHeader refuses them with its own specific messages
    // instead of "Not an IT file".
    for (const char* accepted : {"IMPM", "IMPI", "ziRC"})
        if (std::memcmp(signature, accepted, sizeof signature) == 0) return 1;
    return 0;
}

Module* ItLoad(Driver& driver, QINPUT& stream) { return ItLoadWithOptions(driver, stream, LoadOptions{}); }

Module* ItLoadWithOptions(Driver& driver, QINPUT& stream, const LoadOptions& options) {
    if (ItTest(stream) == 0) throw QuovelException{"Not an IT file"};
    try {
        // A failing constructor has released the song already; new then gives the memory back.
        ItModule* module = new (std::nothrow) ItModule(&driver, &stream, options);
        if (module == nullptr) throw QuovelException{"Out of memory"};
        return module;
    } catch (const std::bad_alloc&) {
        // The nothrow form covers only the module object's own memory; vectors growing inside the
        // constructor still raise bad_alloc.
        throw QuovelException{"Out of memory"};
    }
}

const LoaderEntry itLoaderEntry = {nullptr, nullptr, nullptr, ItTest, ItLoad};

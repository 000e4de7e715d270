/*
 * Checks that a stream holds an IT file, builds the module from it, and offers both steps to the
 * loader table through one entry.
 */
#include "player/it_loader.h"

#include <new>

#include "loaders/load_error.h"
#include "player/it_module.h"

std::unique_ptr<ItModule> ItLoad(Driver& driver, QINPUT& stream, const LoadOptions& options, Playback playback) {
    if (ItTest(stream) == 0) RaiseLoadError(LoadError::NotAnItFile);
    try {
        // A failing constructor has released the song already; new then gives the memory back.
        std::unique_ptr<ItModule> module(new (std::nothrow) ItModule(&driver, &stream, options, playback));
        // Null here means only that the module object itself found no memory; a bad_alloc thrown
        // inside its constructor goes to the handler below, and both end as the same error.
        if (!module) RaiseLoadError(LoadError::OutOfMemory);
        return module;
    } catch (const std::bad_alloc&) {
        RaiseLoadError(LoadError::OutOfMemory);
    }
}

Module* ItLoad(Driver& driver, QINPUT& stream) {
    LoadOptions options;
    options.summary = stdout;
    return ItLoad(driver, stream, options).release();
}

const LoaderEntry itLoaderEntry = {nullptr, nullptr, nullptr, ItTest, ItLoad};

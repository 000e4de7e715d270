/*
 * Puts the bytes behind a stream, runs the loader with its summary sent to stdout and captures
 * what it prints, turning the loader's exception into a null module and a message.
 */
#include "support/it_loading.h"

#include <gtest/gtest.h>

#include "io/quovel_exception.h"
#include "player/it_loader.h"
#include "support/it_writer.h"

std::unique_ptr<ItModule> LoadItModule(Driver& driver, const std::vector<uint8_t>& bytes, std::string* printed,
                                       std::string* failure, const LoadOptions& options, Playback playback) {
    MemoryStream memory(bytes);
    std::unique_ptr<ItModule> module;
    LoadOptions printing = options;
    printing.summary = stdout;
    // Capture starts before the load and is ended after the catch, so a load that raised still
    // returns its printed lines.
    testing::internal::CaptureStdout();
    try {
        module = ItLoad(driver, memory.Stream(), printing, playback);
    } catch (const QuovelException& error) {
        if (failure) *failure = error.message;
    }
    const std::string output = testing::internal::GetCapturedStdout();
    if (printed) *printed = output;
    return module;
}

std::string LoadFailure(Driver& driver, const std::vector<uint8_t>& bytes) {
    // Stays empty unless the load raises.
    std::string failure;
    LoadItModule(driver, bytes, nullptr, &failure);
    return failure;
}

/*
 * Swaps descriptors 0 and 1 of the process for a pipe and a temporary file, keeping a duplicate of
 * each old descriptor to put back. Destructors and explicit calls share the same restoring steps,
 * in which a descriptor of -1 means already done.
 */
#ifndef _WIN32

#include "support/console_redirect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

// A console that cannot be taken over throws, so that the test fails before its body runs on the
// real console.
PipedInput::PipedInput() {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("no pipe for standard input");
    savedInput = dup(0);
    const bool redirected = dup2(ends[0], 0) == 0;
    // Descriptor 0 is now the pipe's read end, so putting the old input back over it later leaves
    // no reader open.
    close(ends[0]);
    writeEnd = ends[1];
    if (!redirected) {
        // A constructor that throws gets no destructor call, so the descriptors are given back
        // here.
        Release();
        throw std::runtime_error("standard input not redirected");
    }
}

PipedInput::~PipedInput() { Release(); }

void PipedInput::Release() {
    End();
    if (savedInput < 0) return;
    dup2(savedInput, 0);
    close(savedInput);
    savedInput = -1;
}

void PipedInput::Type(const char* bytes, size_t count) {
    ASSERT_GE(writeEnd, 0) << "standard input has ended";
    ASSERT_EQ(write(writeEnd, bytes, count), ssize_t(count));
}

void PipedInput::End() {
    if (writeEnd < 0) return;
    close(writeEnd);
    writeEnd = -1;
}

CapturedOutput::CapturedOutput() {
    // Text buffered before the capture would otherwise be flushed into the file.
    std::fflush(stdout);
    file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("no temporary file for standard output");
    savedOutput = dup(1);
    if (dup2(fileno(file), 1) != 1) {
        close(savedOutput);
        std::fclose(file);
        throw std::runtime_error("standard output not redirected");
    }
}

CapturedOutput::~CapturedOutput() {
    Restore();
    std::fclose(file);
}

std::string CapturedOutput::Printed() {
    Restore();
    std::string text;
    // Descriptor 1 shared this file's offset, which stands after the last byte printed.
    std::rewind(file);
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    EXPECT_EQ(std::ferror(file), 0) << "reading the captured output";
    return text;
}

void CapturedOutput::Restore() {
    if (savedOutput < 0) return;
    // Must come before dup2, while descriptor 1 still leads to the file.
    std::fflush(stdout);
    dup2(savedOutput, 1);
    close(savedOutput);
    savedOutput = -1;
}

#endif

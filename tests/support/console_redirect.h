#pragma once

#ifndef _WIN32  // POSIX descriptors

// The console of this process taken over for one test: keys typed into a pipe on standard input, and
// standard output caught in a temporary file. Each puts the old descriptor back when destroyed, and
// throws from its constructor when it cannot take the descriptor over.

#include <cstddef>
#include <cstdio>
#include <string>

// Standard input becomes the read end of a pipe whose write end the test types into.
class PipedInput {
public:
    PipedInput();
    ~PipedInput();
    PipedInput(const PipedInput&) = delete;
    PipedInput& operator=(const PipedInput&) = delete;

    // Safe from any thread; a short write fails the current test.
    void Type(const char* bytes, size_t count);
    void PressKey() { Type("k", 1); }
    // Closes the write end, so that reading standard input sees its end.
    void End();

private:
    void Release();

    int writeEnd = -1;
    int savedInput = -1;
};

// Standard output goes into a temporary file until Printed() or destruction.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Ends the capture (standard output is the console again, so later failures are seen) and returns
    // everything printed while it lasted. Calls after the first return the same text.
    std::string Printed();

private:
    void Restore();

    FILE* file = nullptr;
    int savedOutput = -1;
};

#endif

#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

// Where a WAV goes. A file is written beside its final name and renamed over it once complete, so that
// no half-written file ever stands under that name, and an interrupt removes the partial one; standard
// output, and a device or a pipe named as the output, are written straight into, the WAV's header first
// (its length is known before its first frame).
class OutputTarget {
public:
    // finalPath empty: standard output.
    explicit OutputTarget(std::string finalPathIn) : finalPath(std::move(finalPathIn)) {}
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Opens the stream to write to; false with a one-line reason in *error.
    bool Open(std::string* error);
    FILE* File() const { return file; }
    // Before the first write: the file will take `bytes` (a device, a pipe or standard output is
    // written as it comes).
    void Reserve(uint64_t bytes);
    // Puts the complete WAV in its place; false with a one-line reason in *error. Nothing is left
    // behind under a file's name when it fails.
    bool Commit(std::string* error);
    // What the end-of-render line calls the destination.
    std::string Describe() const;
    // The one-line error for a failed write.
    std::string CannotWrite(const std::string& reason) const;

private:
    bool ToStandardOutput() const { return finalPath.empty(); }
    void Discard();

    std::string finalPath;
    std::string partialPath;  // empty when written straight into
    FILE* file = nullptr;
};

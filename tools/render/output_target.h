#pragma once

#include <cstdio>
#include <string>
#include <utility>

// Where the finished WAV goes. It is always written to a temporary file first, so that no half-written
// file ever stands under the final name: beside the final file, then renamed over it; or, for standard
// output and for a device or pipe named as the output, an anonymous temporary file copied out once
// complete, since a pipe cannot seek back to fill in the WAV's sizes.
class OutputTarget {
public:
    // finalPath empty: standard output.
    explicit OutputTarget(std::string finalPathIn) : finalPath(std::move(finalPathIn)) {}
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Creates the temporary file; false with a one-line reason in *error.
    bool Open(std::string* error);
    // The temporary file to write the WAV to (seekable).
    FILE* File() const { return file; }
    // Moves the complete WAV to its destination; false with a one-line reason in *error. Nothing is left
    // behind either way.
    bool Commit(std::string* error);
    // What the end-of-render line calls the destination.
    std::string Describe() const;
    // The one-line error for a failed write.
    std::string CannotWrite(const std::string& reason) const;

private:
    bool ToStandardOutput() const { return finalPath.empty(); }
    bool CopyToStream(std::string* error);
    void Discard();

    std::string finalPath;
    std::string temporaryPath;  // empty for the anonymous temporary file
    FILE* file = nullptr;
    bool toStream = false;  // standard output, a device or a pipe: copied out, not renamed over
};

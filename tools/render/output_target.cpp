/*
 * Carries a finished WAV from a temporary file to its destination by one of two routes. Open
 * chooses the route and creates the file, the caller fills it, and Commit either copies it out or
 * closes it and renames it. Commit needs an Open that succeeded, since it uses the file without a
 * null check. Discard is the cleanup shared by failures, the copy route and the destructor; it
 * resets what it releases, so running it again does nothing.
 */
#include "tools/render/output_target.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/new_file.h"
#include "platform/temporary_file.h"
#include "tools/render/console_platform.h"

namespace {

constexpr size_t kCopyBlockBytes = 1 << 16;

}  // namespace

OutputTarget::~OutputTarget() {
    Discard();
}

bool OutputTarget::Open(std::string* error) {
    // A device or a pipe named as the output (such as the null device) is written into, never renamed over.
    std::error_code statusError;
    // A name that does not exist yet raises nothing here: its status is neither a device nor a
    // pipe, so it takes the rename route.
    const std::filesystem::file_status status = std::filesystem::status(finalPath, statusError);
    toStream = ToStandardOutput() || std::filesystem::is_character_file(status) || std::filesystem::is_fifo(status);
    if (toStream) {
        file = OpenTemporaryFile();
        if (file == nullptr) *error = "Cannot create a temporary file: " + std::string(std::strerror(errno));
        return file != nullptr;
    }
    // Same folder as the final file, so that the rename stays on one file system. The name can be
    // guessed, so the file is made anew, never opened through whatever else stands there.
    temporaryPath = finalPath + "." + std::to_string(CurrentProcessId()) + ".part";
    file = CreateNewFile(temporaryPath.c_str());
    if (file == nullptr) {
        *error = CannotWrite(std::strerror(errno));
        // The file was not created by this object, so its name is forgotten; otherwise Discard
        // would remove whatever already stands there.
        temporaryPath.clear();
    }
    return file != nullptr;
}

bool OutputTarget::Commit(std::string* error) {
    if (toStream) {
        const bool copied = CopyToStream(error);
        Discard();
        return copied;
    }
    // Closing writes out the last buffered bytes, so a full disk may show only here, before the
    // rename. The pointer is dropped even on failure, because the stream may not be used after
    // fclose.
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!closed) {
        *error = CannotWrite(std::strerror(errno));
        Discard();
        return false;
    }
    std::error_code renameError;
    std::filesystem::rename(temporaryPath, finalPath, renameError);
    if (renameError) {
        *error = CannotWrite(renameError.message());
        Discard();
        return false;
    }
    // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
    // remove.
    temporaryPath.clear();
    return true;
}

std::string OutputTarget::Describe() const {
    return ToStandardOutput() ? "standard output" : finalPath;
}

bool OutputTarget::CopyToStream(std::string* error) {
    FILE* destination = stdout;
    if (ToStandardOutput()) {
        SetStandardOutputBinary();
    } else if ((destination = std::fopen(finalPath.c_str(), "wb")) == nullptr) {
        *error = CannotWrite(std::strerror(errno));
        return false;
    }
    std::vector<char> block(kCopyBlockBytes);
    // The seek goes back to the first byte and also allows reading on a stream that was just
    // written.
    bool ok = std::fseek(file, 0, SEEK_SET) == 0;
    while (ok) {
        const size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got == 0) break;
        ok = std::fwrite(block.data(), 1, got, destination) == got;
    }
    // A read of 0 bytes ends the loop both at the end of the file and on an error; ferror tells
    // them apart.
    ok = ok && !std::ferror(file) && std::fflush(destination) == 0;
    // The close stands before ok, so that it runs even after a failed copy.
    if (destination != stdout) ok = std::fclose(destination) == 0 && ok;
    if (!ok) *error = CannotWrite(std::strerror(errno));
    return ok;
}

void OutputTarget::Discard() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    if (!temporaryPath.empty()) std::remove(temporaryPath.c_str());
    temporaryPath.clear();
}

std::string OutputTarget::CannotWrite(const std::string& reason) const {
    return "Cannot write " + (ToStandardOutput() ? std::string("to standard output") : "'" + finalPath + "'") +
           ": " + reason;
}

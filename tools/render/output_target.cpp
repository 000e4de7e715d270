#include "tools/render/output_target.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/new_file.h"
#include "tools/render/console_platform.h"

OutputTarget::~OutputTarget() {
    Discard();
}

bool OutputTarget::Open(std::string* error) {
    if (ToStandardOutput()) {
        SetStandardOutputBinary();
        file = stdout;
        return true;
    }
    // A device or a pipe named as the output (such as the null device) is written into, never renamed over.
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(finalPath, statusError);
    if (std::filesystem::is_character_file(status) || std::filesystem::is_fifo(status)) {
        file = std::fopen(finalPath.c_str(), "wb");
        if (file == nullptr) *error = CannotWrite(std::strerror(errno));
        return file != nullptr;
    }
    // Same folder as the final file, so that the rename stays on one file system. The name can be
    // guessed, so the file is made anew, never opened through whatever else stands there.
    partialPath = finalPath + "." + std::to_string(CurrentProcessId()) + ".part";
    file = CreateNewFile(partialPath.c_str());
    if (file == nullptr) {
        *error = CannotWrite(std::strerror(errno));
        partialPath.clear();
        return false;
    }
    RemoveOnInterrupt(partialPath);
    return true;
}

void OutputTarget::Reserve(uint64_t bytes) {
    if (!partialPath.empty()) ReserveFileSpace(file, bytes);
}

bool OutputTarget::Commit(std::string* error) {
    const bool flushed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (file != stdout) file = nullptr;
    if (!flushed) {
        *error = CannotWrite(std::strerror(errno));
        Discard();
        return false;
    }
    if (partialPath.empty()) return true;
    std::error_code renameError;
    std::filesystem::rename(partialPath, finalPath, renameError);
    if (renameError) {
        *error = CannotWrite(renameError.message());
        Discard();
        return false;
    }
    KeepOnInterrupt();
    partialPath.clear();
    return true;
}

std::string OutputTarget::Describe() const {
    return ToStandardOutput() ? "standard output" : finalPath;
}

void OutputTarget::Discard() {
    if (file != nullptr && file != stdout) std::fclose(file);
    file = nullptr;
    if (partialPath.empty()) return;
    KeepOnInterrupt();
    std::remove(partialPath.c_str());
    partialPath.clear();
}

std::string OutputTarget::CannotWrite(const std::string& reason) const {
    return "Cannot write " + (ToStandardOutput() ? std::string("to standard output") : "'" + finalPath + "'") +
           ": " + reason;
}

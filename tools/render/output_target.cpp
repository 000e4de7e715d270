#include "tools/render/output_target.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/temporary_file.h"
#include "tools/render/console_platform.h"

namespace {

constexpr size_t kCopyBlockBytes = 1 << 16;

}  // namespace

OutputTarget::~OutputTarget() {
    Discard();
}

bool OutputTarget::Open(std::string* error) {
    if (ToStandardOutput()) {
        file = OpenTemporaryFile();
        if (file == nullptr) *error = "Cannot create a temporary file: " + std::string(std::strerror(errno));
        return file != nullptr;
    }
    // Same folder as the final file, so that the rename stays on one file system.
    temporaryPath = finalPath + "." + std::to_string(CurrentProcessId()) + ".part";
    file = std::fopen(temporaryPath.c_str(), "wb");
    if (file == nullptr) {
        *error = CannotWrite(std::strerror(errno));
        temporaryPath.clear();
    }
    return file != nullptr;
}

bool OutputTarget::Commit(std::string* error) {
    if (ToStandardOutput()) {
        const bool copied = CopyToStandardOutput(error);
        Discard();
        return copied;
    }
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
    temporaryPath.clear();
    return true;
}

std::string OutputTarget::Describe() const {
    return ToStandardOutput() ? "standard output" : finalPath;
}

bool OutputTarget::CopyToStandardOutput(std::string* error) {
    SetStandardOutputBinary();
    std::vector<char> block(kCopyBlockBytes);
    bool ok = std::fseek(file, 0, SEEK_SET) == 0;
    while (ok) {
        const size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got == 0) break;
        ok = std::fwrite(block.data(), 1, got, stdout) == got;
    }
    ok = ok && !std::ferror(file) && std::fflush(stdout) == 0;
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

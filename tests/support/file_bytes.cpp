/*
 * Moves whole files between disk and memory through binary streams, so that no byte is translated
 * on the way; the vector forms go through the pointer and string ones.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <sstream>

bool WriteFileBytes(const std::filesystem::path& path, const void* bytes, size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    if (size != 0) file.write(static_cast<const char*>(bytes), std::streamsize(size));
    // Buffered bytes may reach the file only here, so the stream's state is checked after the
    // close.
    file.close();
    return !file.fail();
}

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return WriteFileBytes(path, bytes.data(), bytes.size());
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    const std::string bytes = ReadWholeFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

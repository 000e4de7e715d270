#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The tests' reading and writing of whole files, in binary.

// Writes size bytes to a new file at path (replacing one that is there); false when it cannot.
bool WriteFileBytes(const std::filesystem::path& path, const void* bytes, size_t size);
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

#pragma once

#include <cstddef>
#include <string>

// Writes size bytes to a new file at path (replacing one that is there); false when it cannot.
bool WriteFileBytes(const std::string& path, const void* bytes, size_t size);

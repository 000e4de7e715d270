#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The texts of a song as they are shown: a name or the message made safe to print. Terminal control
// bytes (C0, DEL, C1) would let a file drive the console that shows them, so each is shown as '?'.

// A name field as stored, up to its first 0 byte or all `size` bytes.
std::string DisplayName(const char* stored, size_t size);
// The song message, up to its first 0 byte, with its line ends (CR, CR LF or LF) each made one '\n'.
std::string DisplayMessage(const std::vector<uint8_t>& stored);

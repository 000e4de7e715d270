#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The texts of a song as they are shown. Terminal control bytes (C0, DEL) would let a file drive the
// console that shows them, so each is shown as '?'.

// A name field in the summary's form: as stored, up to its first 0 byte or all `size` bytes, with the C1
// bytes 0x80..0x9F shown as '?' too, the other bytes as they are.
std::string DisplayName(const char* stored, size_t size);

// The texts as the library gives them: UTF-8 from code page 437, in which IT files are written (a DOS
// tracker's), where 0x80..0xFF are letters and signs. A name field up to its first 0 byte or all `size`
// bytes; the song message up to its first 0 byte, with its line ends (CR, CR LF or LF) each made one
// '\n'.
std::string Utf8Name(const char* stored, size_t size);
std::string Utf8Message(const std::vector<uint8_t>& stored);

// The code page 437 bytes of a UTF-8 text: '?' for a character the code page does not hold or a byte
// that is not UTF-8. The bytes of a name that Utf8Name made, but for the controls already '?'.
std::string Cp437FromUtf8(const std::string& text);

/*
 * Converts text between stored bytes of code page 437 and strings for display. The three functions
 * that read stored text stop at the first 0 byte or at the size, whichever comes first, so the
 * bytes need no terminator. DisplayName keeps one byte per character, while Utf8Name and
 * Utf8Message share AppendCharacterOf; Cp437FromUtf8 goes the other way through the same table.
 */
#include "loaders/display_text.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char kShownForControl = '?';
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFirstHighByte = 0x80;

// The characters of code page 437's bytes 0x80..0xFF.
constexpr char32_t kHighCharacters[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool IsTerminalControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// The lead byte carries the top bits and each later byte six more: 0x00E9 becomes C3 A9, and
// 0x2592 becomes E2 96 92.
void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else {
        // Every character of the code page lies below U+10000.
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

void AppendCharacterOf(std::string& text, uint8_t byte) {
    if (IsTerminalControl(byte))
        text += kShownForControl;
    else if (byte < kFirstHighByte)
        text += char(byte);
    else
        AppendUtf8(text, kHighCharacters[byte - kFirstHighByte]);
}

// The byte of code page 437 that shows c, or '?'.
char Cp437ByteOf(char32_t c) {
    if (c < kFirstHighByte) return char(c);
    // The index in the table gives the byte back: 0x00E9 stands at index 2, so it returns 0x82.
    const char32_t* found = std::find(std::begin(kHighCharacters), std::end(kHighCharacters), c);
    return found == std::end(kHighCharacters) ? kShownForControl
                                              : char(kFirstHighByte + (found - std::begin(kHighCharacters)));
}

}  // namespace

std::string DisplayName(const char* stored, size_t size) {
    std::string name;
    for (size_t i = 0; i < size && stored[i] != 0; ++i) {
        const uint8_t byte = uint8_t(stored[i]);
        // Bytes 0x80 to 0x9F are control codes to terminals that read Latin-1, so they are
        // replaced too; higher bytes pass unconverted, and the result is not UTF-8.
        const bool control = IsTerminalControl(byte) || (byte >= kFirstHighByte && byte <= 0x9F);
        name += control ? kShownForControl : char(byte);
    }
    return name;
}

std::string Utf8Name(const char* stored, size_t size) {
    std::string name;
    for (size_t i = 0; i < size && stored[i] != 0; ++i) AppendCharacterOf(name, uint8_t(stored[i]));
    return name;
}

std::string Utf8Message(const std::vector<uint8_t>& stored) {
    std::string message;
    for (size_t i = 0; i < stored.size() && stored[i] != 0; ++i) {
        const uint8_t byte = stored[i];
        // Line ends are taken out first, because AppendCharacterOf would turn them into '?'.
        if (byte == kCarriageReturn || byte == kLineFeed) {
            message += '\n';
            // CR LF is one line end.
            if (byte == kCarriageReturn && i + 1 < stored.size() && stored[i + 1] == kLineFeed) ++i;
        } else {
            AppendCharacterOf(message, byte);
        }
    }
    return message;
}

std::string Cp437FromUtf8(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = uint8_t(text[i]);
        // The lead byte's top bits give the length: 110 for two, 1110 for three, 11110 for four. A
        // stray continuation byte gives 0.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // This also keeps the loop below inside the text when a sequence is cut off by its end.
        if (length == 0 || i + length > text.size()) {
            bytes += kShownForControl;
            ++i;
            continue;
        }
        // The mask drops the length bits: C3 leaves 3, and A9 then makes it 0x00E9.
        char32_t c = length == 1 ? lead : char32_t(lead & (0x7F >> length));
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const uint8_t next = uint8_t(text[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        bytes += valid ? Cp437ByteOf(c) : kShownForControl;
        // After a malformed sequence only the lead byte is skipped, so C3 41 gives '?' and then
        // 'A'.
        i += valid ? length : 1;
    }
    return bytes;
}

/*
 * Makes stored song text printable: both functions copy up to the first 0 byte or the end of the
 * input, but only the message keeps its line ends.
 */
#include "loaders/display_text.h"

namespace {

constexpr char kShownForControl = '?';
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

bool IsControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F); }

char Shown(uint8_t byte) { return IsControlByte(byte) ? kShownForControl : char(byte); }

}  // namespace

std::string DisplayName(const char* stored, size_t size) {
    std::string name;
    // The size test comes first because a full field may hold no 0. CR and LF turn into '?' here,
    // so a name stays on one line.
    for (size_t i = 0; i < size && stored[i] != 0; ++i) name += Shown(uint8_t(stored[i]));
    return name;
}

std::string DisplayMessage(const std::vector<uint8_t>& stored) {
    std::string message;
    for (size_t i = 0; i < stored.size() && stored[i] != 0; ++i) {
        const uint8_t byte = stored[i];
        if (byte == kCarriageReturn || byte == kLineFeed) {
            message += '\n';
            // CR LF is one line end.
            if (byte == kCarriageReturn && i + 1 < stored.size() && stored[i + 1] == kLineFeed) ++i;
        } else {
            message += Shown(byte);
        }
    }
    return message;
}

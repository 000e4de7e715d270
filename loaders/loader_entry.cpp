#include "loaders/loader_entry.h"

#include <cstring>
#include <initializer_list>

#include "io/qinput.h"

int ItTest(QINPUT& stream) {
    stream.littleEndian = 1;
    stream.Rewind();
    char signature[4];
    if (stream.ReadBlock(signature, sizeof signature) == 0) return 0;
    for (const char* accepted : {"IMPM", "IMPI", "ziRC"})
        if (std::memcmp(signature, accepted, sizeof signature) == 0) return 1;
    return 0;
}

#include "platform/module_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

FILE* OpenModuleFile(const char* path) {
    FILE* file = std::fopen(path, "rb");
#ifndef _WIN32
    // The C library opens a folder for reading here; only its reads fail.
    struct stat status {};
    if (file != nullptr && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
#endif
    return file;
}

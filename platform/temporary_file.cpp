#include "platform/temporary_file.h"

#ifdef _WIN32

#include <windows.h>

FILE* OpenTemporaryFile() {
    char folder[MAX_PATH + 1];
    const DWORD folderLength = GetTempPathA(sizeof folder, folder);
    if (folderLength == 0 || folderLength > MAX_PATH) return nullptr;
    // GetTempFileNameA creates the file under a name no other caller gets; "D" removes it on close.
    char path[MAX_PATH + 1];
    if (GetTempFileNameA(folder, "trn", 0, path) == 0) return nullptr;
    FILE* file = std::fopen(path, "w+bD");
    if (file == nullptr) DeleteFileA(path);
    return file;
}

#else

FILE* OpenTemporaryFile() { return std::tmpfile(); }

#endif

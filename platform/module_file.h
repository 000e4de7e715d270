#pragma once

#include <cstdio>

// Opens the module file for binary reading; null when it cannot be opened for reading as a module,
// which is also the case for a folder (that some systems let the C library open).
FILE* OpenModuleFile(const char* path);

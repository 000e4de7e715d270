#pragma once

#include <cstdio>

// Creates the file at path and opens it for writing in binary mode, only if nothing stands there yet:
// an existing file, or a link planted under the name, is refused (null, with errno set) instead of
// being written through. Used for files under predictable names, such as a WAV being written.
FILE* CreateNewFile(const char* path);

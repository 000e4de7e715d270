#pragma once

#include <cstdio>

// A new, empty file open for reading and writing in binary mode, removed when it is closed; null when
// none can be made. On Windows it lies in the user's folder for temporary files under a name of its
// own: the C runtime's tmpfile puts it in the root of the current drive, where a user may not write
// and where programs running at the same time take the same names.
FILE* OpenTemporaryFile();

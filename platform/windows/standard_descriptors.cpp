#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// What the C runtime answers for a standard descriptor that has no handle behind it.
constexpr intptr_t kNoStandardHandle = -2;

bool HasHandle(int descriptor) {
    const intptr_t handle = _get_osfhandle(descriptor);
    return handle != reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE) && handle != kNoStandardHandle;
}

}  // namespace

void OpenClosedStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (HasHandle(descriptor)) continue;
        const int null = _open("NUL", descriptor == 0 ? _O_RDONLY : _O_WRONLY);
        if (null >= 0 && null != descriptor) {
            _dup2(null, descriptor);
            _close(null);
        }
    }
}

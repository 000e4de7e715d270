# Cross-compiles for 64-bit Windows with MinGW-w64. The posix thread model is the one whose runtime
# has std::thread and std::mutex; the win32 model lacks them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNEL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARNEL_MINGW_TRIPLET})
# Programs of the build machine; libraries, headers and packages of the target only. Packages built
# for the target elsewhere (GoogleTest) are found through CMAKE_PREFIX_PATH, which is searched too.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The tests run through Wine when they are run from the build machine.
find_program(TARNEL_WINE NAMES wine64 wine)
if(TARNEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNEL_WINE})
endif()

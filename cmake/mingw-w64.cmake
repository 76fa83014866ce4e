# Cross build of vorka.exe for 64-bit Windows with MinGW-w64 (Debian g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The 6502 programs are still assembled by the build machine's ca65/ld65; the tests run under
# Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORKA_MINGW_PREFIX x86_64-w64-mingw32)

# The posix flavour: std::thread needs its threads model.
set(CMAKE_C_COMPILER ${VORKA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORKA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORKA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORKA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: no MinGW runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# wine64 itself: the wine launcher asks for the 32-bit Wine on every start.
find_program(VORKA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORKA_WINE})

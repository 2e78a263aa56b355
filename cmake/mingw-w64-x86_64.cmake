# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, which
# std::thread and std::mutex need with GCC 12). Programs link the C and C++ runtimes statically,
# so an .exe runs on a bare Windows. Tests run under Wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ROTU_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ROTU_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ROTU_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ROTU_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ROTU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 package puts the loader outside PATH.
find_program(ROTU_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT ROTU_WINE64)
  find_program(ROTU_WINE64 NAMES wine64 wine)
endif()
if(ROTU_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ROTU_WINE64})
endif()

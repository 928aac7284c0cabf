# 64-bit Windows from an x86-64 Debian, with MinGW-w64 (its POSIX threads flavour, for
# std::thread). Linked statically, the C and C++ runtimes included, so that the programs need
# nothing beside them. QUOREVAN_WINDOWS_LIBS names the folder of the libraries built for Windows
# (tools/windows-libs.sh); it is searched before MinGW's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUOREVAN_WINDOWS_LIBS)
set(CMAKE_FIND_ROOT_PATH ${QUOREVAN_WINDOWS_LIBS} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

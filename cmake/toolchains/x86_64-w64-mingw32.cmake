# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix-threads flavour, whose C++
# library has std::thread). The modules link libgcc, libstdc++ and winpthread statically, so they
# need no DLL beside them that a Windows machine lacks.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
#
# tools/windows/build.sh does this with everything else the Windows build needs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${CORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${CORVANE_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and from the prefixes given in
# CMAKE_PREFIX_PATH (the image libraries built for this target); programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CORVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
# Debian's JUCE package config lives under the build machine's /usr/lib: it describes sources and
# build helpers, not target binaries, so it must be found outside the sysroot too.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOT DEFINED JUCE_DIR AND EXISTS /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5)
  set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE package configuration")
endif()

# No runtime DLLs of the tool chain: -static makes libgcc, libstdc++ and winpthread part of every
# module and program while Windows' own DLLs stay imported.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Windows programs built here run under Wine, in a Wine prefix inside the build folder: CTest runs
# tests and test discovery through this wrapper.
get_filename_component(_corvane_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_corvane_source_dir}/tools/windows/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix")

# i686-w64-mingw32.cmake - cross-builds the 32-bit Windows program with Debian's
# mingw-w64 (the POSIX-threads compilers, for std::thread in libopenmpt).
#
# Only the compilers and where to look are set here. The libraries built for
# Windows (scripts/build-windows-libs.sh) are found through PEL_WIN32_LIBS_DIR,
# given on the command line; programs are run by the emulator (Wine) when
# PEL_WIN32_EMULATOR is given, so ctest runs the cross-built tests under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(PEL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PEL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PEL_MINGW_TRIPLE})
if(PEL_WIN32_LIBS_DIR)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PEL_WIN32_LIBS_DIR})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# try_compile projects see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PEL_WIN32_LIBS_DIR)

if(PEL_WIN32_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PEL_WIN32_EMULATOR})
endif()

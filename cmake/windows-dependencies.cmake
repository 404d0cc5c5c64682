# windows-dependencies.cmake - what the 32-bit Windows build links: the
# system's own DLLs (opengl32, glu32, gdi32, user32, ole32, oleaut32, winmm,
# shlwapi) and the static libraries made from Debian's sources by
# scripts/build-windows-libs.sh, whose folder is PEL_WIN32_LIBS_DIR.
#
# The same target names as the Linux build's, so the program's own folders
# link the same way on both.
if(NOT PEL_WIN32_LIBS_DIR)
  message(FATAL_ERROR "PEL_WIN32_LIBS_DIR is not set: scripts/build-windows.sh gives it (the folder "
                      "scripts/build-windows-libs.sh prints)")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${PEL_WIN32_LIBS_DIR}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
list(PREPEND CMAKE_PREFIX_PATH ${PEL_WIN32_LIBS_DIR})

# One program with no DLLs of its own: the C and C++ runtimes and the thread
# library linked in.
add_link_options(-static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)

# The GL header would otherwise bring in the whole of the system's headers,
# whose macros (WM_SIZE, CreateWindowEx, MessageBox...) would rename
# platform.h's names in the program's own files. These three are all the GL
# and GLU headers need; the backend's own files undo them and take the
# system headers.
add_compile_definitions("WINGDIAPI=__declspec(dllimport)" "APIENTRY=__stdcall" "CALLBACK=__stdcall")

add_library(OpenGL::GL INTERFACE IMPORTED)
target_link_libraries(OpenGL::GL INTERFACE opengl32 gdi32)
add_library(PkgConfig::GLU INTERFACE IMPORTED)
target_link_libraries(PkgConfig::GLU INTERFACE glu32)

# The libraries of the folder by their paths, taken anew at every configure,
# so that a build made before the folder changed links the new one (found
# packages would keep the paths they found first in the build's cache).
# pel_win32_library(TARGET ARCHIVES archive... [LINK library...]): more than
# one archive are linked in the order given, a library before the ones it calls.
function(pel_win32_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ARCHIVES;LINK")
  set(paths "")
  foreach(archive IN LISTS arg_ARCHIVES)
    if(NOT EXISTS ${PEL_WIN32_LIBS_DIR}/lib/${archive})
      message(FATAL_ERROR "${PEL_WIN32_LIBS_DIR}/lib/${archive} is missing: PEL_WIN32_LIBS_DIR is not the "
                          "folder the current scripts/build-windows-libs.sh makes")
    endif()
    list(APPEND paths ${PEL_WIN32_LIBS_DIR}/lib/${archive})
  endforeach()
  list(POP_FRONT paths first)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${first}
    INTERFACE_INCLUDE_DIRECTORIES ${PEL_WIN32_LIBS_DIR}/include
    INTERFACE_LINK_LIBRARIES "${paths};${arg_LINK}")
endfunction()

# libjpeg-turbo with the IJG API 62.
pel_win32_library(JPEG::JPEG ARCHIVES libjpeg.a)
# libopenmpt (the C++ runtime and threads come with the program's own).
pel_win32_library(PkgConfig::OPENMPT ARCHIVES libopenmpt.a)
# libsndfile and its codecs: LAME and mpg123 for MP3, libFLAC, libvorbisenc
# and libvorbis, libopus, then libogg, which all the Ogg codecs call; and
# mpg123's one system DLL.
pel_win32_library(PkgConfig::SNDFILE
  ARCHIVES libsndfile.a libmp3lame.a libmpg123.a libFLAC.a libvorbisenc.a libvorbis.a libopus.a libogg.a
  LINK shlwapi)
find_package(Threads REQUIRED)
# GoogleTest, for the tests, from the same folder (its package's folder is
# kept in the cache once found).
set(GTest_DIR ${PEL_WIN32_LIBS_DIR}/lib/cmake/GTest CACHE PATH "GoogleTest's package, built for Windows" FORCE)

# The setup dialog's resource script is made from the template data by a
# program of the build machine (tools/dialog_rc, built by the Linux build).
find_program(PEL_DIALOG_RC dialog_rc HINTS ${PEL_HOST_BIN_DIR} NO_CMAKE_FIND_ROOT_PATH)
if(NOT PEL_DIALOG_RC)
  message(FATAL_ERROR "dialog_rc (a Linux program of this project) not found: give PEL_HOST_BIN_DIR, "
                      "the Linux build's bin folder")
endif()

# windows-dependencies.cmake - what the 32-bit Windows build links: the
# system's own DLLs (opengl32, glu32, gdi32, user32, ole32, oleaut32, winmm)
# and the static libraries made from Debian's sources by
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

find_package(JPEG REQUIRED)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_package(Threads REQUIRED)

# The setup dialog's resource script is made from the template data by a
# program of the build machine (tools/dialog_rc, built by the Linux build).
find_program(PEL_DIALOG_RC dialog_rc HINTS ${PEL_HOST_BIN_DIR} NO_CMAKE_FIND_ROOT_PATH)
if(NOT PEL_DIALOG_RC)
  message(FATAL_ERROR "dialog_rc (a Linux program of this project) not found: give PEL_HOST_BIN_DIR, "
                      "the Linux build's bin folder")
endif()

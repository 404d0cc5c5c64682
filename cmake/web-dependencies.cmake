# web-dependencies.cmake - what the browser build links: emscripten's own GL
# (its legacy GL emulation over WebGL) and the static libraries made from
# Debian's sources by scripts/build-web-libs.sh, whose folder is
# PEL_WEB_LIBS_DIR.
#
# The same target names as the Linux build's, so the program's own folders
# link the same way on every platform. The targets name the archives
# themselves: emscripten's toolchain looks for libraries inside its own system
# root only, so neither find_package nor pkg-config would see the folder.
if(NOT PEL_WEB_LIBS_DIR)
  message(FATAL_ERROR "PEL_WEB_LIBS_DIR is not set: scripts/build-web.sh gives it (the folder "
                      "scripts/build-web-libs.sh prints)")
endif()
if(NOT EXISTS ${PEL_WEB_LIBS_DIR}/.complete)
  message(FATAL_ERROR "PEL_WEB_LIBS_DIR (${PEL_WEB_LIBS_DIR}) is not a folder made by scripts/build-web-libs.sh")
endif()

# pel_web_library(TARGET ARCHIVES archive... [LINK target...]): a static
# library of the folder; more than one archive are linked in the order given
# (a library before the ones it calls).
function(pel_web_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ARCHIVES;LINK")
  list(POP_FRONT arg_ARCHIVES first)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${PEL_WEB_LIBS_DIR}/lib/${first}
    INTERFACE_INCLUDE_DIRECTORIES ${PEL_WEB_LIBS_DIR}/include)
  set(link "")
  foreach(archive IN LISTS arg_ARCHIVES)
    list(APPEND link ${PEL_WEB_LIBS_DIR}/lib/${archive})
  endforeach()
  list(APPEND link ${arg_LINK})
  if(link)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${link}")
  endif()
endfunction()

# GL 1.1 through emscripten's legacy emulation; what it lacks the web backend
# adds itself.
add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)
target_link_options(OpenGL::GL INTERFACE "SHELL:-s LEGACY_GL_EMULATION=1")

# Mesa's GLU (its utilities and its tessellator), over that GL.
pel_web_library(PkgConfig::GLU ARCHIVES libGLU.a LINK OpenGL::GL)
# libjpeg-turbo with the IJG API 62.
pel_web_library(JPEG::JPEG ARCHIVES libjpeg.a)
# FreeType, for its outline fonts (no optional libraries).
pel_web_library(PkgConfig::FREETYPE ARCHIVES libfreetype.a)
set_property(TARGET PkgConfig::FREETYPE APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             ${PEL_WEB_LIBS_DIR}/include/freetype2)
# libopenmpt, which reports a damaged module by throwing inside itself: the
# program that links it catches C++ exceptions.
pel_web_library(PkgConfig::OPENMPT ARCHIVES libopenmpt.a)
set_property(TARGET PkgConfig::OPENMPT PROPERTY INTERFACE_LINK_OPTIONS -fexceptions)
# libsndfile, built to decode only, and its decoders: mpg123 for MP3, libFLAC,
# libvorbis, libopus, then libogg, which all the Ogg codecs call. No encoder
# library: a call left to one would not link.
pel_web_library(PkgConfig::SNDFILE
  ARCHIVES libsndfile.a libmpg123.a libFLAC.a libvorbis.a libopus.a libogg.a)

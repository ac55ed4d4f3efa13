# The libraries every start of the program needs (ICU, fontconfig and
# FreeType, libpng, ncurses), as one interface target each:
#   ruvex_dep_icu, ruvex_dep_fonts, ruvex_dep_png, ruvex_dep_ncurses.
# With RUVEX_STATIC_DEPENDENCIES (the default) they are linked from Debian's
# static archives, so that the dynamic loader maps and relocates only the C
# library at start-up (about 50 shared libraries otherwise); without it,
# from the shared libraries. libcurl, libzip and cpp-httplib are never
# linked: they are opened on first use (src/platform/shared_library.h).

# A target linking the static archives lib<name>.a in the order given.
function(ruvex_static_dependency target)
  cmake_parse_arguments(ARG "" "" "ARCHIVES;SYSTEM;INCLUDES" ${ARGN})
  set(paths "")
  foreach(name ${ARG_ARCHIVES})
    find_library(RUVEX_ARCHIVE_${name} NAMES lib${name}.a)
    if(NOT RUVEX_ARCHIVE_${name})
      message(FATAL_ERROR "lib${name}.a is missing: install the packages of scripts/bootstrap.sh, "
                          "or configure with -DRUVEX_STATIC_DEPENDENCIES=OFF")
    endif()
    list(APPEND paths ${RUVEX_ARCHIVE_${name}})
  endforeach()
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${paths} ${ARG_SYSTEM})
  target_include_directories(${target} SYSTEM INTERFACE ${ARG_INCLUDES})
endfunction()

if(RUVEX_STATIC_DEPENDENCIES)
  ruvex_static_dependency(ruvex_dep_icu ARCHIVES icui18n icuuc icudata
    SYSTEM Threads::Threads m ${CMAKE_DL_LIBS} INCLUDES ${ICU_INCLUDE_DIRS})
  ruvex_static_dependency(ruvex_dep_fonts ARCHIVES fontconfig freetype png16 brotlidec brotlicommon expat z
    SYSTEM m INCLUDES ${FONTCONFIG_INCLUDE_DIRS} ${FREETYPE_INCLUDE_DIRS})
  ruvex_static_dependency(ruvex_dep_png ARCHIVES png16 z SYSTEM m INCLUDES ${PNG_INCLUDE_DIRS})
  ruvex_static_dependency(ruvex_dep_ncurses ARCHIVES ncursesw tinfo SYSTEM ${CMAKE_DL_LIBS}
    INCLUDES ${NCURSESW_INCLUDE_DIRS})
else()
  add_library(ruvex_dep_icu INTERFACE)
  target_link_libraries(ruvex_dep_icu INTERFACE ICU::i18n ICU::uc ICU::data)
  add_library(ruvex_dep_fonts INTERFACE)
  target_link_libraries(ruvex_dep_fonts INTERFACE PkgConfig::FONTCONFIG PkgConfig::FREETYPE)
  add_library(ruvex_dep_png INTERFACE)
  target_link_libraries(ruvex_dep_png INTERFACE PkgConfig::PNG)
  add_library(ruvex_dep_ncurses INTERFACE)
  target_link_libraries(ruvex_dep_ncurses INTERFACE PkgConfig::NCURSESW)
endif()

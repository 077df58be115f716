# The program's layers as libraries, for every build of it (native, sanitizer, fuzz, browser).
# The layers and what each may use are read from the table in docs/architecture.md, which
# `make lint` checks every include against: a layer's library links exactly the layers its row
# names, so the build and the include rule cannot drift apart.
#
#   scribo_layers(PREFIX <prefix> HOST <linux|web> [OPTIONS <compile options...>]
#                 [LINK_OPTIONS <link options...>])
#
# defines <prefix>_<layer> (folder slashes as underscores) for every program layer, and
# <prefix>_program, an interface library holding them all; a layer of headers alone is an
# interface library. A folder's `main.cc` is a program's entry and stays out of every library.
# Folders ending in `linux/` are the Linux host's own and are built only for HOST linux.

set(SCRIBO_LAYER_TABLE ${CMAKE_CURRENT_LIST_DIR}/../docs/architecture.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SCRIBO_LAYER_TABLE})

function(scribo_layers)
  cmake_parse_arguments(arg "" "PREFIX;HOST" "OPTIONS;LINK_OPTIONS" ${ARGN})
  get_filename_component(root ${SCRIBO_LAYER_TABLE}/../.. ABSOLUTE)
  file(STRINGS ${SCRIBO_LAYER_TABLE} rows REGEX "^\\| `[a-z/]+/` \\|")
  set(made "")
  foreach(row ${rows})
    string(REGEX MATCH "^\\| `([a-z/]+)/` \\|[^|]*\\|(.*)\\|$" _ "${row}")
    set(folder ${CMAKE_MATCH_1})
    set(uses ${CMAKE_MATCH_2})
    # Only the program's own layers: not the tests, the tools, the benchmarks or a host's page.
    if(folder MATCHES "^(tests|bench|tools|web)(/|$)")
      continue()
    endif()
    if(folder MATCHES "linux$" AND NOT arg_HOST STREQUAL "linux")
      continue()
    endif()
    string(REPLACE "/" "_" name ${folder})
    file(GLOB sources CONFIGURE_DEPENDS ${root}/${folder}/*.cc)
    list(FILTER sources EXCLUDE REGEX "/main\\.cc$")
    file(GLOB headers CONFIGURE_DEPENDS ${root}/${folder}/*.h)
    # A folder that holds only a program's entry is no library.
    if(NOT sources AND NOT headers)
      continue()
    endif()
    # Of the spooler client and its stand-in without CUPS (static cross builds), the one chosen.
    if(SCRIBO_SPOOLER)
      list(FILTER sources EXCLUDE REGEX "/no_spooler\\.cc$")
    else()
      list(FILTER sources EXCLUDE REGEX "/spooler_(printer|client)\\.cc$")
    endif()
    if(sources)
      add_library(${arg_PREFIX}_${name} STATIC ${sources})
      set(scope PUBLIC)
    else()
      add_library(${arg_PREFIX}_${name} INTERFACE)
      set(scope INTERFACE)
    endif()
    target_include_directories(${arg_PREFIX}_${name} ${scope} ${root})
    target_compile_options(${arg_PREFIX}_${name} ${scope} ${arg_OPTIONS})
    target_link_options(${arg_PREFIX}_${name} ${scope} ${arg_LINK_OPTIONS})
    string(REGEX MATCHALL "`[a-z/]+/`" below "${uses}")
    foreach(used ${below})
      string(REGEX REPLACE "^`(.*)/`$" "\\1" used "${used}")
      string(REPLACE "/" "_" used ${used})
      target_link_libraries(${arg_PREFIX}_${name} ${scope} ${arg_PREFIX}_${used})
    endforeach()
    list(APPEND made ${arg_PREFIX}_${name})
  endforeach()
  if(NOT made)
    message(FATAL_ERROR "no layer table in ${SCRIBO_LAYER_TABLE}")
  endif()
  add_library(${arg_PREFIX}_program INTERFACE)
  target_link_libraries(${arg_PREFIX}_program INTERFACE ${made})
endfunction()

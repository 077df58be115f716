# The program's layers as libraries, for every build of it (native, sanitizer, fuzz, browser).
# The layers and what each may use are read from the table in docs/architecture.md by
# tools/layer-table, the same reader that `make lint` checks every include with: a layer's
# library links exactly the layers its row names, so the build and the include rule cannot drift
# apart, and a row the reader cannot read stops the configuration, naming it.
#
#   scribo_layers(PREFIX <prefix> HOST <linux|web> OPTIONS <interface target>)
#
# defines <prefix>_<layer> (folder slashes as underscores) for every program layer built for
# HOST, each using the compile and link options of the OPTIONS target, and <prefix>_program, an
# interface library holding them all; a layer of headers alone is an interface library. A
# folder's `main.cc` is a program's entry and stays out of every library. The Linux host's layer
# also uses the libraries of `scribo_linux_host` (cmake/scribo_linux_host.cmake).

set(SCRIBO_LAYER_TABLE ${CMAKE_CURRENT_LIST_DIR}/../docs/architecture.md)
set(SCRIBO_LAYER_READER ${CMAKE_CURRENT_LIST_DIR}/../tools/layer-table)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${SCRIBO_LAYER_TABLE} ${SCRIBO_LAYER_READER})

function(scribo_layers)
  cmake_parse_arguments(arg "" "PREFIX;HOST;OPTIONS" "" ${ARGN})
  get_filename_component(root ${SCRIBO_LAYER_TABLE}/../.. ABSOLUTE)
  execute_process(COMMAND sh ${SCRIBO_LAYER_READER} --program --host ${arg_HOST}
    ${SCRIBO_LAYER_TABLE} OUTPUT_VARIABLE table ERROR_VARIABLE problem RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the layer table cannot be read:\n${problem}")
  endif()
  string(REPLACE "\n" ";" rows "${table}")
  set(made "")
  foreach(row ${rows})
    string(REPLACE " " ";" row "${row}")
    list(POP_FRONT row folder)
    string(REGEX REPLACE "/$" "" folder ${folder})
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
    target_link_libraries(${arg_PREFIX}_${name} ${scope} ${arg_OPTIONS})
    foreach(used ${row})
      string(REGEX REPLACE "/$" "" used ${used})
      string(REPLACE "/" "_" used ${used})
      target_link_libraries(${arg_PREFIX}_${name} ${scope} ${arg_PREFIX}_${used})
    endforeach()
    if(folder MATCHES "linux$")
      target_link_libraries(${arg_PREFIX}_${name} PUBLIC scribo_linux_host)
    endif()
    list(APPEND made ${arg_PREFIX}_${name})
  endforeach()
  if(NOT made)
    message(FATAL_ERROR "no layer in the table of ${SCRIBO_LAYER_TABLE}")
  endif()
  add_library(${arg_PREFIX}_program INTERFACE)
  target_link_libraries(${arg_PREFIX}_program INTERFACE ${made})
endfunction()

# The libraries the Linux host's layer (linux/) uses, found once for every Linux build of it
# (the program, the sanitizer build, the fuzz targets): `scribo_linux_host`, an interface
# library, carries terminfo, the spooler client's headers and the loader. Sets SCRIBO_CUPS, the
# spooler client's target, when printing through the spooler (SCRIBO_SPOOLER).

find_package(PkgConfig REQUIRED)
pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)
add_library(scribo_linux_host INTERFACE)
target_link_libraries(scribo_linux_host INTERFACE PkgConfig::TINFO)
if(SCRIBO_SPOOLER)
  pkg_check_modules(LIBCUPS IMPORTED_TARGET cups)
  if(LIBCUPS_FOUND)
    set(SCRIBO_CUPS PkgConfig::LIBCUPS)
  else()
    # Debian 12's libcups2-dev installs cups-config but no cups.pc.
    find_package(Cups REQUIRED)
    set(SCRIBO_CUPS Cups::Cups)
  endif()
  # The spooler's client library is loaded when a queue is first needed, never linked: only its
  # headers are used here, and the loader's dlopen (in the C library since glibc 2.34).
  target_include_directories(scribo_linux_host INTERFACE
    $<TARGET_PROPERTY:${SCRIBO_CUPS},INTERFACE_INCLUDE_DIRECTORIES>)
  include(CheckSymbolExists)
  check_symbol_exists(dlopen dlfcn.h SCRIBO_DLOPEN_IN_LIBC)
  if(NOT SCRIBO_DLOPEN_IN_LIBC)
    target_link_libraries(scribo_linux_host INTERFACE ${CMAKE_DL_LIBS})
  endif()
endif()

# The warning set every target of ours compiles with: the interface library
# tarlix_warnings, which each of them links PRIVATE (cmake/tarlix.cmake, and
# the few targets made without its helpers). Linked privately, it never
# reaches a target that links ours, and third-party code (GoogleTest as the
# Windows build compiles it, the headers of every library) is not subject to
# it. With TARLIX_WERROR, as in the presets CI builds, a warning fails the
# build.
option(TARLIX_WERROR "Treat the warnings of tarlix_warnings as errors" OFF)

add_library(tarlix_warnings INTERFACE)
target_compile_options(tarlix_warnings INTERFACE
  # C++ only: the Windows program's version resource is compiled by windres,
  # which takes none of these.
  $<$<COMPILE_LANGUAGE:CXX>:
    -Wall -Wextra -Wpedantic
    -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough
    $<$<BOOL:${TARLIX_WERROR}>:-Werror>>)

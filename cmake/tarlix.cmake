# Helpers shared by the module, test and benchmark directories.
include(GoogleTest)

# tarlix_module(<module> SOURCES <file>...
#               [DEPENDS <module>...] [PRIVATE_DEPENDS <module>...]
#               [LIBS <target>...] [PRIVATE_LIBS <target>...])
#
# One folder of src/ as the static library tarlix_<module>. Sources include
# headers by their path from src/ ("http/transport.hpp"), but a module's
# include path holds only its own folder and the folders of the modules it
# depends on (DEPENDS when its headers include theirs, PRIVATE_DEPENDS when
# only its sources do): each folder is reached through a directory of its own
# in the build tree that links to src/<module>. Including a header of any
# other module therefore fails to compile, and the link lines state the
# dependencies between modules.
function(tarlix_module module)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS;LIBS;PRIVATE_LIBS" ${ARGN})
  set(view ${PROJECT_BINARY_DIR}/module-include/${module})
  tarlix_link(${PROJECT_SOURCE_DIR}/src/${module} ${view}/${module})
  add_library(tarlix_${module} STATIC ${ARG_SOURCES})
  target_include_directories(tarlix_${module} PUBLIC ${view})
  list(TRANSFORM ARG_DEPENDS PREPEND tarlix_)
  list(TRANSFORM ARG_PRIVATE_DEPENDS PREPEND tarlix_)
  target_link_libraries(tarlix_${module}
    PUBLIC ${ARG_DEPENDS} ${ARG_LIBS}
    PRIVATE ${ARG_PRIVATE_DEPENDS} ${ARG_PRIVATE_LIBS} tarlix_warnings)
endfunction()

# tarlix_link(<target> <link>): <link> becomes a symbolic link to <target>,
# made or re-pointed at each configure. The link holds the path from its own
# folder, so that a tree moved or copied together with its build folder
# still reaches its own files rather than those of the old place.
function(tarlix_link target link)
  get_filename_component(folder ${link} DIRECTORY)
  file(RELATIVE_PATH relative ${folder} ${target})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL relative)
      return()
    endif()
    file(REMOVE ${link})
  endif()
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${relative} ${link} SYMBOLIC)
endfunction()

# tarlix_test(<name> <source>... LIBS <lib>...): one GoogleTest executable,
# registered case by case with CTest, each case with the properties in
# TARLIX_TEST_PROPERTIES. A cross-compiled program lists its cases at test
# time, under the emulator, so that building never runs it. Under Wine, where
# each start of a program costs a second or more, far longer than its cases,
# the program is one CTest entry that runs all its cases in one process.
function(tarlix_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main tarlix_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TARLIX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  set(properties)
  if(TARLIX_TEST_PROPERTIES)
    set(properties PROPERTIES ${TARLIX_TEST_PROPERTIES})
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine-run\\.sh")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 ${TARLIX_TEST_PROPERTIES})
  elseif(CMAKE_CROSSCOMPILING)
    # The first listing may wait for the emulator to set itself up.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 180 ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${properties})
  endif()
endfunction()

# tarlix_benchmark(<name> <source>... LIBS <lib>...): one Google Benchmark
# executable, registered with CTest as "bench.<name>": one short pass over
# every benchmark, so that CI sees a benchmark that no longer builds or runs.
# The figures come from running the program by hand.
function(tarlix_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark tarlix_warnings)
  add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.01)
endfunction()

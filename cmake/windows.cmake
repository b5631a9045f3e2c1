# The Windows build (64-bit, cross-compiled with mingw-w64 on Debian; see
# cmake/mingw-w64-x86_64.cmake). Debian has no mingw-w64 builds of {fmt},
# nlohmann-json or GoogleTest: the first two are used header-only from the
# build machine's packages, GoogleTest is built from its sources. When
# cross-compiling, the test programs run under Wine (scripts/wine-run.sh).

# Every Windows API of tarlix exists since Windows 10; the wide ("W") API
# is named explicitly everywhere.
add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)

# The header folders of the build machine's header-only libraries, each
# through a link of its own, so that no other header of the build machine
# (its C library's above all) is ever on the include path.
function(tarlix_host_headers folder)
  set(view ${PROJECT_BINARY_DIR}/host-headers)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps.sh windows")
  endif()
  if(NOT IS_SYMLINK ${view}/${folder})
    file(MAKE_DIRECTORY ${view})
    file(CREATE_LINK /usr/include/${folder} ${view}/${folder} SYMBOLIC)
  endif()
endfunction()

tarlix_host_headers(fmt)
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt INTERFACE ${PROJECT_BINARY_DIR}/host-headers)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${PROJECT_BINARY_DIR}/wine-prefix)
endif()

# GoogleTest and nlohmann-json for the tests. Under Wine, every test needs
# the "wine" fixture, whose clean-up ends the Wine session that the test
# programs shared.
function(tarlix_windows_test_dependencies)
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "/usr/src/googletest is missing: run scripts/install-deps.sh windows")
  endif()
  # SYSTEM: its headers, as our tests include them, are exempt from our
  # warnings; its own targets never had them.
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

  tarlix_host_headers(nlohmann)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  target_include_directories(nlohmann_json::nlohmann_json
    INTERFACE ${PROJECT_BINARY_DIR}/host-headers)

  if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine-run\\.sh")
    add_test(NAME wine.end_session
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh --stop ${PROJECT_BINARY_DIR}/wine-prefix)
    set_tests_properties(wine.end_session PROPERTIES FIXTURES_CLEANUP wine)
    set(TARLIX_TEST_PROPERTIES FIXTURES_REQUIRED wine PARENT_SCOPE)
  endif()
endfunction()

# tarlix_windows_program(<target>): the program's version resource: the
# project's version and name, shown in the file's properties.
function(tarlix_windows_program target)
  enable_language(RC)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${PROJECT_BINARY_DIR}/version.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/version.rc)
endfunction()

# Helpers that give every target of ours the same standard, warnings and include root.
#
# How a folder joins the build: add its path to COMPANION_FOLDERS in the top CMakeLists.txt (its
# tests to COMPANION_TEST_FOLDERS there); its CMakeLists.txt declares one companion_library() named
# after the folder. A folder that is listed but missing stops the configure: nothing is skipped in
# silence.

option(COMPANION_WERROR "Treat compiler warnings as errors (the presets and CI turn it on)" OFF)

add_library(companion_warnings INTERFACE)
target_compile_options(companion_warnings INTERFACE -Wall -Wextra $<$<BOOL:${COMPANION_WERROR}>:-Werror>)

# Precompiled headers pay off where a heavy header is parsed by many translation units: GoogleTest
# and GoogleMock in every test file (adding nlohmann/json to them measured no gain). Under a compiler cache they do not (ccache misses on every
# compile that uses one unless its sloppiness is loosened), so the default follows the launcher.
if(DEFINED CMAKE_CXX_COMPILER_LAUNCHER OR DEFINED ENV{CMAKE_CXX_COMPILER_LAUNCHER})
  set(companion_pch_default OFF)
else()
  set(companion_pch_default ON)
endif()
option(COMPANION_PCH "Precompile the GoogleTest and GoogleMock headers of the test programs" ${companion_pch_default})

# companion_library(<name> SOURCES ... [DEPS ...])
# A static library of our own code. Headers are included from the source root, as
# "platform/async/Task.h".
function(companion_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE companion_warnings)
endfunction()

# companion_library_alias(<old name> <library>)
# Keeps a former library name working for code that still links it.
function(companion_library_alias old library)
  add_library(${old} ALIAS ${library})
endfunction()

# companion_test(<name> SOURCES ... [DEPS ...] [THREADS])
# One test executable per tests/ folder; every gtest case becomes its own ctest test named
# Suite.Case, so `ctest -R '^Suite'` selects a suite. THREADS marks a program whose code crosses
# threads: its tests carry the ctest label `threads`, and the target `companion_threads_tests`
# builds every such program (the ThreadSanitizer stage of CI runs `ctest -L threads`).
function(companion_test name)
  cmake_parse_arguments(ARG "THREADS;NO_PCH" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest GTest::gtest_main
                        companion_warnings)
  target_compile_definitions(${name} PRIVATE COMPANION_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  # NO_PCH: a program whose dependencies add definitions that change the standard headers (SDL2's
  # _REENTRANT) cannot reuse the shared precompiled header.
  if(COMPANION_PCH AND NOT ARG_NO_PCH)
    target_precompile_headers(${name} REUSE_FROM companion_test_pch)
  endif()
  set(properties TIMEOUT 120)
  if(ARG_THREADS)
    list(APPEND properties LABELS threads)
    add_dependencies(companion_threads_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# The shared precompiled header of the test programs and the target that builds every test program
# labelled `threads`; called once, before the test folders.
function(companion_test_setup)
  add_custom_target(companion_threads_tests)
  if(COMPANION_PCH)
    file(WRITE ${CMAKE_BINARY_DIR}/companion_test_pch.cpp "// The precompiled test headers are built with this file.\n")
    add_library(companion_test_pch OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/companion_test_pch.cpp)
    target_link_libraries(companion_test_pch PRIVATE GTest::gmock GTest::gtest companion_warnings)
    target_compile_definitions(companion_test_pch PRIVATE COMPANION_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    target_precompile_headers(companion_test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
  endif()
endfunction()

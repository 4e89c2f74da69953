# Helpers that give every target of ours the same standard, warnings and include root.

add_library(companion_warnings INTERFACE)
target_compile_options(companion_warnings INTERFACE -Wall -Wextra -Werror)

# companion_library(<name> SOURCES ... [DEPS ...])
# A static library of our own code. Headers are included from the source root, as
# "platform/async/Task.h".
function(companion_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE companion_warnings)
endfunction()

# companion_test(<name> SOURCES ... [DEPS ...])
# One test executable per tests/ folder; every gtest case becomes its own ctest test named
# Suite.Case, so `ctest -R '^Suite'` selects a suite.
function(companion_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest GTest::gtest_main
                        companion_warnings)
  target_compile_definitions(${name} PRIVATE COMPANION_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

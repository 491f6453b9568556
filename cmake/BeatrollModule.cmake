# beatroll_module(NAME SOURCES... [LINKS ...]): a static library beatroll_NAME whose public
# include root is src/, so code includes "engine/core/GameObject.h".
function(beatroll_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(beatroll_${name} STATIC ${ARG_SOURCES})
  target_include_directories(beatroll_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(beatroll_${name} PUBLIC ${ARG_LINKS})
endfunction()

# beatroll_test(NAME LABEL LABELS... SOURCES... [LINKS ...]): a GoogleTest executable whose cases
# are registered with CTest under its labels, so `ctest -L LABEL` runs one area. The label
# "threads" marks the executables whose cases start threads (ThreadSanitizer runs those).
function(beatroll_test name)
  cmake_parse_arguments(ARG "" "" "LABEL;SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    BEATROLL_SOURCE_ASSETS="${PROJECT_SOURCE_DIR}/assets"
    BEATROLL_TEST_DIR="${PROJECT_SOURCE_DIR}/tests"
    BEATROLL_BINARY="$<TARGET_FILE:beatroll>")
  gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABEL}" DISCOVERY_TIMEOUT 60)
endfunction()

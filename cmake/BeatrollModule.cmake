# beatroll_module(NAME SOURCES... [LINKS ...]): a static library beatroll_NAME whose public
# include root is src/, so code includes "engine/core/GameObject.h".
function(beatroll_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(beatroll_${name} STATIC ${ARG_SOURCES})
  target_include_directories(beatroll_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(beatroll_${name} PUBLIC ${ARG_LINKS})
endfunction()

# beatroll_test(NAME LABEL SOURCES... [LINKS ...]): a GoogleTest executable whose cases are
# registered with CTest under LABEL, so `ctest -L LABEL` runs one area. A test folder whose
# executables start threads adds the label "threads" to its folder (ThreadSanitizer runs those).
function(beatroll_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    BEATROLL_SOURCE_ASSETS="${PROJECT_SOURCE_DIR}/assets"
    BEATROLL_TEST_DIR="${PROJECT_SOURCE_DIR}/tests"
    BEATROLL_BINARY="$<TARGET_FILE:beatroll>")
  gtest_discover_tests(${name} PROPERTIES LABELS ${ARG_LABEL} DISCOVERY_TIMEOUT 60)
endfunction()

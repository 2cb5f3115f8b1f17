# Small helpers shared by the folders' CMakeLists.

# vz_add_unit_test(NAME SOURCES a.cpp ... LIBS lib ...): one GoogleTest program whose
# tests CTest lists one by one.
function(vz_add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VZ_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

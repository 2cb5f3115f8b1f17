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

# vz_add_program_tests(PREFIX ENVIRONMENT var=value ...): every test_*.py of the calling folder
# as one CTest test PREFIX.<name>, each starting its own display server, so they run side by
# side; 77 is a skip (the tools are missing outside CI).
function(vz_add_program_tests prefix)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.py)
  foreach(test_file ${test_files})
    get_filename_component(name ${test_file} NAME_WE)
    string(REGEX REPLACE "^test_" "" name ${name})
    add_test(NAME ${prefix}.${name} COMMAND ${Python3_EXECUTABLE} -B ${test_file}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${prefix}.${name} PROPERTIES
      TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "${ARG_ENVIRONMENT};VZ_SOURCE_DIR=${PROJECT_SOURCE_DIR};VZ_BUILD_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()

# vz_add_def_file(TARGET FILE): exports TARGET's functions by plain name through FILE, whose
# entries name the 32-bit stdcall symbols (Name = Name@N). 64-bit symbols carry no @N, so there
# the aliases are dropped and the plain names export themselves.
function(vz_add_def_file target def_file)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    file(READ ${def_file} text)
    string(REGEX REPLACE "[ \t]*=[ \t]*[A-Za-z0-9_]+@[0-9]+" "" text "${text}")
    get_filename_component(name ${def_file} NAME)
    set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${name})
    file(WRITE ${def_file} "${text}")
  endif()
  target_sources(${target} PRIVATE ${def_file})
  target_link_options(${target} PRIVATE -Wl,--kill-at)
endfunction()

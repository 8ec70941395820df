# Helpers that keep every subsystem built the same way.

set(KELVO_COMMON_DEFINITIONS SPDLOG_ACTIVE_LEVEL=SPDLOG_LEVEL_TRACE)

# kelvo_add_library(<target> <dir>...): one static library from <dir>/src/**/*.cpp,
# exporting <dir>/include.
function(kelvo_add_library target)
  set(sources)
  set(includes)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/src/*.cpp)
    list(APPEND sources ${dir_sources})
    list(APPEND includes ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/include)
    target_include_directories(kelvo_private_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/src)
  endforeach()
  if(NOT sources)
    # A subsystem that has no sources yet still gives its dependents a target.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${includes})
  target_compile_definitions(${target} PUBLIC ${KELVO_COMMON_DEFINITIONS})
  target_link_libraries(${target} PUBLIC spdlog::spdlog fmt::fmt PRIVATE kelvo_private_headers)
endfunction()

# kelvo_light_test_build(<target>): test executables check results, not speed;
# built with light optimisation and without debug information they take about
# half the build time, which matters most in the clean build of every CI run.
function(kelvo_light_test_build target)
  target_compile_options(${target} PRIVATE -O1 -g0)
endfunction()

# kelvo_add_tests(<target> <dir> LIBS <libs>...): one GoogleTest executable from
# <dir>/tests/*.cpp, registered with CTest.
function(kelvo_add_tests target dir)
  if(NOT KELVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  kelvo_light_test_build(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} kelvo_private_headers GTest::gtest GTest::gtest_main)
  # Helpers that the tests of several stages share.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/kelvo.core/testing)
  target_compile_definitions(${target} PRIVATE
    KELVO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/data")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests)
endfunction()

# kelvo_add_bundle(<Name> [DEPENDS <bundle>...] [DIR <dir>] [NO_PYTHON] [NO_INSTALL])
#
# Builds one bundle from its directory (default: the current source directory):
# - runs kelvo_bundle_gen over the bundle's model files (every *.kelvo below the
#   directory except config.kelvo) into <binary dir>/generated: one header per
#   model class under include/kelvo/<Name>/..., one source per model file, the
#   SWIG interface <name>_native.i and the class registry of the generic tests;
# - the static library kelvo_bundle_<name>: the generated sources and the
#   hand-written ones of <dir>/src (recursively);
# - the test executable kelvo_bundle_<name>_tests: <dir>/tests/*.cpp and the
#   generic reflection test over every class of the bundle;
# - when <dir>/bench holds sources, the benchmark kelvo_bundle_<name>_bench
#   (Google Benchmark);
# - the Python module kelvo.<name>_native, and the model files as package data
#   under kelvo/bundles/<Name> (copied into the development tree as well).
# The side table <dir>/native.txt, when present, adds what the model files
# cannot state (native-only declarations, hand-written initialisation).

set(KELVO_BUNDLE_GEN_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/bundle_gen)

function(kelvo_add_bundle name)
  cmake_parse_arguments(ARG "NO_PYTHON;NO_INSTALL" "DIR" "DEPENDS" ${ARGN})
  string(TOLOWER ${name} lower)
  if(ARG_DIR)
    set(dir ${ARG_DIR})
  else()
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(module ${lower}_native)
  set(library kelvo_bundle_${lower})

  file(GLOB_RECURSE models CONFIGURE_DEPENDS ${dir}/*.kelvo)
  list(REMOVE_ITEM models ${dir}/config.kelvo)
  list(SORT models)
  set(inputs ${models} ${dir}/config.kelvo)
  if(EXISTS ${dir}/native.txt)
    list(APPEND inputs ${dir}/native.txt)
  endif()
  # native.txt may appear later: re-run CMake when it does.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir})

  set(generated_sources)
  foreach(model IN LISTS models)
    file(RELATIVE_PATH relative ${dir} ${model})
    string(REGEX REPLACE "\\.kelvo$" ".cpp" relative ${relative})
    list(APPEND generated_sources ${gen}/src/${relative})
  endforeach()
  set(registry ${gen}/registry/kelvo_bundle_registry.cpp)

  set(dep_args)
  set(dep_libs)
  foreach(dep IN LISTS ARG_DEPENDS)
    get_property(dep_dir GLOBAL PROPERTY KELVO_BUNDLE_${dep}_DIR)
    get_property(dep_inputs GLOBAL PROPERTY KELVO_BUNDLE_${dep}_INPUTS)
    if(NOT dep_dir)
      message(FATAL_ERROR "Bundle ${name} depends on ${dep}, which is not added before it")
    endif()
    string(TOLOWER ${dep} dep_lower)
    list(APPEND dep_args --dep ${dep} ${dep_dir} ${dep_lower}_native)
    list(APPEND dep_libs kelvo_bundle_${dep_lower})
    list(APPEND inputs ${dep_inputs})
  endforeach()

  add_custom_command(
    OUTPUT ${generated_sources} ${registry} ${gen}/registry/kelvo_bundle_registry.h ${gen}/${module}.i
    COMMAND kelvo_bundle_gen --bundle ${name} ${dir} --out ${gen} --module ${module} ${dep_args}
    DEPENDS kelvo_bundle_gen ${inputs}
    COMMENT "Generating the native classes of bundle ${name}"
    VERBATIM)
  add_custom_target(${library}_generated DEPENDS ${generated_sources} ${registry} ${gen}/${module}.i)

  file(GLOB_RECURSE hand_written CONFIGURE_DEPENDS ${dir}/src/*.cpp)
  add_library(${library} STATIC ${generated_sources} ${hand_written})
  add_dependencies(${library} ${library}_generated)
  target_include_directories(${library} PUBLIC ${gen}/include ${dir}/src)
  target_link_libraries(${library} PUBLIC ${dep_libs} kelvo_runtime kelvo_syntax)

  set_property(GLOBAL PROPERTY KELVO_BUNDLE_${name}_DIR ${dir})
  set_property(GLOBAL PROPERTY KELVO_BUNDLE_${name}_INPUTS ${inputs})
  set_property(GLOBAL PROPERTY KELVO_BUNDLE_${name}_GEN ${gen})

  if(KELVO_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    add_executable(${library}_tests ${tests} ${registry}
                   ${KELVO_BUNDLE_GEN_DIR}/tests/BundleReflectionTest.cpp)
    kelvo_light_test_build(${library}_tests)
    target_include_directories(${library}_tests PRIVATE ${gen}/registry ${CMAKE_SOURCE_DIR}/kelvo.core/testing)
    target_link_libraries(${library}_tests PRIVATE ${library} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${library}_tests PRIVATE KELVO_TEST_DATA_DIR="${dir}/tests/data")
    gtest_discover_tests(${library}_tests DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${dir})
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
  if(KELVO_BUILD_BENCHMARKS AND benches)
    find_package(benchmark REQUIRED)
    add_executable(${library}_bench ${benches})
    target_link_libraries(${library}_bench PRIVATE ${library} benchmark::benchmark)
  endif()

  if(KELVO_BUILD_PYTHON AND NOT ARG_NO_PYTHON)
    set_source_files_properties(${gen}/${module}.i PROPERTIES GENERATED ON)
    kelvo_add_python_module(${module} ${gen}/${module}.i LIBS ${library} kelvo_runtime kelvo_syntax)
    add_dependencies(${module} ${library}_generated)
    # %import finds the interfaces of the bundles depended on.
    set(swig_includes)
    foreach(dep IN LISTS ARG_DEPENDS)
      get_property(dep_gen GLOBAL PROPERTY KELVO_BUNDLE_${dep}_GEN)
      list(APPEND swig_includes ${dep_gen})
    endforeach()
    if(swig_includes)
      target_include_directories(${module} PRIVATE ${swig_includes})
    endif()
  endif()

  if(NOT ARG_NO_PYTHON)
    # The model files, as package data of the development tree; also without
    # the Python modules, for what loads the standard bundles from there.
    set(copied)
    foreach(model IN LISTS models ITEMS ${dir}/config.kelvo)
      file(RELATIVE_PATH relative ${dir} ${model})
      set(target_file ${KELVO_PYTHON_DIR}/bundles/${name}/${relative})
      add_custom_command(OUTPUT ${target_file}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${model} ${target_file}
        DEPENDS ${model} VERBATIM)
      list(APPEND copied ${target_file})
    endforeach()
    add_custom_target(${library}_package_data ALL DEPENDS ${copied})
  endif()

  if(NOT ARG_NO_INSTALL)
    # A standard bundle: what loads or fuzzes against all of them finds it here.
    set_property(GLOBAL APPEND PROPERTY KELVO_STANDARD_BUNDLES ${name})
    if(NOT ARG_NO_PYTHON)
      set_property(GLOBAL APPEND PROPERTY KELVO_STANDARD_BUNDLE_DATA ${library}_package_data)
    endif()
    install(DIRECTORY ${dir}/ DESTINATION kelvo/bundles/${name}
            FILES_MATCHING PATTERN "*.kelvo"
            PATTERN "src" EXCLUDE PATTERN "tests" EXCLUDE)
  endif()
endfunction()

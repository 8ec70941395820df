# kelvo_add_python_module(<module> <interface.i> [NO_INSTALL] LIBS <libs>...)
# Builds the SWIG proxy module kelvo.<module> (<module>.py + _<module>.so) into
# the package tree of the build and installs both into the kelvo package
# (unless NO_INSTALL: test support lives in the build tree only).
# Every module uses the same SWIG settings and one shared type table, so that
# objects made by one module are accepted by another.
find_package(Python3 COMPONENTS Interpreter Development.Module)
if(NOT Python3_FOUND)
  message(FATAL_ERROR "Could NOT find Python 3 with its headers (Debian: apt-get install python3-dev)")
endif()
find_package(SWIG 4.0 COMPONENTS python)
if(NOT SWIG_FOUND)
  message(FATAL_ERROR "Could NOT find SWIG 4.0 or newer (Debian: apt-get install swig)")
endif()

set(KELVO_SWIG_TYPE_TABLE kelvo)
set(KELVO_BINDINGS_COMMON_DIR ${CMAKE_SOURCE_DIR}/kelvo.core/bindings/common)

# A wrapper is split into units of about KELVO_WRAPPER_PART_BYTES of wrapper
# functions each, at most KELVO_WRAPPER_PARTS (the largest wrapper reaches that
# many; the units a smaller one does not need stay empty).
set(KELVO_WRAPPER_PARTS 12)
set(KELVO_WRAPPER_PART_BYTES 2000000)

function(kelvo_add_python_module module interface)
  cmake_parse_arguments(ARG "NO_INSTALL" "" "LIBS" ${ARGN})
  set(target ${module})
  set(wrap_dir ${CMAKE_CURRENT_BINARY_DIR}/${module}_wrap)
  set(wrapper ${wrap_dir}/${module}PYTHON_wrap.cxx)
  set(proxy ${wrap_dir}/${module}.py)
  get_filename_component(interface ${interface} ABSOLUTE)
  # SWIG's generation of a large module takes up to about 1 GB, more than the
  # room the pool leaves for the lighter jobs: it runs in the heavy pool, so a
  # command of our own (CMake's SWIG support gives its command no pool). The
  # flags are those of the module's compiles: its include directories, with
  # the directory of the shared interface files first; the depfile lets every
  # %include and %import rebuild the wrapper when it changes.
  set(includes "$<REMOVE_DUPLICATES:${KELVO_BINDINGS_COMMON_DIR};$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>")
  add_custom_command(OUTPUT ${wrapper} ${proxy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${wrap_dir}
    COMMAND ${CMAKE_COMMAND} -E env SWIG_LIB=${SWIG_DIR}
            ${SWIG_EXECUTABLE} -python -c++ -module ${module} -DSWIGWORDSIZE64 -doxygen
            "-I$<JOIN:${includes},;-I>"
            -MF ${wrap_dir}/${module}.d -MD
            -outdir ${wrap_dir} -o ${wrapper} ${interface}
    MAIN_DEPENDENCY ${interface}
    DEPFILE ${wrap_dir}/${module}.d
    JOB_POOL kelvo_heavy
    COMMENT "Generating the Python wrapper of ${module} with SWIG"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  # SWIG's proxy imports _<module>.
  add_library(${target} MODULE ${wrapper} ${proxy})
  set_target_properties(${target} PROPERTIES PREFIX "_")
  # The wrapper compiles as several units, in parallel and each with a part of
  # the memory (split_wrapper.py); SWIG's output itself is not compiled.
  set(units ${wrap_dir}/${module}_wrap_main.cxx)
  foreach(part RANGE 1 ${KELVO_WRAPPER_PARTS})
    list(APPEND units ${wrap_dir}/${module}_wrap_part${part}.cxx)
  endforeach()
  set_source_files_properties(${wrapper} ${proxy} PROPERTIES HEADER_FILE_ONLY ON)
  add_custom_command(OUTPUT ${units}
    COMMAND Python3::Interpreter ${KELVO_BINDINGS_COMMON_DIR}/split_wrapper.py
            --part-bytes ${KELVO_WRAPPER_PART_BYTES} ${wrapper} ${units}
    DEPENDS ${wrapper} ${KELVO_BINDINGS_COMMON_DIR}/split_wrapper.py
    COMMENT "Splitting the wrapper of ${module}"
    VERBATIM)
  target_sources(${target} PRIVATE ${units})
  kelvo_heavy_jobs(${target})
  # Generated code: kelvo_apply_warnings does not hold it to the project's warnings.
  set_target_properties(${target} PROPERTIES
    KELVO_GENERATED_WRAPPER ON
    LIBRARY_OUTPUT_DIRECTORY ${KELVO_PYTHON_DIR})
  target_compile_definitions(${target} PRIVATE SWIG_TYPE_TABLE=${KELVO_SWIG_TYPE_TABLE})
  target_include_directories(${target} PRIVATE ${KELVO_BINDINGS_COMMON_DIR})
  # Generated wrappers are large: optimise lightly to keep build time and memory sane.
  target_compile_options(${target} PRIVATE -O1 -g0 -Wno-unused-parameter)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} Python3::Module)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  # The signatures in its docstrings are rewritten once every module is built
  # (kelvo_rewrite_signatures).
  set_property(GLOBAL APPEND PROPERTY KELVO_PYTHON_MODULES ${module})
  set_property(GLOBAL APPEND PROPERTY KELVO_PYTHON_MODULE_WRAPPERS ${wrapper})
  set_property(GLOBAL APPEND PROPERTY KELVO_PYTHON_MODULE_PROXIES ${proxy})
  # No module may lean on another for a Kelvo symbol: fail the build, not the import.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}>
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckNoUndefinedKelvo.cmake
    VERBATIM)
  if(NOT ARG_NO_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION kelvo)
    install(FILES ${KELVO_PYTHON_DIR}/${module}.py DESTINATION kelvo)
  endif()
endfunction()

# The signatures in the docstrings name Python's types, not the C++ ones. Each
# module's proxy goes into the package tree as SWIG wrote it and is rewritten
# there; the rewrite reads the proxies of every module (to name classes across
# modules), so it runs once all modules are built, on every build, from SWIG's
# own text: the docstrings never depend on the order in which modules were
# built, nor on what an earlier build (or an earlier rewrite) left.
function(kelvo_rewrite_signatures)
  get_property(modules GLOBAL PROPERTY KELVO_PYTHON_MODULES)
  get_property(wrappers GLOBAL PROPERTY KELVO_PYTHON_MODULE_WRAPPERS)
  get_property(proxies GLOBAL PROPERTY KELVO_PYTHON_MODULE_PROXIES)
  if(NOT modules)
    return()
  endif()
  set(copies)
  set(rewrites)
  foreach(module wrapper proxy IN ZIP_LISTS modules wrappers proxies)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${proxy} ${KELVO_PYTHON_DIR}/${module}.py)
    list(APPEND rewrites COMMAND Python3::Interpreter ${KELVO_BINDINGS_COMMON_DIR}/python_signatures.py
                                 ${KELVO_PYTHON_DIR}/${module}.py --wrapper ${wrapper})
  endforeach()
  add_custom_target(kelvo_signatures ALL ${copies} ${rewrites}
    COMMENT "Writing Python types into the signatures of the modules' docstrings"
    VERBATIM)
  add_dependencies(kelvo_signatures ${modules})
endfunction()

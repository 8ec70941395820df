# The warnings that the project's own code is built with: its libraries, tests,
# benchmarks, tools, fuzz harnesses and the classes the bundle generator
# writes. Generated SWIG wrappers are not held to them.
#
# A user's build (pip install, a plain configure) shows the warnings and goes
# on: a newer or older compiler than the project's may warn where ours does
# not. Developers and CI (./dev) turn them into errors.
option(KELVO_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" OFF)

set(KELVO_WARNING_OPTIONS -Wall -Wextra)
if(KELVO_WARNINGS_AS_ERRORS)
  list(APPEND KELVO_WARNING_OPTIONS -Werror)
endif()

# kelvo_apply_warnings(<source dir>): gives the warning options to every target
# that compiles code, defined in <source dir> or any directory below it, except
# those marked KELVO_GENERATED_WRAPPER (kelvo_add_python_module). Called once,
# at the end of the top-level CMakeLists, so that no target can miss them.
function(kelvo_apply_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(wrapper ${target} KELVO_GENERATED_WRAPPER)
    if(NOT wrapper)
      target_compile_options(${target} PRIVATE ${KELVO_WARNING_OPTIONS})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kelvo_apply_warnings(${subdir})
  endforeach()
endfunction()

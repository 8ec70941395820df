# The warnings that the project's own code is built with: its libraries, tests,
# benchmarks, tools, fuzz harnesses and the classes the bundle generator
# writes. Generated SWIG wrappers are not held to them.
option(KELVO_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" ON)

set(KELVO_WARNING_OPTIONS -Wall -Wextra)
if(KELVO_WARNINGS_AS_ERRORS)
  list(APPEND KELVO_WARNING_OPTIONS -Werror)
endif()

# kelvo_enable_warnings(<target>...)
function(kelvo_enable_warnings)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${KELVO_WARNING_OPTIONS})
  endforeach()
endfunction()

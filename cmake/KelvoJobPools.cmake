# The heavy jobs of the build: the steps that each take more than about 1 GB
# of memory, SWIG's generation of a module's wrapper and the compiles and
# links of the generated wrappers. Ninja runs as many jobs as the machine has
# cores; a few heavy ones side by side exhaust the memory of a common machine
# and the kernel kills the build with a message that says nothing about
# memory. The heavy jobs therefore run in the Ninja job pool kelvo_heavy,
# sized at configure time from the memory that the build may use: one job per
# KELVO_HEAVY_JOB_MEMORY_MB, at least one. The pool holds under the Ninja
# generator only (./dev and pip install both use it).
#
#   KELVO_HEAVY_JOBS           jobs of the pool; empty: from the memory
#   KELVO_HEAVY_JOB_MEMORY_MB  memory given to each heavy job; empty: 2048
#
# Each is read from the environment variable of the same name when it is not
# given to CMake (-D, or pip's -C cmake.define.), at every configure step; a
# value the environment gave is kept for the steps that run without it.
set(KELVO_HEAVY_JOBS "" CACHE STRING
    "Heavy jobs (SWIG runs, wrapper compiles and links) run at once; empty: the environment's, else one per KELVO_HEAVY_JOB_MEMORY_MB of memory")
# A unit of the largest wrapper peaks at about 1.1 GB with GCC 12 (the whole
# wrapper in one unit took 3.3 GB), SWIG's run for the largest module at about
# 1 GB; the rest is the room for the lighter jobs (at most 0.8 GB each) that
# run beside the heavy ones.
set(KELVO_HEAVY_JOB_MEMORY_MB "" CACHE STRING
    "Memory that each heavy job is given, in MiB; empty: the environment's, else 2048")

# kelvo_heavy_setting(<var> <default>): the setting given to CMake, else the
# environment's, else the default; <var>_SOURCE says which it is.
function(kelvo_heavy_setting var default)
  if(NOT "${${var}}" STREQUAL "")
    set(value "${${var}}")
    set(source "set by ${var}")
  elseif(NOT "$ENV{${var}}" STREQUAL "")
    set(value "$ENV{${var}}")
    set(source "set by ${var} in the environment")
  elseif(NOT "${${var}_FROM_ENVIRONMENT}" STREQUAL "")
    # Ninja configures again by itself (a CMakeLists or a globbed folder
    # changed), without the environment of the first configure step: the
    # value taken from it then holds, as CMake keeps CXXFLAGS.
    set(value "${${var}_FROM_ENVIRONMENT}")
    set(source "set by ${var} in the environment of an earlier configure step")
  else()
    set(value "${default}")
    set(source "")
  endif()
  # A pool depth is a positive int of Ninja's; nine digits keep it one.
  if(NOT value STREQUAL "" AND NOT value MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?$")
    message(FATAL_ERROR "${var} must be a whole number from 1 to 999999999, not '${value}'")
  endif()
  if(source STREQUAL "set by ${var} in the environment")
    set(${var}_FROM_ENVIRONMENT "${value}" CACHE INTERNAL "${var} as the environment gave it")
  endif()
  set(${var}_VALUE "${value}" PARENT_SCOPE)
  set(${var}_SOURCE "${source}" PARENT_SCOPE)
endfunction()

# kelvo_available_memory_mb(<var>): the physical memory, or the limit of the
# control group the configure step runs in (a container, a memory-limited
# session) when that is lower, in MiB.
function(kelvo_available_memory_mb var)
  cmake_host_system_information(RESULT memory QUERY TOTAL_PHYSICAL_MEMORY)
  if(EXISTS /proc/self/cgroup)
    file(STRINGS /proc/self/cgroup lines)
    set(candidates)
    foreach(line IN LISTS lines)
      # cgroup v2: "0::<path>"; v1: "<id>:<controllers>:<path>" with memory among the controllers.
      if(line MATCHES "^0::(.*)$")
        set(path "${CMAKE_MATCH_1}")
        set(root /sys/fs/cgroup)
        set(file memory.max)
      elseif(line MATCHES "^[0-9]+:([^:]*,)?memory(,[^:]*)?:(.*)$")
        set(path "${CMAKE_MATCH_3}")
        set(root /sys/fs/cgroup/memory)
        set(file memory.limit_in_bytes)
      else()
        continue()
      endif()
      # A limit anywhere above the group holds for it as well.
      while(TRUE)
        list(APPEND candidates ${root}${path}/${file})
        if(path STREQUAL "" OR path STREQUAL "/")
          break()
        endif()
        get_filename_component(path "${path}" DIRECTORY)
      endwhile()
    endforeach()
    foreach(candidate IN LISTS candidates)
      if(EXISTS ${candidate})
        file(STRINGS ${candidate} limit LIMIT_COUNT 1)
        # "max", or a value near 2^63 in v1: no limit (and beyond the range
        # of CMake's integers).
        string(LENGTH "${limit}" digits)
        if(limit MATCHES "^[0-9]+$" AND digits LESS 17)
          math(EXPR limit "${limit} / 1048576")
          if(limit GREATER 0 AND limit LESS memory)
            set(memory ${limit})
          endif()
        endif()
      endif()
    endforeach()
  endif()
  set(${var} ${memory} PARENT_SCOPE)
endfunction()

kelvo_heavy_setting(KELVO_HEAVY_JOBS "")
kelvo_heavy_setting(KELVO_HEAVY_JOB_MEMORY_MB 2048)
if(NOT KELVO_HEAVY_JOBS_VALUE STREQUAL "")
  set(KELVO_HEAVY_JOB_POOL_SIZE ${KELVO_HEAVY_JOBS_VALUE})
  set(reason "${KELVO_HEAVY_JOBS_SOURCE}")
else()
  kelvo_available_memory_mb(memory)
  math(EXPR KELVO_HEAVY_JOB_POOL_SIZE "${memory} / ${KELVO_HEAVY_JOB_MEMORY_MB_VALUE}")
  if(KELVO_HEAVY_JOB_POOL_SIZE LESS 1)
    set(KELVO_HEAVY_JOB_POOL_SIZE 1)
  endif()
  set(reason "one per ${KELVO_HEAVY_JOB_MEMORY_MB_VALUE} MiB of ${memory} MiB of memory")
  if(NOT KELVO_HEAVY_JOB_MEMORY_MB_SOURCE STREQUAL "")
    string(APPEND reason ", ${KELVO_HEAVY_JOB_MEMORY_MB_SOURCE}")
  endif()
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS kelvo_heavy=${KELVO_HEAVY_JOB_POOL_SIZE})
if(CMAKE_GENERATOR MATCHES "Ninja")
  message(STATUS "Heavy jobs (SWIG runs, wrapper compiles and links): ${KELVO_HEAVY_JOB_POOL_SIZE} at once (${reason})")
else()
  message(STATUS "Heavy jobs (SWIG runs, wrapper compiles and links): not limited, as only the Ninja generator has job pools")
endif()

# kelvo_heavy_jobs(<target>): the target's compiles and its link run in the pool.
function(kelvo_heavy_jobs target)
  set_target_properties(${target} PROPERTIES JOB_POOL_COMPILE kelvo_heavy JOB_POOL_LINK kelvo_heavy)
endfunction()

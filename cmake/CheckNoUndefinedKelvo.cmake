# Fails when LIBRARY leaves a Kelvo symbol undefined: each module carries its own copy.
execute_process(COMMAND nm -D -C --undefined-only ${LIBRARY}
                OUTPUT_VARIABLE undefined RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*Kelvo::[^\n]*" missing "${undefined}")
if(missing)
  string(REPLACE ";" "\n" missing "${missing}")
  message(FATAL_ERROR "${LIBRARY} leaves Kelvo symbols undefined:\n${missing}")
endif()

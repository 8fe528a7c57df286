# Fails when a kernel unit built for an instruction set beyond the baseline
# (every level of levels.def with flags of its own) defines a symbol of
# vague linkage: the linker keeps one copy of such a symbol for every unit,
# so code built for AVX2 could run where the processor has no AVX2. Run by
# CTest with -DNM=... -DOBJECTS=a|b|...
string(REPLACE "|" ";" objects "${OBJECTS}")
set(checked 0)
foreach(object IN LISTS objects)
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND ${NM} --defined-only -C ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]* [WVu] [^\n]*" shared "${symbols}")
  if(shared)
    list(JOIN shared "\n" shared)
    message(FATAL_ERROR "${object} defines symbols any unit's copy of which may serve all:\n${shared}")
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no object given to check")
endif()
message(STATUS "${checked} units built for wider instruction sets define no shared symbol")

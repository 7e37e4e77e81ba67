cmake_minimum_required(VERSION 3.25)
# Runs check_layers.cmake (CHECK) over the fixture tree in layers/: a lower
# library "low" that includes the higher "high" in every form the compiler
# reads (one file a form, the header using only an inline function of
# "high", which builds without linking it). Each of those files must be
# named and the check must fail; the allowed includes (system and Qt headers
# in <...>, low's own in either form, tests/support from a test) must not
# be named.
set(_fixture ${CMAKE_CURRENT_LIST_DIR}/layers)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${_fixture} -DMANIFEST=${_fixture}/layers.txt -P ${CHECK}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
set(_failures "")
if(_rc EQUAL 0)
  string(APPEND _failures "the check passed a tree of wrong-way includes\n")
endif()
foreach(_wrong IN ITEMS low/angle.h low/hash_space.cpp low/hash_two_spaces.cpp low/indented.cpp low/tabs.cpp
                        low/no_space.cpp low/tests/plain_test.cpp)
  string(FIND "${_out}" "  ${_wrong}: " _at)
  if(_at EQUAL -1)
    string(APPEND _failures "not named: ${_wrong}\n")
  endif()
endforeach()
foreach(_allowed IN ITEMS low/allowed.cpp low/tests/allowed_test.cpp)
  string(FIND "${_out}" "${_allowed}" _at)
  if(NOT _at EQUAL -1)
    string(APPEND _failures "named though allowed: ${_allowed}\n")
  endif()
endforeach()
if(_failures)
  message(FATAL_ERROR "${_failures}The check said:\n${_out}")
endif()

cmake_minimum_required(VERSION 3.22)

# Fails when the test program has a suite that is not in SUITES ("|"-separated), so that no suite
# is left out of CTest. Runs PROGRAM --gtest_list_tests through the command EMULATOR ("|"-separated,
# Wine).
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" suites "${SUITES}")
execute_process(COMMAND ${emulator} "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result})")
endif()
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_]+\\." suite_lines "${listing}")
set(found 0)
foreach(line IN LISTS suite_lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "\\.$" "" suite "${line}")
  math(EXPR found "${found} + 1")
  if(NOT suite IN_LIST suites)
    message(FATAL_ERROR "Suite ${suite} is not registered in tests/windows/CMakeLists.txt")
  endif()
endforeach()
if(found EQUAL 0)
  message(FATAL_ERROR "No suites listed by ${PROGRAM}:\n${listing}")
endif()
message(STATUS "${found} suites, all registered")

# Run after a test program is linked (see vesmar_suite_tests): lists the
# program's tests and writes the ctest entries, each a run of up to eight
# tests of one suite, one after another in a single process.
#
# ARGS names a file setting EXE, EMULATOR, PREFIX, PROPS, WD, TIMEOUT, OUT.
include(${ARGS})
set(per_entry 8)
execute_process(COMMAND ${EMULATOR} ${EXE} --gtest_list_tests
  WORKING_DIRECTORY ${WD}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
  TIMEOUT ${TIMEOUT})
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${result}):\n${listing}\n${errors}")
endif()

# The listing: a suite name ending in "." at the line's start, then its tests
# indented; parameterised suites and tests carry a "# ..." comment after the
# name. Disabled tests and suites are left out, as ctest would skip them.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(tests)
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" name "${line}")
  string(STRIP "${name}" name)
  if(name STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^[^ ]")
    string(REGEX REPLACE "\\.$" "" suite "${name}")
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    endif()
  elseif(NOT suite STREQUAL "" AND NOT name MATCHES "^DISABLED_")
    list(APPEND tests "${suite}.${name}")
  endif()
endforeach()

set(command "")
foreach(part IN LISTS EMULATOR)
  string(APPEND command " [==[${part}]==]")
endforeach()
string(APPEND command " [==[${EXE}]==]")
set(properties "")
foreach(part IN LISTS PROPS)
  string(APPEND properties " [==[${part}]==]")
endforeach()

# suite_of(VAR TEST): the suite part of Suite.Test (a parameterised test's
# name holds "/" but no ".").
macro(suite_of var test)
  string(REGEX REPLACE "\\.[^.]*$" "" ${var} "${test}")
endmacro()

set(text "# Written by suite_tests.cmake after ${EXE} was linked.\n")
list(LENGTH tests count)
set(i 0)
while(i LESS count)
  list(GET tests ${i} first)
  suite_of(suite "${first}")
  # The suite's tests from i on, and how many there are in all.
  set(j ${i})
  set(in_suite 0)
  while(j LESS count)
    list(GET tests ${j} test)
    suite_of(other "${test}")
    if(NOT other STREQUAL suite)
      break()
    endif()
    math(EXPR j "${j} + 1")
    math(EXPR in_suite "${in_suite} + 1")
  endwhile()
  set(part 1)
  set(k ${i})
  while(k LESS j)
    set(filter "")
    set(n 0)
    while(k LESS j AND n LESS per_entry)
      list(GET tests ${k} test)
      if(n GREATER 0)
        string(APPEND filter ":")
      endif()
      string(APPEND filter "${test}")
      math(EXPR k "${k} + 1")
      math(EXPR n "${n} + 1")
    endwhile()
    set(name "${PREFIX}${suite}")
    if(in_suite GREATER per_entry)
      string(APPEND name ".part${part}")
    endif()
    # A run may take a while on a loaded machine: its limit grows with its tests.
    math(EXPR limit "600 + 60 * ${n}")
    string(APPEND text "add_test([==[${name}]==]${command} [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WD}]==]"
      " COST ${n} TIMEOUT ${limit}${properties})\n")
    math(EXPR part "${part} + 1")
  endwhile()
  set(i ${j})
endwhile()
file(WRITE ${OUT} "${text}")

# cmake -D TEST_EXECUTABLE=<exe> -D TEST_LABEL=<folder> -D TEST_WORKING_DIRECTORY=<dir>
#       -D TEST_FILE=<output> -P VelnoraTestGroups.cmake
#
# Run after a unit suite's executable is built: lists its tests and writes, for ctest to read, one
# ctest test per gtest test suite (a fixture, or one instantiation of a parameterised one), which
# runs that suite's cases in one process with --gtest_filter=<suite>.*. Starting and ending a
# sanitizer build's executable costs about a second of CPU, which one process per case paid some
# thousand times per stage; a failing case is still named by gtest's output, and its group by ctest.
#
# A group's time bound covers every case of it: 300 s for the first case and two minutes for each
# further one, multiplied when ctest runs by VELNORA_TEST_TIME_SCALE like the tests' own waits.

foreach(variable TEST_EXECUTABLE TEST_LABEL TEST_WORKING_DIRECTORY TEST_FILE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "VelnoraTestGroups.cmake needs -D ${variable}=...")
  endif()
endforeach()

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIRECTORY}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${listing_errors}")
endif()

# The listing names a suite on a line of its own ("Suite." or "Prefix/Suite.  # TypeParam = ..."),
# followed by its cases, indented. Cases whose name begins with DISABLED_ are not run by a filter,
# and a suite that has only such cases is left out.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    set(case_name "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_" OR case_name MATCHES "^DISABLED_")
      continue()
    endif()
    if(NOT DEFINED cases_${suite})
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    endif()
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests:\n${listing}")
endif()

set(script "# Written by VelnoraTestGroups.cmake from ${TEST_EXECUTABLE} --gtest_list_tests.\n")
# VELNORA_TEST_TIME_SCALE, as thousandths; 1000 unless it holds a positive number.
string(APPEND script [=[
set(velnora_scale_milli 1000)
if("$ENV{VELNORA_TEST_TIME_SCALE}" MATCHES "^([0-9]*)(\\.([0-9]*))?$")
  set(velnora_whole "${CMAKE_MATCH_1}")
  string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 velnora_fraction)
  if(velnora_whole STREQUAL "")
    set(velnora_whole 0)
  endif()
  math(EXPR velnora_milli "${velnora_whole} * 1000 + 1${velnora_fraction} - 1000")
  if(velnora_milli GREATER 0)
    set(velnora_scale_milli ${velnora_milli})
  endif()
endif()
]=])
# A test is named after its folder and its suite ("app/StartUpTest"): two folders' executables
# may hold suites of one name.
foreach(suite IN LISTS suites)
  math(EXPR bound "300 + 120 * (${cases_${suite}} - 1)")
  set(test "${TEST_LABEL}/${suite}")
  string(APPEND script
    "math(EXPR velnora_timeout \"(${bound} * \${velnora_scale_milli} + 999) / 1000\")\n"
    "add_test([==[${test}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIRECTORY}]==]"
    " LABELS [==[${TEST_LABEL};unit]==] TIMEOUT \${velnora_timeout})\n")
endforeach()
file(WRITE "${TEST_FILE}" "${script}")

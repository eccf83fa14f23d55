# Warnings for our own code only; JUCE's sources are compiled without them.
set(VELNORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-unused-parameter)

# clang checks the locks our members and functions name (core/threads/ThreadAnnotations.h); in the
# test builds (the sanitizer and fuzz configurations scripts/test makes) a use without its lock
# fails the build.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND VELNORA_WARNINGS -Wthread-safety)
  if(VELNORA_SANITIZE OR VELNORA_TSAN OR VELNORA_FUZZ)
    list(APPEND VELNORA_WARNINGS -Werror=thread-safety)
  endif()
endif()

# Precompiled headers. Parsing the standard library's headers (and GoogleTest's, in a test) is
# most of the time a file of ours takes to compile: two thirds of a library file, half of a test
# file in the sanitizer builds. Each of our targets precompiles them once; only headers that are
# not ours go in, so that a file still has to include what it uses (a build with
# -DVELNORA_PCH=OFF shows a missing include). With clang they take a third off the processor time
# of a whole sanitizer build; gcc loads its larger precompiled headers for about what it saves on
# parsing, so they are off by default there.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(velnora_pch_default ON)
else()
  set(velnora_pch_default OFF)
endif()
option(VELNORA_PCH "Precompile the standard library's and GoogleTest's headers for our own targets"
       ${velnora_pch_default})
set(VELNORA_PCH_HEADERS
    <algorithm> <atomic> <chrono> <cstdint> <cstdlib> <cstring> <cwchar> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <thread>
    <unordered_map> <utility> <vector>)
set(VELNORA_TEST_PCH_HEADERS ${VELNORA_PCH_HEADERS} <condition_variable> <deque> <future>
    <gtest/gtest.h>)

# velnora_precompile(<target> [TEST]): the target's own precompiled header, from the headers above
# (with GoogleTest's for a test). One per target, since the targets differ in the definitions that
# the system headers read (_FILE_OFFSET_BITS and the like come with Poco and GLib).
function(velnora_precompile target)
  if(NOT VELNORA_PCH)
    return()
  endif()
  # clang records the time stamp of every header it read in the precompiled header and refuses
  # it when one has changed; an upgrade that rewrites a system header unchanged (the kernel
  # headers' package, say) would then fail every build whose precompiled header the compiler
  # cache hands back. Without the stamps the header is still checked by size.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  if(ARGV1 STREQUAL "TEST")
    target_precompile_headers(${target} PRIVATE ${VELNORA_TEST_PCH_HEADERS})
  else()
    target_precompile_headers(${target} PRIVATE ${VELNORA_PCH_HEADERS})
  endif()
endfunction()

# Unity builds for the test configurations. Every file of ours parses the same JUCE, Poco and
# standard-library headers again, which is most of its compile time; compiling files eight at a
# time parses them once per eight. On two cores this takes about half off each sanitizer build.
# The program's own build (scripts/run) compiles file by file, so that a file that leans on what
# a neighbour included or declared still fails there; VELNORA_UNITY=ON shows the same in a plain
# build.
if(VELNORA_SANITIZE OR VELNORA_TSAN OR VELNORA_FUZZ)
  set(velnora_unity_default ON)
else()
  set(velnora_unity_default OFF)
endif()
option(VELNORA_UNITY "Compile our own files in batches (unity builds)" ${velnora_unity_default})

# velnora_unity(<target>): the target's files compiled in batches when VELNORA_UNITY is on. A
# file's local names must not meet its neighbours': each test file's cases and helpers stand in a
# namespace named after the file (StringTest.cpp: namespace StringTestCases), and a file that
# cannot share its batch (one that defines a macro its neighbours would see, say) sets
# SKIP_UNITY_BUILD_INCLUSION on itself where its target is made.
function(velnora_unity target)
  if(VELNORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# velnora_add_library(<target> <folder> <dependencies...>)
# A subsystem's library holds every .cpp below its folder; includes are written from the
# repository root ("core/text/String.h").
function(velnora_add_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  if(NOT sources)
    # A subsystem that has no code yet still gives its name to those who link it.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARGN})
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARGN})
  target_compile_options(${target} PRIVATE ${VELNORA_WARNINGS})
  velnora_precompile(${target})
  velnora_unity(${target})
endfunction()

# velnora_add_test_suite(<name> <libraries...>)
# Called from tests/<subsystem>/CMakeLists.txt: one test executable from every *Test.cpp below
# that folder. Its tests carry two labels, the folder's name and `unit`, and the executable is
# built by the aggregate target velnora_unit_tests, so that scripts/test builds and runs every
# unit suite (`ctest -L unit`) without naming any.
function(velnora_add_test_suite name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  if(NOT sources)
    return()
  endif()
  get_filename_component(label "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${VELNORA_WARNINGS})
  velnora_precompile(${name} TEST)
  velnora_unity(${name})
  target_compile_definitions(${name} PRIVATE
      VELNORA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
      VELNORA_RESOURCES_SOURCE="${PROJECT_SOURCE_DIR}/resources")
  add_dependencies(velnora_unit_tests ${name})
  # One ctest test per gtest test suite, written by cmake/VelnoraTestGroups.cmake once the
  # executable is built and read by ctest through the include file below.
  set(groups_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>" -D "TEST_LABEL=${label}"
              -D "TEST_WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}" -D "TEST_FILE=${groups_file}"
              -P "${PROJECT_SOURCE_DIR}/cmake/VelnoraTestGroups.cmake"
      BYPRODUCTS "${groups_file}"
      VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include_file}"
      "if(EXISTS \"${groups_file}\")\n  include(\"${groups_file}\")\nelse()\n"
      "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
      "  set_tests_properties(${name}_NOT_BUILT PROPERTIES LABELS \"${label};unit\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

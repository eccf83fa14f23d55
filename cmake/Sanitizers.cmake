# Sanitizer flags apply to everything, JUCE included, so that no uninstrumented
# code hides a fault in the memory it shares with ours.
#
# But a target that sets VELNORA_THIRD_PARTY (the JUCE libraries, cmake/juce) holds sources that are
# not ours. It keeps the address checks, since its memory is ours too, and ThreadSanitizer, which
# must see its locks and atomics to judge our threads; it goes without the undefined-behaviour
# checks and the fuzzer's coverage, which are there for our own code. Its inline code in the
# headers we include is compiled into our objects and checked with them. Left on for JUCE's own
# sources, the undefined-behaviour checks made its GUI module take two and a half times as long to
# compile, and their per-check data made every test process slower to start and to leak-check.
if(VELNORA_SANITIZE AND VELNORA_TSAN)
  message(FATAL_ERROR "VELNORA_SANITIZE and VELNORA_TSAN exclude each other")
endif()

set(velnora_ours "$<NOT:$<BOOL:$<TARGET_PROPERTY:VELNORA_THIRD_PARTY>>>")

if(VELNORA_SANITIZE OR VELNORA_TSAN OR VELNORA_FUZZ)
  # Line tables are all that a sanitizer's report needs to name files and lines; full debug
  # information (the variables, for a debugger) cost a fifth of the compile time of a test file.
  set(VELNORA_SANITIZER_DEBUG_INFO "-g1" CACHE STRING
      "Debug information in the sanitizer and fuzz builds (-g1: line tables; -g: full)")
  add_compile_options(${VELNORA_SANITIZER_DEBUG_INFO})
endif()

if(VELNORA_SANITIZE)
  add_compile_options(-fsanitize=address -fno-sanitize-recover=all -fno-omit-frame-pointer
                      "$<${velnora_ours}:-fsanitize=undefined>")
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(VELNORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(VELNORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (CXX=clang++)")
  endif()
  # Address checks everywhere, JUCE included (it shares memory with us); undefined-behaviour
  # checks and the fuzzer's coverage in our own code, so that the fuzzer is not steered by JUCE's
  # internals. Only the fuzz executables link the fuzzer's main (-fsanitize=fuzzer, tests/fuzz).
  add_compile_options(-fsanitize=address -fno-sanitize-recover=all -fno-omit-frame-pointer
                      "$<${velnora_ours}:-fsanitize=undefined>"
                      "$<${velnora_ours}:-fsanitize=fuzzer-no-link>")
  add_link_options(-fsanitize=address,undefined)
  # Optimised a little, as fuzz targets are meant to be: the same runs take the script and verb
  # compilers half the time or less, for a build a few seconds longer. Assertions stay on.
  add_compile_options(-O1)
endif()

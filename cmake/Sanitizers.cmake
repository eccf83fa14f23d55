# Sanitizer flags apply to everything, JUCE included, so that no uninstrumented
# code hides a fault in the memory it shares with ours.
if(VELNORA_SANITIZE AND VELNORA_TSAN)
  message(FATAL_ERROR "VELNORA_SANITIZE and VELNORA_TSAN exclude each other")
endif()

if(VELNORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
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
  # Address and undefined-behaviour checks everywhere, JUCE included (it shares memory with us).
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Coverage for the fuzzer in our own code only: a target that sets VELNORA_NO_FUZZ_COVERAGE
  # (the JUCE libraries, cmake/juce) is compiled without it, so that the fuzzer is not steered by
  # JUCE's internals and JUCE compiles as fast as in the other builds. Only the fuzz executables
  # link the fuzzer's main (-fsanitize=fuzzer, tests/fuzz).
  add_compile_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:VELNORA_NO_FUZZ_COVERAGE>>>:-fsanitize=fuzzer-no-link>")
endif()

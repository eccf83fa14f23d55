# Applying the project's JUCE patches (cmake/juce/patches) to copies of the installed files they
# change. Included by cmake/juce/CMakeLists.txt; also run on its own, as
#   cmake -DVELNORA_JUCE_INSTALLED=<modules> -DVELNORA_JUCE_SCRATCH=<folder> \
#         -DVELNORA_JUCE_PATCHES=<patch;...> -P JucePatches.cmake
# which patches into the scratch folder and fails as the configuration would.
#
# JUCE's sources end their lines with CR LF, and a tool on the way (an editor, a checkout that
# normalises line ends, a mail) may turn a patch's lines into LF or CR LF. Both the copies and the
# patches are therefore made LF-only before patching, so a patch applies whatever line ends it is
# stored with, and still only where its context matches line for line.

# velnora_juce_patched_files(<out-var> <patch>...)
# The files the patches change, relative to the modules folder ("+++ b/<module>/<path>" lines).
function(velnora_juce_patched_files out)
  set(files)
  foreach(patch IN LISTS ARGN)
    file(STRINGS "${patch}" targets REGEX "^\\+\\+\\+ ")
    foreach(line IN LISTS targets)
      string(REGEX REPLACE "^\\+\\+\\+ b/([^\t\r]*).*$" "\\1" file "${line}")
      list(APPEND files "${file}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Writes to <to> the text of <from> with every CR LF turned into LF.
function(velnora_juce_lf_copy from to)
  file(READ "${from}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  get_filename_component(folder "${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${to}" "${text}")
endfunction()

# velnora_juce_patch(<installed-modules> <scratch> <patch>...)
# Copies every installed file the patches change into <scratch> (same relative paths), then
# applies the patches there in the order given; stops the configuration with patch's own words
# when one does not apply.
function(velnora_juce_patch installed scratch)
  velnora_juce_patched_files(files ${ARGN})
  file(REMOVE_RECURSE "${scratch}")
  foreach(file IN LISTS files)
    if(NOT EXISTS "${installed}/${file}")
      message(FATAL_ERROR "A JUCE patch changes ${file}, which the installed JUCE "
                          "(${installed}) does not have: the patch must be made anew for it.")
    endif()
    velnora_juce_lf_copy("${installed}/${file}" "${scratch}/${file}")
  endforeach()
  if(ARGN)
    find_program(VELNORA_PATCH patch REQUIRED)
  endif()
  foreach(patch IN LISTS ARGN)
    get_filename_component(name "${patch}" NAME)
    set(normalised "${scratch}.patches/${name}")
    velnora_juce_lf_copy("${patch}" "${normalised}")
    # No fuzz: a patch whose context has changed is made anew, not applied somewhere near.
    execute_process(
      COMMAND "${VELNORA_PATCH}" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch
              --reject-file=- -d "${scratch}" -i "${normalised}"
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "The JUCE patch ${patch} no longer applies to the installed JUCE "
                          "(${installed}); make it anew against those sources, or drop "
                          "it if that JUCE already has its change. patch said:\n${output}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${scratch}.patches")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velnora_juce_patch("${VELNORA_JUCE_INSTALLED}" "${VELNORA_JUCE_SCRATCH}" ${VELNORA_JUCE_PATCHES})
endif()

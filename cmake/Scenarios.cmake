# vostrel_add_scenarios(DIR [ASSETS <dir>] [SIM <target>])
#
# Registers one ctest per driver script DIR/NAME.sim. Each test runs the
# headless driver on the script (see RunScenario.cmake) and compares its
# standard output with DIR/NAME.out byte for byte. A script without an .out
# file only has to exit with code 0.
#
# ASSETS defaults to the content build output, SIM to the target vostrel-sim.
# OVERRIDES names a folder whose NAME.out, where present, replaces DIR/NAME.out
# (outputs a build is known to print differently); LABELS adds test labels.
# A cross-compiled driver runs through CMAKE_CROSSCOMPILING_EMULATOR.
# The scripts are globbed at configure time with CONFIGURE_DEPENDS, so a new
# .sim file is picked up by the next build.
set(VOSTREL_RUN_SCENARIO_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/RunScenario.cmake")

function(vostrel_add_scenarios dir)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "ASSETS;SIM;OVERRIDES" "LABELS")
  if(NOT ARG_ASSETS)
    set(ARG_ASSETS "${VOSTREL_CONTENT_OUTPUT_DIR}")
  endif()
  if(NOT ARG_SIM)
    set(ARG_SIM vostrel-sim)
  endif()
  cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)

  # The emulator's words travel as one argument, joined by "|".
  string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  set(labels scenario ${ARG_LABELS})

  file(GLOB scripts CONFIGURE_DEPENDS "${dir}/*.sim")
  list(SORT scripts)
  foreach(script IN LISTS scripts)
    cmake_path(GET script STEM name)
    cmake_path(REPLACE_EXTENSION script LAST_ONLY ".out" OUTPUT_VARIABLE expected)
    if(ARG_OVERRIDES AND EXISTS "${ARG_OVERRIDES}/${name}.out")
      set(expected "${ARG_OVERRIDES}/${name}.out")
    endif()
    set(workdir "${CMAKE_CURRENT_BINARY_DIR}/scenarios/${name}")
    add_test(NAME "scenario.${name}"
      COMMAND "${CMAKE_COMMAND}"
        "-DSIM=$<TARGET_FILE:${ARG_SIM}>"
        "-DSCRIPT=${script}"
        "-DEXPECTED=${expected}"
        "-DASSETS=${ARG_ASSETS}"
        "-DWORKDIR=${workdir}"
        "-DEMULATOR=${emulator}"
        -P "${VOSTREL_RUN_SCENARIO_SCRIPT}")
    set_tests_properties("scenario.${name}" PROPERTIES LABELS "${labels}" TIMEOUT 120)
  endforeach()
endfunction()

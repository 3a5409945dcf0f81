# Runs one driver script through the headless driver and checks its output.
#
#   cmake -DSIM=<vostrel-sim> -DSCRIPT=<NAME.sim> -DEXPECTED=<NAME.out>
#         -DASSETS=<assets dir> [-DWORKDIR=<dir>] [-DEMULATOR=<runner;args>]
#         -P RunScenario.cmake
#
# The driver's standard output must equal EXPECTED exactly. Without an
# EXPECTED file the run only has to exit with code 0. The actual output is
# kept in WORKDIR/NAME.actual so a failure can be inspected or promoted to a
# new .out file.
cmake_minimum_required(VERSION 3.25)

foreach(var SIM SCRIPT ASSETS)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "RunScenario: -D${var}=... is required")
  endif()
endforeach()
cmake_path(GET SCRIPT STEM name)
if(NOT WORKDIR)
  set(WORKDIR "${CMAKE_CURRENT_BINARY_DIR}/scenarios/${name}")
endif()
file(MAKE_DIRECTORY "${WORKDIR}")

if(NOT EXISTS "${SIM}")
  message(FATAL_ERROR "RunScenario: driver not found: ${SIM}")
endif()

string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
execute_process(
  COMMAND ${EMULATOR} "${SIM}" --assets "${ASSETS}" --script "${SCRIPT}"
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE rc)

set(actual_file "${WORKDIR}/${name}.actual")
file(WRITE "${actual_file}" "${actual}")

# Plain message() prints verbatim; FATAL_ERROR text would be re-wrapped.
if(NOT rc STREQUAL "0")
  message("--- stdout ---\n${actual}--- stderr ---\n${errors}")
  message(FATAL_ERROR "scenario ${name}: vostrel-sim exited with '${rc}'")
endif()

if(NOT EXPECTED OR NOT EXISTS "${EXPECTED}")
  message(STATUS "scenario ${name}: no expected output, exit code 0 is enough")
  return()
endif()

file(READ "${EXPECTED}" expected)
if(actual STREQUAL expected)
  return()
endif()

# Show the difference. diff(1) gives the clearest picture; without it, fall
# back to the first line that differs.
find_program(DIFF_PROGRAM diff)
if(DIFF_PROGRAM)
  execute_process(
    COMMAND "${DIFF_PROGRAM}" -u --label "expected ${name}.out" --label "actual ${name}"
      "${EXPECTED}" "${actual_file}"
    OUTPUT_VARIABLE difference)
else()
  string(REPLACE ";" "\\;" exp_lines "${expected}")
  string(REPLACE ";" "\\;" act_lines "${actual}")
  string(REPLACE "\n" ";" exp_lines "${exp_lines}")
  string(REPLACE "\n" ";" act_lines "${act_lines}")
  list(LENGTH exp_lines n_exp)
  list(LENGTH act_lines n_act)
  set(line 0)
  set(difference "")
  while(line LESS n_exp OR line LESS n_act)
    set(e "<end of output>")
    set(a "<end of output>")
    if(line LESS n_exp)
      list(GET exp_lines ${line} e)
    endif()
    if(line LESS n_act)
      list(GET act_lines ${line} a)
    endif()
    if(NOT e STREQUAL a)
      math(EXPR shown "${line} + 1")
      set(difference "first difference at line ${shown}:\n- ${e}\n+ ${a}\n")
      break()
    endif()
    math(EXPR line "${line} + 1")
  endwhile()
endif()

message("${difference}--- stderr ---\n${errors}")
message(FATAL_ERROR "scenario ${name}: output differs from ${name}.out "
  "(actual output kept in ${actual_file})")

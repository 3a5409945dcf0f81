# The player's window under a virtual X server, against the headless driver.
#
#   cmake -DXVFB_RUN=<xvfb-run> -DPLAYER=<vostrel> -DSIM=<vostrel-sim>
#         -DCOMPARE=<vostrel-shot-compare> -DASSETS=<content dir> -DWORKDIR=<dir>
#         -P xvfb_shot.cmake
#
# Finds the play button with the driver, starts the player with a click on
# it, takes the window's screenshot once the reader has faded in, and
# compares it with the driver's picture of the same moment. The window is
# wider than the stage so that the letterbox bars are checked too.
cmake_minimum_required(VERSION 3.25)

foreach(var XVFB_RUN PLAYER SIM COMPARE ASSETS WORKDIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "xvfb_shot: -D${var}=... is required")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")

set(after_ms 800)
set(wait_ms 2500)

# 1. Where the play button is.
file(WRITE "${WORKDIR}/find.sim" "wait ${after_ms}\nget btnPlay cx\nget btnPlay cy\n")
execute_process(COMMAND "${SIM}" --assets "${ASSETS}" --script "${WORKDIR}/find.sim"
  OUTPUT_VARIABLE found RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT found MATCHES "btnPlay cx=([-0-9.]+)\nbtnPlay cy=([-0-9.]+)")
  message(FATAL_ERROR "xvfb_shot: cannot find the play button (${rc}):\n${found}")
endif()
set(cx "${CMAKE_MATCH_1}")
set(cy "${CMAKE_MATCH_2}")

# 2. The player: click play, wait, screenshot, quit. No audio device is needed.
# With -DFULLSCREEN=N it presses F11 N times after the click (400 ms apart):
# after an even number the window must show the same picture again.
set(fullscreen_args "")
set(reference_wait_ms ${wait_ms})
if(DEFINED FULLSCREEN AND FULLSCREEN GREATER 0)
  set(fullscreen_args --test-fullscreen ${FULLSCREEN})
  math(EXPR reference_wait_ms "${wait_ms} + 400 * (${FULLSCREEN} + 1)")
endif()
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(
  COMMAND "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24"
          "${PLAYER}" --assets "${ASSETS}" --size 600x800 --test-shot "${WORKDIR}/window.png"
          --test-click ${cx} ${cy} --test-after ${after_ms} --test-wait ${wait_ms}
          ${fullscreen_args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORKDIR}/window.png")
  message(FATAL_ERROR "xvfb_shot: the player failed (${rc}):\n${out}${err}")
endif()

# 3. The driver's picture of the same moment.
file(WRITE "${WORKDIR}/same.sim"
  "wait ${after_ms}\npress ${cx} ${cy}\nrelease ${cx} ${cy}\nwait ${reference_wait_ms}\nshot reference.png\n")
execute_process(COMMAND "${SIM}" --assets "${ASSETS}" --script "${WORKDIR}/same.sim"
  WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xvfb_shot: the driver failed (${rc}):\n${out}${err}")
endif()

# 4. The comparison.
execute_process(COMMAND "${COMPARE}" "${WORKDIR}/window.png" "${WORKDIR}/reference.png"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xvfb_shot: the window does not match the reference (kept in ${WORKDIR})")
endif()

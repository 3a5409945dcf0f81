# Toolchain of the `web` preset: the emscripten installed on this system
# (Debian's package puts it outside any path a preset could name portably),
# found through its em-config tool.
find_program(VOSTREL_EM_CONFIG em-config)
if(NOT VOSTREL_EM_CONFIG)
  message(FATAL_ERROR "web: emscripten's em-config was not found; run scripts/deps")
endif()
execute_process(COMMAND "${VOSTREL_EM_CONFIG}" EMSCRIPTEN_ROOT
  OUTPUT_VARIABLE VOSTREL_EMSCRIPTEN_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS "${VOSTREL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "web: em-config did not name emscripten's folder")
endif()
include("${VOSTREL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

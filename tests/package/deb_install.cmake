# Makes the .deb, unpacks it into a temporary root (no root rights needed) and
# starts the unpacked player under Xvfb on the assets it finds beside itself.
#   cmake -DBUILD=<build dir> -DXVFB_RUN=<xvfb-run> -DWORKDIR=<dir> -P deb_install.cmake
foreach(var BUILD XVFB_RUN WORKDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "deb_install: -D${var}=... is required")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}/root")

execute_process(COMMAND cpack -G DEB -B "${WORKDIR}/deb" WORKING_DIRECTORY "${BUILD}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB debs "${WORKDIR}/deb/*.deb")
if(NOT rc EQUAL 0 OR NOT debs)
  message(FATAL_ERROR "deb_install: cpack failed (${rc}):\n${out}${err}")
endif()
list(GET debs 0 deb)
execute_process(COMMAND dpkg-deb --info "${deb}" OUTPUT_VARIABLE info RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT info MATCHES "Depends:[^\n]*libsdl2" OR NOT info MATCHES "fonts-noto-core")
  message(FATAL_ERROR "deb_install: the package's dependencies are wrong:\n${info}")
endif()
execute_process(COMMAND dpkg-deb -x "${deb}" "${WORKDIR}/root" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "deb_install: dpkg-deb -x failed (${rc})")
endif()

set(root "${WORKDIR}/root/usr")
file(GLOB desktop "${root}/share/applications/*.desktop")
file(GLOB metainfo "${root}/share/metainfo/*.metainfo.xml")
file(GLOB icons "${root}/share/icons/hicolor/*/apps/*")
foreach(need "${root}/bin/vostrel" "${root}/share/vostrel/content/app.json"
        "${root}/share/doc/vostrel/LICENSE" "${root}/share/doc/vostrel/THIRD_PARTY")
  if(NOT EXISTS "${need}")
    message(FATAL_ERROR "deb_install: the package lacks ${need}")
  endif()
endforeach()
# The player ships stripped: no debug information, a few MB rather than 32.
find_program(READELF readelf)
if(READELF)
  execute_process(COMMAND "${READELF}" -S --wide "${root}/bin/vostrel" OUTPUT_VARIABLE sections)
  file(SIZE "${root}/bin/vostrel" player_size)
  if(sections MATCHES "\\.debug_info" OR player_size GREATER 16000000)
    message(FATAL_ERROR "deb_install: the packaged player is not stripped (${player_size} bytes)")
  endif()
endif()
list(LENGTH icons icon_count)
if(NOT desktop OR NOT metainfo OR icon_count LESS 6)
  message(FATAL_ERROR "deb_install: desktop file, metainfo or icons missing: "
                      "${desktop} ${metainfo} ${icons}")
endif()

# The unpacked player, with no --assets and no VOSTREL_ASSETS: it must find
# ../share/vostrel/content itself.
set(ENV{SDL_AUDIODRIVER} dummy)
unset(ENV{VOSTREL_ASSETS})
set(ENV{XDG_STATE_HOME} "${WORKDIR}/state")
execute_process(
  COMMAND "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24"
          "${root}/bin/vostrel" --size 375x667 --test-shot "${WORKDIR}/title.png"
          --test-after 300 --test-wait 300
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORKDIR}/title.png")
  message(FATAL_ERROR "deb_install: the installed player failed (${rc}):\n${out}${err}")
endif()
file(SIZE "${WORKDIR}/title.png" size)
if(size LESS 2000)
  message(FATAL_ERROR "deb_install: the installed player drew an empty window")
endif()
message(STATUS "deb_install: ${deb} installs and starts")

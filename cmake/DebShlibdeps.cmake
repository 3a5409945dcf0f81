# Run by cpack after it has installed the package's tree and before it packs
# it: the player's library dependencies, from dpkg-shlibdeps on the installed
# program. CPack's own search (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) starts `cmake`
# and `file` once for every installed file to find the programs among them,
# a minute for the book's 2 500 files; the package holds one program.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(player "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX}/bin/vostrel")
if(NOT EXISTS "${player}")
  message(FATAL_ERROR "deb: the installed player ${player} is missing")
endif()
find_program(VOSTREL_SHLIBDEPS dpkg-shlibdeps)
if(NOT VOSTREL_SHLIBDEPS)
  message(FATAL_ERROR "deb: dpkg-shlibdeps is needed for the package's dependencies")
endif()
# dpkg-shlibdeps wants a debian/control in the folder it runs in.
set(dir "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(MAKE_DIRECTORY "${dir}/debian")
file(WRITE "${dir}/debian/control" "")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${VOSTREL_SHLIBDEPS}" -O "${player}"
  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${dir}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "deb: dpkg-shlibdeps ${player} failed (${rc}):\n${out}${err}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")

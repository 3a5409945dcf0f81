# Installing and packaging the desktop player: `cmake --install` puts the
# player in bin/, the compiled book in share/vostrel/content, the desktop
# file, the AppStream metainfo and the icons where desktops look for them, and
# the licences in share/doc/vostrel; `cpack -G DEB` makes a Debian package of
# the same tree. The fonts come from the Debian font packages the package
# depends on.
if(NOT TARGET vostrel)
  return()
endif()
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The identity the desktop sees: the app's name and package name from the
# publisher's settings.
execute_process(
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/tools/settings.py" ${VOSTREL_SETTINGS_ARGS}
          --print name androidId
  OUTPUT_VARIABLE identity OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vostrel: cannot read the app's identity from the settings")
endif()
string(REPLACE "\n" ";" identity "${identity}")
list(GET identity 0 VOSTREL_APP_NAME)
list(GET identity 1 VOSTREL_APP_ID)

set(pkg "${CMAKE_BINARY_DIR}/packaging")
configure_file("${CMAKE_SOURCE_DIR}/packaging/vostrel.desktop.in"
               "${pkg}/${VOSTREL_APP_ID}.desktop" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/vostrel.metainfo.xml.in"
               "${pkg}/${VOSTREL_APP_ID}.metainfo.xml" @ONLY)

# The icon in the usual sizes, drawn from its SVG.
set(VOSTREL_ICON_SIZES 32 48 64 128 256)
set(icon_pngs "")
foreach(size IN LISTS VOSTREL_ICON_SIZES)
  set(png "${pkg}/icons/${size}/${VOSTREL_APP_ID}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${pkg}/icons/${size}"
    COMMAND "${VOSTREL_TOOL_rsvg-convert}" -w ${size} -h ${size} -o "${png}"
            "${CMAKE_SOURCE_DIR}/packaging/icon.svg"
    DEPENDS "${CMAKE_SOURCE_DIR}/packaging/icon.svg" VERBATIM)
  list(APPEND icon_pngs "${png}")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(vostrel_icons ALL DEPENDS ${icon_pngs})

install(TARGETS vostrel RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${VOSTREL_CONTENT_OUTPUT_DIR}/"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/vostrel/content"
        PATTERN "CMakeFiles" EXCLUDE PATTERN "*.cmake" EXCLUDE PATTERN "*.stamp" EXCLUDE
        PATTERN "CTestTestfile.cmake" EXCLUDE)
install(FILES "${pkg}/${VOSTREL_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${pkg}/${VOSTREL_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/icon.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${VOSTREL_APP_ID}.svg")
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" "${CMAKE_SOURCE_DIR}/THIRD_PARTY"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vostrel)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "the publisher (see content/settings.json)")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VOSTREL_APP_NAME}: learn to read Arabic script")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the player links, found when the package is made.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebShlibdeps.cmake")
# The player without its debug information (32 MB with it, a few without);
# the build folder keeps the unstripped one for debugging.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-core, fonts-hosny-amiri")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vostrel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)

# The package installed into a temporary root starts headless on its own
# installed assets and draws the title screen.
find_program(VOSTREL_DPKG_DEB dpkg-deb)
if(VOSTREL_DPKG_DEB AND VOSTREL_XVFB_RUN)
  add_test(NAME package.deb_installs_and_starts
    COMMAND "${CMAKE_COMMAND}" "-DBUILD=${CMAKE_BINARY_DIR}" "-DXVFB_RUN=${VOSTREL_XVFB_RUN}"
            "-DWORKDIR=${CMAKE_BINARY_DIR}/package-test"
            -P "${CMAKE_SOURCE_DIR}/tests/package/deb_install.cmake")
  # As with the window test of the player: the X and GL libraries that SDL
  # unloads leave allocations leak checking cannot name; the player's own
  # leaks are caught by its unit tests.
  set_tests_properties(package.deb_installs_and_starts PROPERTIES LABELS package TIMEOUT 600
                       RUN_SERIAL TRUE ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endif()

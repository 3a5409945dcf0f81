# Third-party code for the `web` preset. Emscripten's own library ports are
# downloaded on demand, which this build must not rely on, so the header-only
# libraries come from the host's Debian packages and pugixml is compiled from
# the Debian source that scripts/deps-web unpacks.
#
#   nlohmann_json::nlohmann_json  pugixml::pugixml

# Exceptions stay off: every path that can fail returns a value, and a throw
# left anywhere would stop the program at once (as a failed check does).
add_compile_options(-fno-exceptions)
add_compile_definitions(JSON_NOEXCEPTION PUGIXML_NO_EXCEPTIONS)

# The host's headers must not be seen whole by the wasm compiler (its libc
# differs), so each library's own folder is linked into one of ours.
set(VOSTREL_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
find_path(VOSTREL_NLOHMANN_DIR nlohmann/json.hpp
  PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT VOSTREL_NLOHMANN_DIR)
  message(FATAL_ERROR "web: nlohmann/json.hpp not found; run scripts/deps")
endif()
file(MAKE_DIRECTORY "${VOSTREL_WEB_INCLUDE}")
file(CREATE_LINK "${VOSTREL_NLOHMANN_DIR}/nlohmann" "${VOSTREL_WEB_INCLUDE}/nlohmann" SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${VOSTREL_WEB_INCLUDE}")
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

set(VOSTREL_PUGIXML_SOURCE "" CACHE PATH "Folder holding pugixml.cpp and pugixml.hpp")
if(NOT VOSTREL_PUGIXML_SOURCE)
  file(GLOB pugixml_found "${CMAKE_SOURCE_DIR}/build/web-deps/pugixml-*/src/pugixml.cpp")
  if(pugixml_found)
    list(GET pugixml_found 0 pugixml_found)
    cmake_path(GET pugixml_found PARENT_PATH pugixml_dir)
    set(VOSTREL_PUGIXML_SOURCE "${pugixml_dir}" CACHE PATH "" FORCE)
  endif()
endif()
if(NOT EXISTS "${VOSTREL_PUGIXML_SOURCE}/pugixml.cpp")
  message(FATAL_ERROR "web: pugixml's source was not found; run scripts/deps-web")
endif()
add_library(pugixml STATIC "${VOSTREL_PUGIXML_SOURCE}/pugixml.cpp")
target_include_directories(pugixml SYSTEM PUBLIC "${VOSTREL_PUGIXML_SOURCE}")
add_library(pugixml::pugixml ALIAS pugixml)

find_program(VOSTREL_NODE node NO_CMAKE_FIND_ROOT_PATH)
if(NOT VOSTREL_NODE)
  message(FATAL_ERROR "web: node not found; run scripts/deps")
endif()
# Programs of this build run under node; node 20's own fetch confuses the
# generated loader, so it is turned off.
set(CMAKE_CROSSCOMPILING_EMULATOR "${VOSTREL_NODE};--no-experimental-fetch")

# The book's content is compiled with native tools (its text is measured by
# the desktop's text engine), so the web build takes it from a native build:
# scripts/run web and scripts/test build the default preset first. The
# browser tests draw their reference pictures with that build's driver.
set(VOSTREL_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build/default" CACHE PATH
    "A native build whose compiled book the web build packages")
if(NOT EXISTS "${VOSTREL_NATIVE_BUILD}/content/app.json")
  message(FATAL_ERROR "web: the book is not compiled yet in ${VOSTREL_NATIVE_BUILD}; build the "
                      "default preset first (cmake --preset default && cmake --build --preset default)")
endif()

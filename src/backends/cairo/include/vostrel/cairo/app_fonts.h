// The app's font files, placed alone in a fontconfig configuration of their
// own, so that text looks the same whatever else the system has installed.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

namespace vostrel::render {

struct AppFonts {
  FcConfig* config = nullptr;  // null: use the system configuration
  std::vector<std::string> errors;
};

// Found once per process, and made fontconfig's current configuration, so
// that nothing else in the process (Pango starts fontconfig on a thread of
// its own) reads the system's configuration files. The files found when the
// build was configured are read directly; the system's fonts are searched
// only when one of them is gone or no longer holds its family.
const AppFonts& appFonts();

// The font families the app draws with, as fontconfig names them.
const std::vector<std::string>& appFontFamilies();

// The files of the upright faces of those families found when the build was
// configured (none when fontconfig's fc-list was not there).
const std::vector<std::string>& configuredAppFontFiles();

// For tests: the app's configuration made from `files` alone, or null when a
// file cannot be read or a family of appFontFamilies() has no upright face
// among them. The caller destroys it.
FcConfig* appFontConfigFrom(const std::vector<std::string>& files);

}  // namespace vostrel::render

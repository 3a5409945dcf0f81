// The app's font files, placed alone in a fontconfig configuration of their
// own, so that text looks the same whatever else the system has installed.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <string_view>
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

// What fontconfig reads from `files` (their faces' patterns), as text, each
// file with its inode, size and change times; empty when one cannot be read.
// The build writes it for the configured files, so that a start need not
// read every font file to learn what it holds.
std::string appFontPatterns(const std::vector<std::string>& files);

// appFontConfigFrom(files) made from `patterns` (appFontPatterns' text) and
// the first file alone, or null when the patterns are not of exactly these
// files as they are now (a file changed, replaced or gone), come from
// another version of fontconfig, are damaged, or miss a family. The caller
// destroys it.
FcConfig* appFontConfigFromPatterns(const std::vector<std::string>& files,
                                    std::string_view patterns);

}  // namespace vostrel::render
